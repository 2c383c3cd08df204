/*
 * Turns the since-last state from JSON text into marks and back, and works out from a mark which
 * window an area gets and which mark follows it. Parsing goes down from the whole text to an area
 * to a key and stops at the first fault; rendering writes the shape that parsing accepts. The
 * halves meet in one key form, the name, a line feed and the date, which is cut from a listing
 * line or joined from two JSON strings. Both ways must give the same bytes for the same entry, or
 * a known entry would be taken for new.
 */
#include "listing/since_last.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "listing/file_list.h"
#include "product.h"

namespace {

// Columns count from 0 and each end is exclusive: the name has 13 bytes at most, the date 8.
constexpr size_t kNameEnd = 13;
constexpr size_t kDateStart = 24;
constexpr size_t kDateEnd = 32;

// Must count on the same scale as NewDateWindow::first_key, since area_window compares and mixes
// the two.
int64_t day_key(int year, int month, int day) {
  return int64_t{year} * kDaysPerYear + day_of_year(month, day);
}

// YYYY-MM-DD, digits only where they belong.
bool read_iso_date(std::string_view s, int& year, int& month, int& day) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  int v[3] = {0, 0, 0};
  const size_t from[3] = {0, 5, 8}, to[3] = {4, 7, 10};
  for (int i = 0; i < 3; ++i)
    for (size_t at = from[i]; at < to[i]; ++at) {
      if (s[at] < '0' || s[at] > '9') return false;
      v[i] = v[i] * 10 + (s[at] - '0');
    }
  // Set before the range check, so a well-formed but impossible date still changes the caller's
  // values; they count only on true.
  year = v[0], month = v[1], day = v[2];
  return year >= 1 && year <= 9999 && is_calendar_date(year, month, day);
}

// Key bytes are stored as the characters U+0000 to U+00FF, so that every
// byte of a name comes back as it was.
void append_bytes_as_latin1(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      // Byte 0xE9 becomes 0xC3 0xA9: its top two bits go into the lead byte, its low six into the
      // second.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
}

// The inverse of append_bytes_as_latin1. It appends to `out`, which may hold a part of the text
// when it returns false.
bool latin1_to_bytes(std::string_view utf8, std::string& out) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += utf8[i];
      continue;
    }
    // Only the leads 0xC2 and 0xC3 encode U+0080 to U+00FF; a higher character has no single byte
    // to go back to. A lead at the end of the text has no second byte to read.
    if ((b != 0xC2 && b != 0xC3) || i + 1 >= utf8.size()) return false;
    auto c = static_cast<unsigned char>(utf8[++i]);
    if ((c & 0xC0) != 0x80) return false;
    out += static_cast<char>(((b & 0x03) << 6) | (c & 0x3F));
  }
  return true;
}

using Value = rapidjson::Value;

bool read_key(const Value& v, std::string& key, std::string& error) {
  // Two members, with both names present, leave no room for an unknown or a repeated field.
  if (!v.IsObject() || v.MemberCount() != 2 || !v.HasMember("name") ||
      !v.HasMember("date") || !v["name"].IsString() || !v["date"].IsString()) {
    error = "a key is not an object of a name and a date";
    return false;
  }
  std::string name, date;
  // The lengths are checked after decoding, in bytes of a listing line. next_mark relies on the
  // date's limit when it copies a date into a fixed line, and a line feed inside either part would
  // make the split of the key ambiguous.
  if (!latin1_to_bytes({v["name"].GetString(), v["name"].GetStringLength()},
                       name) ||
      !latin1_to_bytes({v["date"].GetString(), v["date"].GetStringLength()},
                       date) ||
      name.size() > kNameEnd || date.size() > kDateEnd - kDateStart ||
      name.find('\n') != std::string::npos ||
      date.find('\n') != std::string::npos) {
    error = "a key's name or date is not one a file list can hold";
    return false;
  }
  key = name + '\n' + date;
  return true;
}

