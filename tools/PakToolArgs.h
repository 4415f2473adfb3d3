#pragma once
// Command lines of the archive tools: single-letter switches and up to two
// words, in any order.
#include <cstring>

struct PakToolArgs {
  const char* words[2] = {nullptr, nullptr};
  int count = 0;
  bool flags[128] = {};

  // False for an unknown switch or a third word. allowed lists the switch
  // letters ("0v").
  bool Parse(int argc, char** argv, const char* allowed) {
    for (int i = 1; i < argc; ++i) {
      const char* a = argv[i];
      if (a[0] == '-' && a[1]) {
        if (a[2] || !std::strchr(allowed, a[1]) || (unsigned char)a[1] >= 128) return false;
        flags[(unsigned char)a[1]] = true;
      } else if (count < 2) {
        words[count++] = a;
      } else {
        return false;
      }
    }
    return true;
  }
  // Whether the switch letter was given.
  bool Has(char letter) const {
    const unsigned char c = static_cast<unsigned char>(letter);
    return c < 128 && flags[c];
  }
};
