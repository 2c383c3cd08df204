/*
 * Builds web addresses and takes them apart with plain byte tests. A stored file name becomes a
 * link in two steps: first its UTF-8 form, then percent-encoding byte by byte after a prefix. The
 * host is read from a URL only once its text has passed the plain-text check. The functions share
 * no state, and report a refusal as an empty string or false.
 */
#include "forms/link_text.h"

#include "forms/form_writer.h"

namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

void append_percent_encoded(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : utf8) {
    // Where char is signed, a byte such as 0xC3 is negative and its shift would index before kHex;
    // as unsigned it gives "%C3".
    auto b = static_cast<unsigned char>(c);
    if (is_unreserved(b)) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
}

std::string download_link(std::string_view prefix, long area_number,
                          std::string_view cp437_name) {
  if (cp437_name.empty() || cp437_name == "." || cp437_name == "..") return {};
  std::string utf8;
  append_form_utf8(utf8, cp437_name);
  std::string link(prefix);
  link += std::to_string(area_number);
  link += '/';
  append_percent_encoded(link, utf8);
  return link;
}

bool is_plain_url_text(std::string_view text) {
  if (text.empty()) return false;
  // A byte from 0x80 up is refused whether char is signed (negative, so below the blank) or
  // unsigned (above 0x7F).
  for (char c : text)
    if (c <= ' ' || c >= 0x7F || c == '"' || c == '<' || c == '>' ||
        c == '\\' || c == '`')
      return false;
  return true;
}

std::string url_host(std::string_view url) {
  if (!is_plain_url_text(url)) return {};
  size_t colon = url.find("://");
  if (colon == std::string_view::npos) return {};
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (scheme != "http" && scheme != "https") return {};
  std::string_view rest = url.substr(colon + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // The path is already cut off, so an "@" in it does not count.
  if (size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view host = authority;
  // An IPv6 host has colons of its own: "[::1]:8080" must give "[::1]", where a cut at the first
  // colon would leave "[".
  if (!host.empty() && host.front() == '[') {
    size_t close = host.find(']');
    if (close == std::string_view::npos) return {};
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  std::string lower(host);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string url_of_file(std::string_view folder_url, std::string_view name) {
  std::string url(folder_url);
  if (url.empty() || url.back() != '/') url += '/';
  append_percent_encoded(url, name);
  return url;
}

std::string html_row_id(long area_number, long entry_in_area) {
  return "a" + std::to_string(area_number) + "-" +
         std::to_string(entry_in_area);
}
