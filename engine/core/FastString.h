#pragma once
// FastString<N>: an 8-bit text held in place in exactly N bytes, terminator
// included, so it holds at most N - 1 characters and never allocates. The
// length is not stored; it is found by scanning for the terminator (never
// past the N bytes).
//
// Over-long results are reported through the assertion path and refused:
// assignment, append, Truncate and the formatting operations keep the old
// text; the constructors leave an empty text. Formatting fits at most N - 2
// characters (the measured size, terminator included, must be below N).
// Copy and CopyTillEnd bound the copied part to the source and to the
// capacity, reporting when they had to cut it.
#include <cstdarg>
#include <cstring>

#include "engine/core/Assert.h"
#include "engine/core/Format.h"
#include "engine/core/StringUtil.h"

template <int N>
class FastString {
  static_assert(N >= 2, "a FastString holds at least one character");

 public:
  static const int _n = N;

  FastString() { _buf[0] = 0; }
  ~FastString() {}

  FastString(const char* text) {
    _buf[0] = 0;
    if (!text) return;
    int nChars = static_cast<int>(strnlen(text, N));
    if (nChars >= _n) {
      R_ASSERT_MSG(nChars<_n, "FastString overflow: %s", text);
      return;
    }
    std::memcpy(_buf, text, static_cast<size_t>(nChars) + 1);
  }

  FastString(const FastString& str) {
    std::memcpy(_buf, str._buf, N);
    if (str.Length() >= _n) {
      _buf[N - 1] = 0;  // an unterminated source is cut to N - 1 characters
      R_ASSERT_MSG(str.Length()<_n, "FastString overflow: %s", _buf);
    }
  }

  // Formats as PrintfV (a format with at least one argument; a single text
  // is copied, never used as a format).
  template <class First, class... Rest>
  FastString(const char* format, First first, Rest... rest) {
    _buf[0] = 0;
    Printf(format, first, rest...);
  }

  FastString& operator=(const char* text) {
    if (!text) {
      _buf[0] = 0;
      return *this;
    }
    int nChars = static_cast<int>(strnlen(text, N));
    if (nChars >= _n) {
      R_ASSERT(nChars<_n && "FastString overflow!!!");
      return *this;
    }
    std::memmove(_buf, text, static_cast<size_t>(nChars) + 1);
    return *this;
  }

  // The text of nChars characters (below N) at text, terminator included.
  void Assign(const char* text, int nChars) {
    R_GUARD(nChars >= 0 && nChars < _n);
    std::memmove(_buf, text, static_cast<size_t>(nChars) + 1);
  }

  FastString& operator=(const FastString& str) {
    if (this != &str) {
      // The whole buffer, without looking for the end: what follows the
      // terminator is never read, and an unterminated source is cut to
      // N - 1 characters by the last byte.
      std::memcpy(_buf, str._buf, N);
      _buf[N - 1] = 0;
    }
    return *this;
  }

  FastString& operator+=(char c) {
    int iLast = Length();
    if (iLast + 1 >= _n) {
      R_ASSERT(iLast+1<_n && "FastString overflow!!!");
      return *this;
    }
    _buf[iLast] = c;
    _buf[iLast + 1] = 0;
    return *this;
  }

  FastString& operator+=(const char* str) {
    if (!str) {
      R_ASSERT(str!=(0) && "+=: string is null");
      return *this;
    }
    int nChars0 = Length();
    int nChars1 = static_cast<int>(strnlen(str, N));
    if (nChars0 + nChars1 >= _n) {
      R_ASSERT(nChars0+nChars1<_n && "FastString overflow!!!");
      return *this;
    }
    std::memmove(_buf + nChars0, str, static_cast<size_t>(nChars1));
    _buf[nChars0 + nChars1] = 0;
    return *this;
  }

  FastString operator+(const char* str) const {
    FastString result(*this);
    result += str;
    return result;
  }

  bool operator==(const char* str) const {
    if (!str) {
      R_ASSERT(str!=(0) && "==: string is null");
      return false;
    }
    return std::strncmp(_buf, str, N) == 0;
  }

  bool operator!=(const char* str) const {
    if (!str) {
      R_ASSERT(str!=(0) && "!=: string is null");
      return true;
    }
    return std::strncmp(_buf, str, N) != 0;
  }

