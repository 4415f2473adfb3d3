// speechc: writes the speech recogniser's models of one language from a word
// list: "<language>.lm", a language model in the ARPA text format holding
// unigrams only (every word, and the end of the sentence, equally likely),
// and "<language>.dic", the pronunciation dictionary (a word and its phones
// a line, further pronunciations of a word as "WORD(2)", "WORD(3)", ...).
//
//   speechc [-d pronunciations.dict] [-o folder] <language> <words.txt>
//
// The word list holds a word a line, optionally followed by its phones
// ("APPLE AE P AH L"). Blank lines and lines starting with ';' or '#' are
// skipped. Words and phones are written in upper case (the recogniser
// compares upper-case texts). A word listed without phones takes every
// pronunciation the pronunciation dictionary has for it (default: the US
// English dictionary of pocketsphinx); a word it lacks is an error naming
// the word and its line. A word listed again adds a pronunciation when its
// phones are given and is an error otherwise.
//
// Exit code 0 on success, 1 on an error (reported on the standard error,
// both files left as they were), 2 on a bad command line. Both files are
// written whole before either replaces its target.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lib/ToolOutput.h"
#include "engine/core/HostFile.h"
#include "engine/core/StringUtil.h"

namespace {

const char kDefaultDictionary[] = "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict";

int Usage() {
  std::fprintf(stderr, "usage: speechc [-d pronunciations.dict] [-o folder] <language> <words.txt>\n");
  return 2;
}

std::string Upper(const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  StrCopyUpper(buffer.data(), buffer.data());
  return buffer.data();
}

std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  std::string field;
  while (in >> field) fields.push_back(field);
  return fields;
}

struct Word {
  std::string name;                 // upper case
  std::vector<std::string> phones;  // pronunciations, upper case, blank separated
  int line = 0;
};

// The pronunciations of the dictionary by upper-case word: "word" and its
// alternatives "word(2)" ... in their file order.
bool ReadDictionary(const char* path, std::map<std::string, std::vector<std::string>>& out) {
  std::string text;
  if (ReadHostFile(path, text) != 0) {
    std::fprintf(stderr, "speechc: %s: cannot read the pronunciation dictionary\n", path);
    return false;
  }
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields = Split(line);
    if (fields.size() < 2) continue;
    std::string word = fields[0];
    const size_t paren = word.find('(');
    if (paren != std::string::npos && paren > 0 && word.back() == ')') word.resize(paren);
    std::string phones;
    for (size_t i = 1; i < fields.size(); ++i) phones += (i > 1 ? " " : "") + Upper(fields[i]);
    out[Upper(word)].push_back(phones);
  }
  return true;
}

// Reads the word list; false after reporting every fault found.
bool ReadWords(const char* path, const char* dictionaryPath, std::vector<Word>& words) {
  std::string text;
  if (ReadHostFile(path, text) != 0) {
    std::fprintf(stderr, "speechc: %s: cannot read the word list\n", path);
    return false;
  }
  std::map<std::string, std::vector<std::string>> dictionary;
  bool dictionaryRead = false, ok = true;
  std::map<std::string, size_t> index;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::vector<std::string> fields = Split(line);
    if (fields.empty() || fields[0][0] == ';' || fields[0][0] == '#') continue;
    const std::string name = Upper(fields[0]);
    if (name.find_first_of("()") != std::string::npos || name[0] == '<' || name[0] == '[') {
      std::fprintf(stderr, "speechc: %s:%d: '%s' is not a word\n", path, number, fields[0].c_str());
      ok = false;
      continue;
    }
    std::string phones;
    for (size_t i = 1; i < fields.size(); ++i) phones += (i > 1 ? " " : "") + Upper(fields[i]);
    auto known = index.find(name);
    if (known != index.end()) {
      if (phones.empty()) {
        std::fprintf(stderr, "speechc: %s:%d: '%s' is listed again without phones\n", path, number, name.c_str());
        ok = false;
      } else {
        std::vector<std::string>& list = words[known->second].phones;
        if (std::find(list.begin(), list.end(), phones) == list.end()) list.push_back(phones);
      }
      continue;
    }
    Word word;
    word.name = name;
    word.line = number;
    if (!phones.empty()) {
      word.phones.push_back(phones);
    } else {
      if (!dictionaryRead) {
        if (!ReadDictionary(dictionaryPath, dictionary)) return false;
        dictionaryRead = true;
      }
      auto found = dictionary.find(name);
      if (found == dictionary.end()) {
        std::fprintf(stderr, "speechc: %s:%d: '%s' has no phones: give them, the dictionary %s lacks the word\n",
                     path, number, name.c_str(), dictionaryPath);
        ok = false;
        continue;
      }
      word.phones = found->second;
    }
    index[name] = words.size();
    words.push_back(word);
  }
  if (ok && words.empty()) {
    std::fprintf(stderr, "speechc: %s: no words\n", path);
    ok = false;
  }
  return ok;
}

std::string LanguageModel(const std::vector<Word>& words) {
  // Every word and the sentence end equally likely; the sentence start is
  // never predicted.
  char probability[32];
  std::snprintf(probability, sizeof probability, "%.4f", std::log10(1.0 / static_cast<double>(words.size() + 1)));
  std::string out = "\\data\\\nngram 1=" + std::to_string(words.size() + 2) + "\n\n\\1-grams:\n";
  out += "-99.0000 <s>\n";
  out += std::string(probability) + " </s>\n";
  for (const Word& w : words) out += std::string(probability) + " " + w.name + "\n";
  out += "\n\\end\\\n";
  return out;
}

std::string Dictionary(const std::vector<Word>& words) {
  std::string out;
  for (const Word& w : words) {
    for (size_t i = 0; i < w.phones.size(); ++i) {
      out += w.name;
      if (i > 0) out += "(" + std::to_string(i + 1) + ")";
      out += " " + w.phones[i] + "\n";
    }
  }
  return out;
}

bool WritePair(const std::string& lmPath, const std::string& lm, const std::string& dicPath, const std::string& dic) {
  RemoveToolLeftovers({lmPath, dicPath});
  std::string error;
  if (WriteToolOutputs({{lmPath, lm.data(), lm.size()}, {dicPath, dic.data(), dic.size()}}, error)) return true;
  std::fprintf(stderr, "speechc: %s\n", error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  std::string folder = ".";
  const char* dictionary = kDefaultDictionary;
  std::vector<const char*> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "-d" || a == "-o") && i + 1 < argc) {
      if (a == "-o") {
        folder = argv[++i];
      } else {
        dictionary = argv[++i];
      }
    } else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (rest.size() != 2 || !rest[0][0] || std::strchr(rest[0], '/')) return Usage();

  std::vector<Word> words;
  if (!ReadWords(rest[1], dictionary, words)) return 1;
  const std::string base = folder + "/" + rest[0];
  return WritePair(base + ".lm", LanguageModel(words), base + ".dic", Dictionary(words)) ? 0 : 1;
}
