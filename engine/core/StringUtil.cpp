/*
 * Implements the byte-wise text helpers and number conversions. Number output goes through
 * FormatUnsigned, which sizes the digits with DigitCount and writes them from the right with
 * WriteDigitsBackward. The integer wrappers write into one function-local static buffer and
 * terminate it at the count FormatUnsigned returns. Parsing, bit counts and a quadratic exchange
 * sort follow, and none of them validates its input.
 */
#include "engine/core/StringUtil.h"

#include <cmath>
#include <cstring>

#include "engine/core/Format.h"

namespace {
// The buffer the number-to-text conversions hand back.
struct StringUtilState {
  // The integer wrappers need at most 11 characters plus the terminator (a '-' and 10 decimal
  // digits); FloatToText passes this size to Snprintf.
  char conversion[256];
};

StringUtilState& Conversion() {
  static StringUtilState s;
  return s;
}
const char kDigits[] = "0123456789ABCDEF";

// Any base outside 2..16, including 0 and negative bases, falls back to 10, so kDigits is never
// indexed past 'F'.
inline int ValidBase(int base) { return base >= 2 && base <= 16 ? base : 10; }

inline int DigitCount(u32 value, int base) {
  // Starts at 1 because the loops count only the divisions still needed, so 0 has one digit.
  int n = 1;
  switch (base) {
    case 10:
      while (value >= 10) { value /= 10; ++n; }
      break;
    case 16:
      // Base 16 shifts instead of dividing: 0x1A3 becomes 0x1A, then 0x1, giving 3 digits.
      while (value >= 16) { value >>= 4; ++n; }
      break;
    default: {
      u32 b = static_cast<u32>(base);
      while (value >= b) { value /= b; ++n; }
      break;
    }
  }
  return n;
}

// Writes the digits backwards, ending just before end.
inline void WriteDigitsBackward(char* end, u32 value, int base) {
  switch (base) {
    case 10:
      // The do-while writes one '0' for a value of 0.
      do { *--end = static_cast<char>('0' + value % 10); value /= 10; } while (value);
      break;
    case 16:
      do { *--end = kDigits[value & 15]; value >>= 4; } while (value);
      break;
    default: {
      u32 b = static_cast<u32>(base);
      do { *--end = kDigits[value % b]; value /= b; } while (value);
      break;
    }
  }
}
}  // namespace

char FoldUp(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFC)) return static_cast<char>(u - 32);
  return c;
}

char FoldDown(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDC)) return static_cast<char>(u + 32);
  return c;
}

int StrCmpNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Ends at the first mismatch or when both reach the terminator together. "ab" against "abc"
    // gives 0 - 'C', which is negative.
    int ca = static_cast<signed char>(FoldUp(*a));
    int cb = static_cast<signed char>(FoldUp(*b));
    if (ca != cb || !ca) return ca - cb;
  }
}

int StrFindChar(const char* text, char c) {
  for (int i = 0; text[i]; ++i)
    if (text[i] == c) return i;
  return -1;
}

int StrFindLastChar(const char* text, char c) {
  int found = -1;
  for (int i = 0; text[i]; ++i)
    if (text[i] == c) found = i;
  return found;
}

char* StrCopyUpper(char* dst, const char* src) {
  char* d = dst;
  // The last test copies the terminator. Each byte is read before its slot is written, which is
  // what lets dst equal src.
  while ((*d++ = FoldUp(*src++)) != 0) {
  }
  return dst;
}

char* StrCopyLower(char* dst, const char* src) {
  char* d = dst;
  while ((*d++ = FoldDown(*src++)) != 0) {
  }
  return dst;
}

char* StrCopyCapitalized(char* dst, const char* src) {
  bool wordStart = true;
  char* d = dst;
  for (; *src; ++src, ++d) {
    char c = *src;
    // Only ' ' and '.' start a word: a hyphen or a digit does not, so "x-ray" becomes "X-ray".
    if (c == ' ' || c == '.') {
      *d = c;
      wordStart = true;
    } else {
      *d = wordStart ? FoldUp(c) : FoldDown(c);
      wordStart = false;
    }
  }
  *d = 0;
  return dst;
}

int PadString(const char* text, char* dst, int width) {
  int len = static_cast<int>(std::strlen(text));
  bool left = width < 0;
  int w = left ? -width : width;
  // For width 6 and text "abc", blanks is 3. Width 6 gives "   abc", width -6 gives "abc   ", and
  // both return 6.
  int blanks = w > len ? w - len : 0;
  char* d = dst;
  if (!left) { std::memset(d, ' ', static_cast<size_t>(blanks)); d += blanks; }
  std::memmove(d, text, static_cast<size_t>(len));
  d += len;
  if (left) { std::memset(d, ' ', static_cast<size_t>(blanks)); d += blanks; }
  *d = 0;
  return static_cast<int>(d - dst);
}

