#pragma once
// RString: the engine's growable 8-bit text on the heap (malloc, realloc,
// free). A default string has no block (Data () is null, Size () is 0).
//
// Growth: the constructors from a text allocate length + 2 bytes; Init (n)
// allocates n + 1; Realloc (n) takes n + 1 bytes for the first block and
// n + 16 for every later one (1 for n = 0), then cuts the text at n. So single
// characters appended reallocate once every 16 characters.
//
// Operations that read the block report a missing one through the assertion
// path ("buf!=(0) && ..." naming the operation) and then treat the string as
// empty; a null text operand is reported and treated as empty too.
// Formatting arguments must not point into the string being formatted.
#include <cstdarg>

#include "engine/core/Types.h"

class RString {
 public:
  RString() : buf(nullptr), size(0) {}
  RString(const char* text);
  RString(const RString& other);
  // Init (n, zero).
  RString(u32 n, bool zero);
  // Formats as PrintfV (a format with at least one argument; a single text
  // is copied, never used as a format).
  template <class First, class... Rest>
  RString(const char* format, First first, Rest... rest) : buf(nullptr), size(0) {
    Printf(format, first, rest...);
  }
  ~RString();

  // n + 1 bytes, only terminated at index 0 or wholly zeroed.
  bool Init(u32 n, bool zero);
  // Resizes the block as described above and writes a terminator at n.
  // False (reported, block unchanged) when the allocation fails.
  bool Realloc(u32 n);
  bool SetLength(u32 n) { return Realloc(n); }

  RString& operator=(const char* text);
  RString& operator=(const RString& other);
  RString& operator+=(const char* text);
  RString& operator+=(const RString& other);
  RString& operator+=(char c);
  RString operator+(const char* text) const;
  RString operator+(const RString& other) const;

  // count bytes of src from pos; an empty source or a count below 1 empties
  // the string. The part is cut to the source (reported).
  void Copy(const char* src, int pos, int count);
  // src from pos to its end; a source no longer than pos empties the string.
  void CopyTillEnd(const char* src, int pos);
  // Drops the first min(n, length) characters.
  void RemoveFirst(u32 n);
  void CopyUpper(const RString& other);
  void CopyLower(const RString& other);
  void ToUpper();
  void ToLower();

  // Formats the whole string, growing it first when the measured size
  // exceeds the block. False when the format is bad (reported, unchanged).
  bool PrintfV(const char* format, va_list args);
  bool Printf(const char* format, ...);
  // Formats at the end of the text.
  bool AppendPrintf(const char* format, ...);

  u32 Length() const;
  char* Data() const { return buf; }
  u32 Size() const { return size; }
  // The text, or "" without a block.
  const char* c_str() const { return buf ? buf : ""; }

  bool operator==(const char* str) const;
  bool operator==(const RString& str) const;
  bool operator!=(const char* str) const;
  bool operator!=(const RString& str) const;
  // First differing bytes compared as unsigned values.
  bool operator<(const RString& str) const;
  bool operator>(const RString& str) const;
  int CompareNoCase(const RString& str) const;

  // Indexes, -1 when absent.
  int First(char c) const;
  int Last(char c) const;
  int Last(const char* str) const;
  int Last(const RString& str) const;
  // caseSensitive 0 compares both in lower case.
  int Find(const char* str, int caseSensitive) const;
  // Whole-string wildcard match: '*' any run, '?' any one character.
  bool Match(const char* pattern) const;
  int FindFirstNotOf(const char* set) const;
  int FindLastNotOf(const char* set) const;

 private:
  // Sets the text to n bytes from p (which may point into the string);
  // always resizes with Realloc (n).
  void AssignPart(const char* p, u32 n);
  // Resizes with Realloc (n) when n >= size.
  bool Reserve(u32 n);
  void MakeEmpty();
  bool Contains(const char* p) const;

  char* buf;
  u32 size;
};

// Splits text at blanks (no quoting, no escapes) into a new null-closed
// array of new word copies (new[]), stored in *argv; returns the number of
// words. With no words *argv becomes null. Free with FreeArgv.
int StringToArgv(const char* text, char*** argv);
void FreeArgv(char** argv);
// Joins a null-closed vector with single blanks into a new text (new[],
// free with delete[]) and returns the number of entries; with none *text
// becomes null.
int ArgvToString(char** argv, char** text);
