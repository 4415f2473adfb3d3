#pragma once
// The text editor's data root for a test: the fixture the build compiles from
// tests/data/texteditor (build/fixtures/textroot) copied into a temporary
// folder (the editor writes its stores), made the data root, with its
// language list loaded. The language list and the root go back to what they
// were when the scope ends.
#include <string>

#include "engine/core/GameString.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/TempDir.h"

class TextRootScope {
 public:
  TextRootScope() {
    tmp_.MakeDir("languages");
    const std::string fixture = DataRootScope::Fixture("textroot");
    for (const char* name : {"LangSets.bin", "languages/Languages.bin", "languages/English.bin",
                             "languages/Russian.bin"}) {
      TempDir::Remove(tmp_.At(name));
      CopyFile(fixture + "/" + name, tmp_.At(name));
    }
    root_ = new DataRootScope(tmp_.path);
    GameString::LoadLanguages("LangSets");
  }
  ~TextRootScope() {
    GameString::Release();
    GameString::Init();
    delete root_;
  }
  TextRootScope(const TextRootScope&) = delete;
  TextRootScope& operator=(const TextRootScope&) = delete;

  const TempDir& Dir() const { return tmp_; }
  std::string At(const std::string& rel) const { return tmp_.At(rel); }

  static bool CopyFile(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) {
      std::fclose(in);
      return false;
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, out);
    std::fclose(in);
    return std::fclose(out) == 0;
  }

 private:
  TempDir tmp_;
  DataRootScope* root_ = nullptr;
};
