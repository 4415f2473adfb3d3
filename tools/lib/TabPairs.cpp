/*
 * Splits the text into lines and each kept line at its first tab into a pair appended to out,
 * stopping at the first malformed line.
 */
#include "tools/lib/TabPairs.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool ParseTabPairs(const std::string& text, const std::string& label,
                   std::vector<std::pair<std::string, std::string>>& out, std::string& error) {
  size_t at = 0;
  int number = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Without a final newline, end is text.size() and at moves past it, ending the loop, so a
    // trailing newline adds no empty line.
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = 0;
    while (first < line.size() && Blank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') continue;
    const size_t tab = line.find('\t');
    // A tab at 0 leaves the first field empty and a last-character tab the second, so "\tx" fails
    // even though blanks before the first field are kept.
    if (tab == std::string::npos || tab == 0 || tab + 1 >= line.size()) {
      error = label + ":" + std::to_string(number) + ": want two fields separated by a tab";
      return false;
    }
    out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return true;
}
