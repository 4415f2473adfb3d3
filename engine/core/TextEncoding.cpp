/*
 * Maps between the engine's 8-bit codes and 16-bit Unicode through one table of 52 pairs. Unicode
 * to 8-bit is a linear search of that table; 8-bit to Unicode uses a 256-entry reverse array built
 * from it on first use. The string functions apply these mappings unit by unit. UTF-8 is reached
 * through Unicode: ASCIIToUTF8 widens into a temporary buffer and encodes it, while UTF8ToASCII
 * decodes in place, collapsing each multi-byte sequence to one byte.
 */
#include "engine/core/TextEncoding.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

namespace {

struct Special {
  u8 code;
  char16_t unicode;
};

const Special kSpecials[] = {
    {0x8C, 0x0152}, {0x99, 0x2122}, {0x9C, 0x0153}, {0xA1, 0x00A1}, {0xA9, 0x00A9},
    {0xAE, 0x00AE}, {0xBF, 0x00BF}, {0xC0, 0x00C0}, {0xC1, 0x00C1}, {0xC2, 0x00C2},
    {0xC4, 0x00C4}, {0xC7, 0x00C7}, {0xC8, 0x00C8}, {0xC9, 0x00C9}, {0xCA, 0x00CA},
    {0xCB, 0x00CB}, {0xCC, 0x00CC}, {0xCD, 0x00CD}, {0xCE, 0x00CE}, {0xCF, 0x00CF},
    {0xD1, 0x00D1}, {0xD2, 0x00D2}, {0xD3, 0x00D3}, {0xD4, 0x00D4}, {0xD6, 0x00D6},
    {0xD9, 0x00D9}, {0xDA, 0x00DA}, {0xDB, 0x00DB}, {0xDC, 0x00DC}, {0xDF, 0x00DF},
    {0xE0, 0x00E0}, {0xE1, 0x00E1}, {0xE2, 0x00E2}, {0xE4, 0x00E4}, {0xE7, 0x00E7},
    {0xE8, 0x00E8}, {0xE9, 0x00E9}, {0xEA, 0x00EA}, {0xEB, 0x00EB}, {0xEC, 0x00EC},
    {0xED, 0x00ED}, {0xEE, 0x00EE}, {0xEF, 0x00EF}, {0xF1, 0x00F1}, {0xF2, 0x00F2},
    {0xF3, 0x00F3}, {0xF4, 0x00F4}, {0xF6, 0x00F6}, {0xF9, 0x00F9}, {0xFA, 0x00FA},
    {0xFB, 0x00FB}, {0xFC, 0x00FC},
};
static_assert(sizeof kSpecials / sizeof kSpecials[0] == 52, "52 special characters");

// 8-bit code -> code point for the codes above 122 (0 when not in the table).
struct Tables {
  char16_t toUnicode[256];
  Tables() {
    std::memset(toUnicode, 0, sizeof toUnicode);
    // Codes missing from the table stay 0, which ASCIICharToUnicode turns into '_'.
    for (const Special& s : kSpecials) toUnicode[s.code] = s.unicode;
  }
};

const Tables& GetTables() {
  // Built once, on the first call.
  static const Tables tables;
  return tables;
}

}  // namespace

char UnicodeCharToASCII(char16_t c) {
  if (c < 32) return 0;
  if (c <= 122) return static_cast<char>(c);
  // A linear search over all 52 entries for each unit above 122.
  for (const Special& s : kSpecials)
    if (s.unicode == c) return static_cast<char>(s.code);
  return '_';
}

char16_t ASCIICharToUnicode(char c) {
  u8 code = static_cast<u8>(c);
  if (code < 32) return code == 10 ? char16_t(10) : char16_t(0);
  if (code <= 122) return code;
  char16_t u = GetTables().toUnicode[code];
  return u ? u : char16_t('_');
}