  // StrCmpNoCase of the two texts; a null text compares as the empty text.
  int CompareNoCase(const char* str) const {
    if (!str) {
      R_ASSERT(str);
      str = "";
    }
    return StrCmpNoCase(_buf, str);
  }

  // count bytes of src from pos; an empty or null source, or a count below 1,
  // gives an empty text. The part is cut to the source and to N - 1.
  void Copy(const char* src, int pos, int count) {
    if (!src || !src[0] || count < 1) {
      _buf[0] = 0;
      return;
    }
    if (pos < 0) {
      R_ASSERT_MSG(pos>=0, "Copy: position %d", pos);
      pos = 0;
    }
    long long end = static_cast<long long>(pos) + count;
    int nSrc = static_cast<int>(strnlen(src, static_cast<size_t>(end)));
    if (end > nSrc) {
      R_ASSERT_MSG(end<=nSrc, "Copy: %d characters from %d outside a source of %d", count, pos, nSrc);
      count = pos < nSrc ? nSrc - pos : 0;
    }
    if (count >= _n) {
      R_ASSERT_MSG(count<_n, "FastString overflow: copy of %d into %d", count, N);
      count = _n - 1;
    }
    std::memmove(_buf, src + pos, static_cast<size_t>(count));
    _buf[count] = 0;
  }

  // src from pos to its end; a null source leaves the text unchanged; a
  // source no longer than pos gives an empty text. The part is cut to N - 1.
  void CopyTillEnd(const char* src, int pos) {
    if (!src) return;
    if (pos < 0) {
      R_ASSERT_MSG(pos>=0, "CopyTillEnd: position %d", pos);
      pos = 0;
    }
    size_t limit = static_cast<size_t>(pos) + N;
    int nSrc = static_cast<int>(strnlen(src, limit));
    if (nSrc <= pos) {
      _buf[0] = 0;
      return;
    }
    int nChars = nSrc - pos;
    if (nChars >= _n) {
      R_ASSERT_MSG(nChars<_n, "FastString overflow: %s", src + pos);
      nChars = _n - 1;
    }
    std::memmove(_buf, src + pos, static_cast<size_t>(nChars));
    _buf[nChars] = 0;
  }

  // Writes the terminator at index n (0 <= n < N); otherwise refused.
  bool Realloc(int nChars) {
    if (nChars < 0 || nChars >= _n) {
      R_ASSERT(nChars>=0 && nChars<_n && "FastString overflow");
      return false;
    }
    _buf[nChars] = 0;
    return true;
  }
  bool Truncate(int n) { return Realloc(n); }

  // Formats into the buffer when the measured size is below N; otherwise
  // reports and keeps the old text. Returns true when written.
  bool PrintfV(const char* format, va_list args) { return FormatAt(0, format, args); }

  bool Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = FormatAt(0, format, args);
    va_end(args);
    return ok;
  }

  // Formats at the end of the text when it fits.
  bool Append(const char* format, va_list args) { return FormatAt(Length(), format, args); }

  bool Appendf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = FormatAt(Length(), format, args);
    va_end(args);
    return ok;
  }

  int Length() const { return static_cast<int>(strnlen(_buf, N)); }
  bool IsEmpty() const { return _buf[0] == 0; }
  // Empties the text (the bytes after the terminator stay as they were).
  void Clear() { _buf[0] = 0; }
  static int Capacity() { return N; }
  const char* c_str() const { return _buf; }
  char* Data() { return _buf; }
  operator const char*() const { return _buf; }

 private:
  // Formats once into a buffer on the stack (the text must not change when
  // the result does not fit, and the arguments may point into this string),
  // then copies.
  bool FormatAt(int at, const char* format, va_list args) {
    char text[N];
    const int size = Vsnprintf(text, sizeof text, format, args);  // the length here
    if (size < 0) {
      R_ASSERT_MSG(size>=0, "error during Vsprintf_GetSize()");
      return false;
    }
    const int dim = at + size + 1;
    if (dim >= _n) {
      R_ASSERT_MSG(dim<_n, "buffer string overrun: [%d->%d]", N, dim);
      return false;
    }
    std::memcpy(_buf + at, text, static_cast<size_t>(size) + 1);
    return true;
  }

  char _buf[N];
};
