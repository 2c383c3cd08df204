// A board whose host names are spelled as its records spell them: drive C at
// <dir>/c with the area file at C:\BBS\mwork\farea.dat and area n's list at
// C:\BBS\AREAn\FILES.BBS; the run in <dir>/out, which is also drive D, so
// that a record can name the listing.
#pragma once

#include <string>
#include <vector>

#include "test_util.h"

struct PlainBoard {
  TempDir dir;
  std::string drive_c = dir / "c";
  std::string out = dir / "out";
  std::string farea_path = drive_c + "/BBS/mwork/farea.dat";
  std::string farea;
  int areas = 0;

  PlainBoard() {
    make_dirs(drive_c + "/BBS/mwork");
    make_dirs(out);
    write_file(dir / "kova.cfg", "C:\\BBS\r\nTest BBS\r\nx\r\n7\r\nx\r\n");
    write_file(farea_path, "");
  }
  std::string list_path(int n) const {
    return drive_c + "/BBS/AREA" + std::to_string(n) + "/FILES.BBS";
  }
  std::string area_directory(int n) const {
    return "C:\\BBS\\AREA" + std::to_string(n);
  }
  // The record only; the caller puts what it wants at list_path(areas).
  // `dos_list`, when given, is the list's path in the record.
  void record(const std::string& name, const std::string& dos_list = "") {
    ++areas;
    make_dirs(drive_c + "/BBS/AREA" + std::to_string(areas));
    farea += area_record(
        name, area_directory(areas),
        dos_list.empty() ? area_directory(areas) + "\\FILES.BBS" : dos_list);
    write_file(farea_path, farea);
  }
  void area(const std::string& name, const std::string& list_bytes) {
    record(name);
    write_file(list_path(areas), list_bytes);
  }
  std::string listing_path() const { return out + "/kova.lst"; }
  std::string listing() const { return read_file(listing_path()); }
  // kova with `args` before the configuration's path; drive C only.
  RunResult run_with(std::vector<std::string> args, RunOptions o = {}) {
    args.push_back(dir / "kova.cfg");
    o.cwd = out;
    o.env["KOVA_DRIVE_C"] = drive_c;
    return run_kova(args, o);
  }
  RunResult run(RunOptions o = {}) {
    o.cwd = out;
    o.env["KOVA_DRIVE_C"] = drive_c;
    o.env["KOVA_DRIVE_D"] = out;
    return run_kova({dir / "kova.cfg"}, o);
  }
};
