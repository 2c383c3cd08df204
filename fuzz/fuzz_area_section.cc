// The writing pass over one area whose file list is the input, on March 7,
// 1994 with a 10-day window. Besides the shape of the section, its copied
// lines and totals are checked against the line rules read directly; the
// other forms, fed through the seam in the same pass, must hold kova.lst's
// lines (text) and be well-formed (JSON), each written through a buffer of
// a few hundred bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "crlf.h"
#include "forms/form_writer.h"
#include "forms/forms.h"
#include "fuzz_support.h"
#include "input/calendar.h"
#include "listing/area_section.h"
#include "listing/file_list.h"
#include "listing/listing_forms.h"
#include "listing/listing_state.h"
#include "rapidjson/document.h"

// The forms' output must reach past one buffer (see fuzz/CMakeLists.txt).
static_assert(kFormBufferSize < 1024);

namespace {

std::string scratch_dir;

void remove_scratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch_dir, ec);
}

void put_file(const std::string& path, const uint8_t* data, size_t size) {
  FileHandle f;
  require(open_truncating(path, f) == 0, "cannot write the file list");
  require(write_all(f, data, size) == 0, "cannot write the file list");
}

std::string slurp(const std::string& path) {
  FileHandle f;
  require(open_for_reading(path, f) == 0, "no listing written");
  std::string text;
  char buf[65536];
  long got;
  while ((got = read_some(f, buf, sizeof buf)) > 0)
    text.append(buf, static_cast<size_t>(got));
  require(got == 0, "cannot read the listing");
  return text;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() &&
         s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The number after the last `label` in the listing, up to its CR LF.
int64_t number_after(const std::string& listing, const std::string& label) {
  size_t at = listing.rfind(label);
  require(at != std::string::npos, "total line missing");
  at += label.size();
  size_t end = listing.find("\r\n", at);
  require(end != std::string::npos && end > at, "total line unended");
  int64_t n = 0;
  for (size_t i = at; i < end; ++i) {
    require(listing[i] >= '0' && listing[i] <= '9', "total not a number");
    n = n * 10 + (listing[i] - '0');
  }
  return n;
}

struct Expected {
  std::string copied;  // as the listing holds it
  int64_t files = 0;
  int64_t bytes = 0;
};

// Every new entry with the lines after it up to the next entry line; a line
// equal to the last one copied is not copied again, but an entry is counted
// each time.
Expected expected_copy(const ListingInputs& inputs, FileListShared& shared,
                       const std::string& list_path) {
  FileHandle f;
  require(open_for_reading(list_path, f) == 0, "cannot reopen the file list");
  DosTextReader reader;
  dos_text_start(reader, f, shared.read_block.get(), kReadBlockSize);
  Expected e;
  std::string last;
  bool copying = false;
  char text[kFileListReadLimit];
  while (size_t n = dos_text_read(reader, text, kFileListReadLimit)) {
    std::string line(text, n);
    if (is_entry_line(text, n)) {
      EntryDate date = read_entry_date(text, n);
      copying = is_new_date(inputs.run_date, inputs.config.window_days,
                            date.month, date.day, date.year);
      if (copying) {
        ++e.files;
        int64_t size = 0;
        for (size_t i = 13; i < 24 && i < n; ++i)
          if (text[i] >= '0' && text[i] <= '9')
            size = size * 10 + text[i] - '0';
        e.bytes += size;
      }
    }
    if (copying && line != last) {
      e.copied += crlf(line);
      last = line;
    }
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // An absolute DOS path then starts at the host root.
  unsetenv("KOVA_DRIVE_C");
  std::string tmpl =
      (std::filesystem::temp_directory_path() / "kova-fuzz-XXXXXX").string();
  require(mkdtemp(tmpl.data()) != nullptr, "mkdtemp failed");
  scratch_dir = tmpl;
  std::atexit(remove_scratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string list_path = scratch_dir + "/files.bbs";
  put_file(list_path, data, size);

  ListingInputs inputs;
  inputs.run_date = make_run_date(7, 3, 94);
  inputs.config.window_days = 10;
  inputs.new_dates = make_new_date_window(inputs.run_date, 10);
  inputs.listing_path = scratch_dir + "/kova.lst";
  static FileListShared shared;
  AreaRecord area;
  area.area_name = "Fuzzed";
  area.area_directory = "C:\\FUZZ";
  area.file_list_path = list_path;
  AreaPass pass;
  pass.area_has_new = true;
  pass.window = inputs.new_dates;
  GrandTotals grand;
  Progress progress;
  const std::string text_path = scratch_dir + "/kova.txt";
  const std::string json_path = scratch_dir + "/kova.json";
  {
    FileHandle text, json, html;
    require(open_truncating(text_path, text) == 0 &&
                open_truncating(json_path, json) == 0 &&
                open_truncating("/dev/null", html) == 0,
            "cannot write the forms");
    ListingForms forms;
    forms_add(forms, make_text_form(text.fd));
    forms_add(forms, make_json_form(json.fd));
    forms_add(forms, make_html_form(html.fd));
    forms_header(forms, inputs);
    FileHandle file;
    require(open_truncating(inputs.listing_path, file) == 0,
            "cannot write the listing");
    ListingWriter writer;
    writer.fd = file.fd;
    ListingRun run{shared, writer, grand, progress, &forms};
    require(!write_pass(inputs, area, pass, run).failed(),
            "the writing pass failed");
    require(listing_flush(writer) == 0, "the listing was not written");
    forms_grand_totals(forms, grand.file_count, grand.byte_count);
    for (int i = 0; i < forms.count; ++i)
      require(forms.forms[i].finish(forms.forms[i].state) == 0,
              "a form was not written");
  }
  const std::string listing = slurp(inputs.listing_path);

  // The text form is the section's lines as UTF-8, CR LF as LF.
  std::string utf8;
  for (size_t at = 0, end; at < listing.size(); at = end + 2) {
    end = listing.find("\r\n", at);
    if (end == std::string::npos) end = listing.size();
    append_form_utf8(utf8, std::string_view(listing).substr(at, end - at));
    if (end < listing.size()) utf8 += '\n';
  }
  require(slurp(text_path).find(utf8) != std::string::npos,
          "the text form lacks the section");
  rapidjson::Document doc;
  const std::string json = slurp(json_path);
  doc.Parse(json.data(), json.size());
  require(!doc.HasParseError() && doc["areas"].Size() == 1,
          "the JSON form is not one document with the area");

  for (size_t i = 0; i < listing.size(); ++i)
    if (listing[i] == '\n') require(i > 0 && listing[i - 1] == '\r', "bare LF");
  require(listing.compare(0, 81, std::string(79, '\xC4') + "\r\n") == 0,
          "does not start with the rule");
  require(ends_with(listing, "\xB0\xB1\xB2\r\n\r\n\r\n"),
          "does not end with the trailer");
  require(grand.file_count == pass.area_files, "file totals");
  require(grand.byte_count == pass.area_bytes, "byte totals");
  require(number_after(listing, "\r\n\r\nTotal files in this area : ") ==
              grand.file_count,
          "printed file count");
  require(number_after(listing, "\r\nTotal octets processed   : ") ==
              grand.byte_count,
          "printed byte count");

  const std::string title =
      std::string(79, '\xC4') + "\r\n" + std::string(37, ' ') +
      "AREA : 1 \r\n\r\n \r\n" + std::string(36, ' ') + "Fuzzed\r\n\r\n\r\n" +
      "   File           Size    Date               Description\r\n" +
      std::string(79, '=') + "\r\n\r\n";
  Expected e = expected_copy(inputs, shared, list_path);
  const std::string totals =
      "\r\n\r\nTotal files in this area : " + std::to_string(e.files) +
      "\r\nTotal octets processed   : " + std::to_string(e.bytes) + "\r\n";
  require(listing.compare(0, title.size(), title) == 0, "title block");
  require(listing.compare(title.size(), e.copied.size(), e.copied) == 0,
          "copied lines");
  require(listing.compare(title.size() + e.copied.size(), totals.size(),
                          totals) == 0,
          "totals after the copied lines");
  return 0;
}
