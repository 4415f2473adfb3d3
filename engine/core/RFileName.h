#pragma once
// RFileName: a path of at most 259 characters with the helpers that take it
// apart and rebuild it. Both '/' and '\' separate directories; the extension is
// the text after the last '.' of the whole text. Numbered names (shot_03.jpg)
// use one process-wide separator character, '_' unless changed.
#include "engine/core/FastString.h"
#include "engine/core/Types.h"

class RFileName : public FastString<260> {
 public:
  typedef FastString<260> Path;

  RFileName() {}
  RFileName(const char* text) : Path(text) {}
  RFileName& operator=(const char* text) {
    Path::operator=(text);
    return *this;
  }

  static void SetSeparator(char c);
  static char GetSeparator();

  // Taking a path apart; the result replaces this text.
  void GetPath(const char* source);
  void GetFileName(const char* source);
  void GetName(const char* source);
  void GetFileExt(const char* source);
  static void SplitPath(const char* source, Path& path, Path& name, Path& ext);
  static void SplitPathExt(const char* source, Path& path, Path& fileName, Path& ext);

  // Parts of the file name around the separator of numbered names.
  void GetPrefix(Path& out, bool keepSeparator) const;
  void GetSuffix(Path& out, bool keepSeparator) const;

  // Changing the text in place.
  void AddSlash();
  void SetExt(const char* ext);
  void SetPath(const char* dir);
  void SetPrefix(const char* prefix, bool noSeparator);
  void RemoveSuffix();
  void RemovePrefix();
  void RemovePrefixAndSuffix();
  void ReplaceSuffix(const char* text);
  void RemoveLeft(int n);
  void ReplaceChar(char from, char to);
  static void MakeValid(char* text);

  // Searching.
  int FindLastSlash() const;
  int FindFirstSlash() const;
  int FindChar(char c) const;
  int FindLastChar(char c) const;
  static bool IsInvalidChar(char c);
  static int GetMaxLength() { return 260; }
  bool IsNumber() const;
  void Clear() { Data()[0] = 0; }

  // Building names.
  static Path& Printf(Path& out, const char* format, ...);
  static Path& SetNumber(Path& out, const char* name, int maxLength, int number);
  static Path StripPrefix(const char* name);
  static Path StripSuffix(const char* name);
  static Path StripPrefixAndSuffix(const char* name);

  // The host path of name below the data root and the current directory (see
  // RFile); with noRoot the data root is left out (the key of archive entries).
  static Path& GetFullFilename(Path& out, const char* name, bool noRoot);
};
