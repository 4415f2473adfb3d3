#pragma once
// Lists of pairs, one a line: two fields separated by a tab (the second may
// hold blanks and further tabs); blank lines and lines whose first non-blank
// character is '#' are skipped, a '\r' before the line end is dropped. Used
// by datalint for its pending list (rule, item) and its allow list (name,
// reason).
#include <string>
#include <utility>
#include <vector>

// Parses text; false with "<label>:<line>: reason" in error (pairs parsed
// before the bad line stay in out).
bool ParseTabPairs(const std::string& text, const std::string& label,
                   std::vector<std::pair<std::string, std::string>>& out, std::string& error);