bool read_area(const Value& v, SinceLastState& state, std::string& error) {
  if (!v.IsObject() || !v.HasMember("number") || !v.HasMember("mark") ||
      !v.HasMember("keys")) {
    error = "an area is not an object of a number, a mark and keys";
    return false;
  }
  for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
    std::string_view n(m->name.GetString(), m->name.GetStringLength());
    if (n != "number" && n != "mark" && n != "keys") {
      error = "an area has an unknown field \"" + std::string(n) + "\"";
      return false;
    }
  }
  const Value& number = v["number"];
  if (!number.IsInt64() || number.GetInt64() < 1) {
    error = "an area number is not a whole number from 1 up";
    return false;
  }
  long n = static_cast<long>(number.GetInt64());
  // Refused here because emplace would silently keep the first mark and drop the second.
  if (state.marks.count(n) != 0) {
    error = "area " + std::to_string(n) + " has two marks";
    return false;
  }
  AreaMark mark;
  const Value& date = v["mark"];
  if (!date.IsString() ||
      !read_iso_date({date.GetString(), date.GetStringLength()}, mark.year,
                     mark.month, mark.day)) {
    error = "the mark of area " + std::to_string(n) +
            " is not a date as YYYY-MM-DD";
    return false;
  }
  const Value& keys = v["keys"];
  if (!keys.IsArray()) {
    error = "the keys of area " + std::to_string(n) + " are not a list";
    return false;
  }
  for (const Value& k : keys.GetArray()) {
    std::string key;
    if (!read_key(k, key, error)) {
      // read_key does not know the area, so its number is added here.
      error += " (area " + std::to_string(n) + ")";
      return false;
    }
    mark.keys.insert(std::move(key));
  }
  state.marks.emplace(n, std::move(mark));
  return true;
}

}  // namespace

bool parse_since_last(std::string_view text, SinceLastState& state,
                      std::string& error) {
  rapidjson::Document doc;
  // The encoding check makes invalid UTF-8 a parse error, before any string is decoded to bytes.
  doc.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
  if (doc.HasParseError()) {
    error = std::string("it is not JSON (") +
            rapidjson::GetParseError_En(doc.GetParseError()) + " at byte " +
            std::to_string(doc.GetErrorOffset()) + ")";
    return false;
  }
  if (!doc.IsObject() || !doc.HasMember("kind") || !doc["kind"].IsString() ||
      std::string_view(doc["kind"].GetString()) != kStateKind) {
    error = "it is JSON, but no kova state";
    return false;
  }
  if (!doc.HasMember("format_version") || !doc["format_version"].IsInt()) {
    error = "it has no format version";
    return false;
  }
  // Judged before the fields are, so that a later format with added fields is reported as newer,
  // not as having an unknown field.
  int version = doc["format_version"].GetInt();
  if (version > kStateFormatVersion) {
    error = "its format " + std::to_string(version) +
            " is newer than this kova's (" +
            std::to_string(kStateFormatVersion) + ")";
    return false;
  }
  if (version < 1) {
    error = "its format version " + std::to_string(version) + " is no format";
    return false;
  }
  const rapidjson::Value& top = doc;
  for (auto m = top.MemberBegin(); m != top.MemberEnd(); ++m) {
    std::string_view n(m->name.GetString(), m->name.GetStringLength());
    if (n != "kind" && n != "format_version" && n != "generator" &&
        n != "areas") {
      error = "it has an unknown field \"" + std::string(n) + "\"";
      return false;
    }
  }
  if (!doc.HasMember("areas") || !doc["areas"].IsArray()) {
    error = "it has no list of areas";
    return false;
  }
  // Filled apart from `state`, which a fault in any area therefore leaves as it was.
  SinceLastState read;
  for (const Value& a : doc["areas"].GetArray())
    if (!read_area(a, read, error)) return false;
  state = std::move(read);
  return true;
}