int CountDigits(u32 value, int base, int width, bool negative) {
  int digits = DigitCount(value, ValidBase(base));
  return (width > digits ? width : digits) + (negative ? 1 : 0);
}

int FormatUnsigned(char* dst, u32 value, int base, int width, char pad, bool negative) {
  base = ValidBase(base);
  int digits = DigitCount(value, base);
  // The pad characters come before the sign, so '0' padding of -42 in width 5 gives "000-42".
  int pads = width > digits ? width - digits : 0;
  char* d = dst;
  if (pads) { std::memset(d, pad, static_cast<size_t>(pads)); d += pads; }
  if (negative) *d++ = '-';
  // Digits are written backwards from d + digits, so dst must hold the full count that is
  // returned.
  WriteDigitsBackward(d + digits, value, base);
  return pads + digits + (negative ? 1 : 0);
}

const char* UIntToHex(u32 value) {
  Conversion().conversion[FormatUnsigned(Conversion().conversion, value, 16, 0, ' ', false)] = 0;
  return Conversion().conversion;
}

const char* UIntToDec(u32 value) {
  Conversion().conversion[FormatUnsigned(Conversion().conversion, value, 10, 0, ' ', false)] = 0;
  return Conversion().conversion;
}

const char* IntToDec(s32 value) {
  // Negating in unsigned arithmetic keeps INT32_MIN: its magnitude, 2147483648, fits in u32 but
  // not in s32.
  u32 magnitude = value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value);
  Conversion().conversion[FormatUnsigned(Conversion().conversion, magnitude, 10, 0, ' ', value < 0)] = 0;
  return Conversion().conversion;
}

const char* FloatToText(f32 value) {
  Snprintf(Conversion().conversion, sizeof Conversion().conversion, "%.4f", static_cast<double>(value));
  return Conversion().conversion;
}

f32 TextToFloat(const char* text) {
  bool negative = false;
  // Only one leading sign is taken. The whole part then runs until '.' or the end.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  double whole = 0.0;
  while (*text && *text != '.') whole = whole * 10.0 + (*text++ - '0');
  double fraction = 0.0, divisor = 1.0;
  if (*text == '.') {
    ++text;
    // Digits beyond the eighteenth cannot change a float; they are skipped so
    // that the divisor stays finite.
    for (int n = 0; *text; ++text, ++n) {
      if (n >= 18) continue;
      fraction = fraction * 10.0 + (*text - '0');
      divisor *= 10.0;
    }
  }
  // For "-12.25": whole is 12, fraction is 25 and divisor is 100, giving -12.25.
  double v = whole + fraction / divisor;
  return static_cast<f32>(negative ? -v : v);
}

u32 HexToUInt(const char* text) {
  u32 v = 0;
  for (; *text; ++text) {
    unsigned char c = static_cast<unsigned char>(*text);
    u32 d;
    // Lower case is tested before upper case because 'a' > 'A'. For example, "1f" gives 1 x 16 +
    // 15 = 31. Past eight digits the sum wraps modulo 2^32.
    if (c < '0') d = 0;
    else if (c >= 'a') d = c - 'a' + 10u;
    else if (c >= 'A') d = c - 'A' + 10u;
    else d = c - '0';
    v = v * 16u + d;
  }
  return v;
}

bool IsAllDigits(const char* text) {
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

bool IsNegativeFloat(f32 value) { return value < 0.0f; }

int GetBitLength(u32 value) {
  int n = 0;
  while (value) { value >>= 1; ++n; }
  return n;
}

int GetBitWidth(u32 value) {
  // The guard keeps the shift below 32. A value above 2^31 has no k below 32 with 1u << k >=
  // value, and shifting by 32 is undefined. For 5, the values 1, 2 and 4 are below 5, so k is 3.
  if (value >= 0x7FFFFFFFu) return 32;
  int k = 0;
  while ((1u << k) < value) ++k;
  return k;
}

u8* SwapBytes(void* a, void* b, int n) {
  u8* pa = static_cast<u8*>(a);
  u8* pb = static_cast<u8*>(b);
  for (int i = 0; i < n; ++i) {
    u8 t = pa[i];
    pa[i] = pb[i];
    pb[i] = t;
  }
  // A count of 0 or less swaps nothing and returns a itself.
  return pa + (n > 0 ? n : 0);
}

void SortElements(void* base, int count, int size, ElementCompare compare) {
  u8* p = static_cast<u8*>(base);
  // After each outer pass, slot i holds the element that no later one beats under compare. A count
  // of 0 or 1 does nothing, and count n makes n(n-1)/2 comparisons.
  for (int i = 0; i + 1 < count; ++i)
    for (int j = i + 1; j < count; ++j) {
      u8* a = p + static_cast<size_t>(i) * static_cast<size_t>(size);
      u8* b = p + static_cast<size_t>(j) * static_cast<size_t>(size);
      if (compare(a, b) > 0) SwapBytes(a, b, size);
    }
}