int UnicodeLength(const char16_t* text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

int UnicodeToASCII(char* dst, const char16_t* src, int max) {
  int n = 0;
  for (; n < max && src[n]; ++n) {
    char c = UnicodeCharToASCII(src[n]);
    // A control unit ends the copy just as the terminator does, so n can be below both max and the
    // source length.
    if (!c) break;
    dst[n] = c;
  }
  dst[n] = 0;
  return n;
}

int ASCIIToUnicode(char16_t* dst, const char* src, int max) {
  int len = static_cast<int>(std::strlen(src));
  if (len > max) {
    LogWarning(LOG_ENGINE,
               "ASCIIToUnicode() source string length is greater than destination string "
               "length!!!");
    // A negative max copies nothing, but the destination still gets its terminator.
    len = max < 0 ? 0 : max;
  }
  int n = 0;
  for (; n < len; ++n) {
    char16_t u = ASCIICharToUnicode(src[n]);
    if (!u) break;
    dst[n] = u;
  }
  dst[n] = 0;
  return n;
}

int UnicodeToUTF8(char* dst, const char16_t* src, int max) {
  if (UnicodeLength(src) > max)
    LogWarning(LOG_ENGINE,
               "UnicodeToUTF8() source string length is greater than destination string "
               "length!!!");
  int n = 0;
  for (; *src; ++src) {
    unsigned u = *src;
    int bytes = u < 0x80 ? 1 : (u < 0x800 ? 2 : 3);
    // The +1 keeps a byte for the terminator inside max. With max 4 and two units of 0xE9 (2 bytes
    // each), the first fits (0 + 2 + 1 = 3); the second would need 5, so the loop stops and
    // returns 2.
    if (n + bytes + 1 > max) break;
    if (bytes == 1) {
      dst[n++] = static_cast<char>(u);
    } else if (bytes == 2) {
      // 0xE9 encodes as 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      dst[n++] = static_cast<char>(0xC0 | (u >> 6));
      dst[n++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      dst[n++] = static_cast<char>(0xE0 | (u >> 12));
      dst[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      dst[n++] = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  // A negative max writes nothing at all, not even the terminator.
  if (max >= 0) dst[n] = 0;
  return n;
}

int ASCIIToUTF8(char* dst, const char* src, int max) {
  size_t len = std::strlen(src);
  size_t bytes = (len + 1) * sizeof(char16_t);
  char16_t* wide = static_cast<char16_t*>(std::malloc(bytes));
  MEMZERO(wide, bytes);
  if (!wide) {
    if (max >= 0) dst[0] = 0;
    return 0;
  }
  // Passing max equal to the length means ASCIIToUnicode never clamps or warns; the buffer has len
  // + 1 units, leaving room for its terminator.
  ASCIIToUnicode(wide, src, static_cast<int>(len));
  int n = UnicodeToUTF8(dst, wide, max);
  std::free(wide);
  return n;
}

void UTF8ToASCII(char* text) {
  int length = static_cast<int>(std::strlen(text));
  for (int i = 0; i < length; ++i) {
    u8 c = static_cast<u8>(text[i]);
    int expected = 0;
    if (c < 32) {
      text[i] = 0;
      return;
    }
    if ((c & 0xF8) == 0xF0) {
      text[i] = '_';
      expected = 3;
    } else if ((c & 0xF0) == 0xE0) {
      text[i] = '_';
      expected = 2;
    } else if ((c & 0xE0) == 0xC0) {
      // At the last byte the terminator gives the continuation bits.
      unsigned code = ((c & 31u) * 64u) + (static_cast<u8>(text[i + 1]) & 63u);
      // For 0xC3 0xA9: (3 x 64) + 0x29 = 233, which UnicodeCharToASCII then maps.
      text[i] = UnicodeCharToASCII(static_cast<char16_t>(code));
      expected = 1;
    } else if (c >= 123) {
      text[i] = '_';
    }
    if (!expected) continue;
    // With too few bytes left, the lead stays replaced. Any continuation bytes that follow are
    // later turned into '_' one by one by the branch above.
    if (i + expected >= length) {
      LogError(LOG_ENGINE, "UTF8ToASCII() skipChar out of buffer!!!");
      continue;
    }
    int found = 0;
    while (found < expected && (static_cast<u8>(text[i + 1 + found]) & 0xC0) == 0x80) ++found;
    if (found < expected)
      LogWarning(LOG_ENGINE,
                 "UTF8ToASCII() Encoding error at char n. %d: part of string could be corrupt.",
                 i + found + 1);
    if (found) {
      // Shifts the rest of the text left over the continuation bytes, terminator included (+1), so
      // the next i reads the following character.
      std::memmove(text + i + 1, text + i + 1 + found,
                   static_cast<size_t>(length - (i + 1 + found)) + 1);
      length -= found;
    }
  }
}
