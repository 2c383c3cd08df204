// manual_options: writes the manual page with its list of options made from
// the option table that the parser and --help use, so that the three agree.
//
// Usage: manual_options <page.1>   (the page on standard output)
// The list stands between the page's two marker comments; the rest of the
// page is copied as it is.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "run/options.h"

namespace {

constexpr char kBegin[] = ".\\\" The option table (tools/manual_options):";
constexpr char kEnd[] = ".\\\" End of the option table.";

// Text as roff shows it: a hyphen is a minus, a backslash an escape.
std::string roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '-')
      out += "\\-";
    else if (c == '\\')
      out += "\\e";
    else
      out += c;
  }
  return out;
}

// Filled text in lines of at most 80 bytes, as the manual's other lines
// are; a line that would begin with a control character is escaped.
std::string wrapped(const std::string& text) {
  std::string out, line, word;
  std::istringstream words(text);
  while (words >> word) {
    if (!line.empty() && line.size() + 1 + word.size() > 80) {
      out += line + "\n";
      line.clear();
    }
    if (line.empty() && (word[0] == '.' || word[0] == '\''))
      line = "\\&";
    else if (!line.empty())
      line += ' ';
    line += word;
  }
  return out + line + "\n";
}

std::string option_list() {
  std::string t;
  for (const OptionSpec& o : option_table()) {
    t += ".TP\n";
    std::string names = std::string("\\-\\-") + roff(o.name);
    if (o.short_name != 0)
      names = std::string("\\-") + o.short_name + ", " + names;
    if (o.value_name != nullptr)
      t += ".BI \"" + names + " \" " + o.value_name + "\n";
    else
      t += ".B " + names + "\n";
    std::string help = o.help;
    help[0] =
        static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
    t += wrapped(roff(help) + ".");
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: manual_options <page.1>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "manual_options: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string line;
  bool inside = false, found = false;
  std::ostringstream out;
  while (std::getline(in, line)) {
    if (!inside) out << line << "\n";
    if (line.rfind(kBegin, 0) == 0) {
      inside = found = true;
      out << option_list();
    } else if (inside && line == kEnd) {
      inside = false;
      out << line << "\n";
    }
  }
  if (!found || inside) {
    std::cerr << "manual_options: " << argv[1] << " lacks the markers\n";
    return 1;
  }
  std::cout << out.str();
  return 0;
}