std::string render_since_last(const SinceLastState& state) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  // One buffer serves every name and date, cleared at each use.
  std::string room;
  auto string = [&](std::string_view bytes) {
    room.clear();
    append_bytes_as_latin1(room, bytes);
    w.String(room.data(), static_cast<rapidjson::SizeType>(room.size()));
  };
  w.StartObject();
  w.Key("kind");
  w.String(kStateKind);
  w.Key("format_version");
  w.Int(kStateFormatVersion);
  w.Key("generator");
  w.String((std::string(kProductName) + " " + kProgramVersion).c_str());
  w.Key("areas");
  w.StartArray();
  for (const auto& [number, mark] : state.marks) {
    w.StartObject();
    w.Key("number");
    w.Int64(number);
    w.Key("mark");
    w.String(mark_date_text(mark).c_str());
    w.Key("keys");
    w.StartArray();
    for (const std::string& key : mark.keys) {
      // The first line feed is the separator; the date after it may be empty.
      size_t lf = key.find('\n');
      w.StartObject();
      w.Key("name");
      string(std::string_view(key).substr(0, lf));
      w.Key("date");
      string(std::string_view(key).substr(lf + 1));
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

AreaWindow area_window(const RunDate& today, int16_t first_run_days, int bound,
                       const AreaMark* mark) {
  AreaWindow w;
  w.dates = make_new_date_window(today, first_run_days);
  w.mark = mark;
  // With no mark, the window keeps the first-run days and has no known keys.
  if (mark == nullptr) return w;
  const int64_t today_key = make_new_date_window(today, 0).first_key;
  const int64_t mark_key = day_key(mark->year, mark->month, mark->day);
  // A mark later than today, as after a clock set back, cannot start a window: the first-run
  // window stands and the flag tells the caller.
  if (mark_key > today_key) {
    w.mark_ahead = true;
    return w;
  }
  w.since_mark = true;
  // Points into the caller's mark, which must outlive the window and stay unchanged.
  w.known = &mark->keys;
  w.dates.first_key = mark_key;
  // With a mark 20 days back and a bound of 7, the window starts 7 days back and is flagged as
  // bounded; with a bound of 20 it starts at the mark, unflagged.
  if (bound >= 0 && today_key - bound > mark_key) {
    w.dates.first_key = today_key - bound;
    w.bounded = true;
  }
  return w;
}

std::string window_first_date(const NewDateWindow& window) {
  // Keys count 365-day years, the days of a year from 1.
  int64_t year = (window.first_key - 1) / kDaysPerYear;
  // Taking 1 off before the division keeps day 365 in its own year: key 2023 * 365 + 365 gives
  // year 2023 and day 365, not day 0 of 2024.
  int64_t doy = window.first_key - year * kDaysPerYear;
  // Steps back to the last month with fewer days before it than the day sought: day 60, with 59
  // days before March, is March 1.
  int month = 12;
  while (month > 1 && kDaysBeforeMonth[month - 1] >= doy) --month;
  char s[48];
  std::snprintf(s, sizeof s, "%04lld-%02d-%02lld", static_cast<long long>(year),
                month,
                static_cast<long long>(doy - kDaysBeforeMonth[month - 1]));
  return s;
}

// Zero-padded to the form read_iso_date accepts, so a rendered mark can be parsed again.
std::string mark_date_text(const AreaMark& mark) {
  char s[48];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d", mark.year, mark.month, mark.day);
  return s;
}

// The view returned points into `room` and holds only while that does. A name of README.TXT padded
// with spaces gives README.TXT, a line feed and the date's bytes untrimmed.
std::string_view entry_key(const char* line, size_t n,
                           char (&room)[kEntryKeyRoom]) {
  size_t name_end = std::min(n, kNameEnd);
  size_t name_start = 0;
  while (name_start < name_end && line[name_start] == ' ') ++name_start;
  while (name_end > name_start && line[name_end - 1] == ' ') --name_end;
  size_t at = name_end - name_start;
  std::memcpy(room, line + name_start, at);
  room[at++] = '\n';
  // A line that ends before the date column still gets a key, ending in the line feed.
  if (n > kDateStart) {
    size_t date = std::min(n, kDateEnd) - kDateStart;
    std::memcpy(room + at, line + kDateStart, date);
    at += date;
  }
  return {room, at};
}

// Old keys dated before today are dropped: the next window measured from this mark starts no
// earlier than today, so they could not be met in it.
AreaMark next_mark(const RunDate& today, const AreaMark* old,
                   EntryKeys listed) {
  AreaMark mark;
  mark.year = 1900 + today.year;
  mark.month = today.month;
  mark.day = today.day;
  mark.keys = std::move(listed);
  if (old == nullptr) return mark;
  // An old key still today or later names an entry listed by a good run;
  // it stays known however often it is met again.
  const NewDateWindow from_today = make_new_date_window(today, 0);
  for (const std::string& key : old->keys) {
    // A blank line with only the date in place lets entry_is_new judge the key as it would a
    // listing line. The date fits because no key holds more than 8 bytes of it.
    char line[kDateEnd];
    std::memset(line, ' ', sizeof line);
    std::string_view date = std::string_view(key).substr(key.find('\n') + 1);
    std::memcpy(line + kDateStart, date.data(), date.size());
    if (entry_is_new(from_today, line, kDateStart + date.size()))
      mark.keys.insert(key);
  }
  return mark;
}
