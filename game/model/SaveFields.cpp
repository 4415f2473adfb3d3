/*
 * Holds the {min, max} range of every field in the BABY and FOTO save streams, and the coding that
 * stores a name one character per field. The three tables are built once, on the first call of any
 * table getter, by the Tables constructor in a function-local static, and live until the process
 * ends. SetName and GetName convert between text and alphabet indices through NameCharToIndex and
 * NameIndexToChar, with -1 marking the end of a name. GetName clears the stream's error before
 * each field, so that an earlier failure does not end the read.
 */
#include "game/model/SaveFields.h"

#include <cstring>

#include "engine/core/Log.h"

namespace {

const u8 kAccented[27] = {0xC0, 0xC1, 0xC2, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE,
                          0xCF, 0xD1, 0xD2, 0xD3, 0xD4, 0xD6, 0xD8, 0x8C, 0xD9, 0xDA, 0xDB, 0xDC, 0xDF};

struct Tables {
  BitStreamField baby[kBabyFieldCount];
  BitStreamField record[kPhotoRecordFieldCount];
  BitStreamField photos[kPhotoFieldCount];

  Tables() {
    u32 i = 0;
    // Appends n copies of one range at the running index i; the calls below must add up to
    // kBabyFieldCount. Here 15 + 5 + 8 + 3 + 6 + 1 + 20 + 6 + 250 + 33 = 347.
    auto put = [this, &i](s32 min, s32 max, u32 n) {
      for (u32 k = 0; k < n; ++k) baby[i++] = {min, max};
    };
    put(-1, 62, 10);       // 0-9 name
    put(0, 99, 1);         // 10 year
    put(1, 12, 1);         // 11 month
    put(1, 31, 1);         // 12 day
    put(0, 23, 1);         // 13 hour
    put(0, 59, 1);         // 14 minute
    put(0, 1, 1);          // 15 gender
    put(0, 3, 1);          // 16 ethnicity
    put(0, 3, 1);          // 17 hair
    put(0, 2, 1);          // 18 fourth trait
    put(0, 3, 1);          // 19 eyes
    put(-1, 126, 8);       // 20-27 part ids
    put(0, 7, 3);          // 28-30 masks
    put(1, 10, 6);         // 31-36 stats
    put(-5, 5, 1);         // 37 birth roll
    put(0, 60, 20);        // 38-57 word counters
    put(0, kMaxMoneyWhole, 1);  // 58
    put(0, 99, 1);         // 59
    put(0, kMaxAgeSeconds, 1);  // 60
    put(0, 99, 1);         // 61
    put(1, 12, 1);         // 62
    put(1, 31, 1);         // 63
    // Fifty inventory entries of five fields each, so entry e starts at field 64 + 5 e; for
    // example, entry 2 covers fields 74-78.
    for (u32 e = 0; e < 50; ++e) {
      put(0, 255, 1);      // object id
      put(0, 3, 1);        // shop category
      put(1, 16, 1);       // quantity
      put(0, 60, 1);       // uses left
      put(0, 1, 1);        // in room
    }
    put(0, 4, 1);          // 314 room
    put(0, 10, 5);         // 315-319 dirt
    put(0, 1, 21);         // 320-340 tutorials
    put(0, kMaxAgeSeconds, 1);  // 341 food deadline
    put(0, 3, 1);          // 342
    put(0, 3, 1);          // 343
    put(0, 127, 1);        // 344
    put(0, 127, 1);        // 345
    put(0, 7, 1);          // 346

    const BitStreamField rec[kPhotoRecordFieldCount] = {
        {0, 1},   {0, 3},   {0, 3},   {0, 2},   {0, 3},                                          // 0-4
        {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62},  // 5-14
        {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62},         // 15-22
        {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62}, {-1, 62},         // 23-30
        {0, 99},  {1, 12},  {1, 31},  {0, 23},  {0, 59},                                         // 31-35
        {-1, 126}, {-1, 126}, {-1, 126}, {-1, 126}, {-1, 126},                                    // 36-40
        {-1, 126}, {-1, 126}, {-1, 126}, {-1, 126}, {-1, 126},                                    // 41-45
        {0, 4},   {0, 2},   {-1, 126}, {0, 2147483646}, {0, 20}, {2, 17}, {-1, 6}, {0, 255}, {0, 3}};  // 46-54
    std::memcpy(record, rec, sizeof record);
    // Record p of the FOTO stream starts at field 55 p; for example, record 3 covers fields
    // 165-219.
    for (u32 p = 0; p < kPhotoRecordCount; ++p)
      std::memcpy(photos + p * kPhotoRecordFieldCount, record, sizeof record);
  }
};
// The memcpy calls copy whole tables, so they depend on a field being exactly two s32 values.
static_assert(sizeof(BitStreamField) == 8, "a field is {min, max}");

const Tables& GetTables() {
  // A function-local static, so construction happens once and the language makes it safe when
  // first reached from several threads.
  static const Tables tables;
  return tables;
}

}  // namespace

const BitStreamField* BabyFieldTable() { return GetTables().baby; }
const BitStreamField* PhotoRecordFieldTable() { return GetTables().record; }
const BitStreamField* PhotoFieldTable() { return GetTables().photos; }

// Maps a byte to its alphabet index: the blank gives 0, 'A' through 'Z' give 1-26 (so 'C' gives
// 3), and the bytes of kAccented give 27-53 in table order. Any other byte, lowercase letters
// included, gives -1.
s32 NameCharToIndex(u8 c) {
  if (c == ' ') return 0;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  for (s32 i = 0; i < 27; ++i)
    if (kAccented[i] == c) return 27 + i;
  return -1;
}

u8 NameIndexToChar(s32 index) {
  if (index == 0) return ' ';
  if (index >= 1 && index <= 26) return static_cast<u8>('A' + index - 1);
  if (index >= 27 && index < kNameAlphabetSize) return kAccented[index - 27];
  return 0;
}

// Example: "AB" with count 10 writes 1, 2 and then -1 eight times. Bytes are read only up to the
// terminator, so text may be shorter than count, and a null text writes all -1.
bool SetName(BitStream& stream, u32 first, const char* text, u32 count) {
  bool ended = false;
  bool ok = true;
  for (u32 i = 0; i < count; ++i) {
    s32 value = -1;
    if (!ended) {
      const u8 c = text ? static_cast<u8>(text[i]) : 0;
      if (c == 0) {
        ended = true;
      } else {
        value = NameCharToIndex(c);
        if (value < 0) {
          LogError(LOG_GAME, "SetName() Unrecognized character in name[%d]!", static_cast<s32>(i));
          // From here on, the bad character and every field after it are written as -1, so the
          // stored name ends just before it.
          ended = true;
          ok = false;
        }
      }
    }
    // Every one of the count fields is written, so fields left over from a longer earlier name are
    // cleared.
    stream.Set(first + i, static_cast<u32>(value));
  }
  return ok;
}

bool GetName(BitStream& stream, u32 first, char* text, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    // Cleared per field so that only this field's read decides the outcome.
    stream.error = 0;
    const s32 value = stream.Get(first + i);
    if (stream.error) {
      text[i] = 0;
      return false;
    }
    if (value == -1) {
      text[i] = 0;
      return true;
    }
    const u8 c = NameIndexToChar(value);
    // Indices 54-62 fit the field's range but name no character, so they end the text with false.
    if (!c) {
      text[i] = 0;
      return false;
    }
    text[i] = static_cast<char>(c);
  }
  // A name that fills all count fields has no -1 in the stream, so it is terminated here; text
  // must hold count + 1 bytes.
  text[count] = 0;
  return true;
}
