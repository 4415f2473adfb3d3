#pragma once
// The field tables of the two save streams and the name coding they share.
//
// BABY stream: 347 fields (slot name and date 0-14, the baby 15-63, the
// inventory 64-313, the game state 314-346). FOTO stream: 65 photo records of
// 55 fields each, record p at 55 p .. 55 p + 54. Each field is {min, max}; a
// stream stores value - min in the bits the range needs (BitStream).
//
// Names are stored one character a field as an index into a 54-character
// alphabet (Windows-1252): index 0 the blank, 1-26 'A'-'Z', then 27 accented
// capitals; -1 stands for "no character" (the end of the name). A name field
// ranges -1..62: the indices 54..62 are stored but name no character.
#include "engine/core/BitStream.h"
#include "engine/core/Types.h"

enum : u32 {
  kBabyFieldCount = 347,
  kPhotoRecordFieldCount = 55,
  kPhotoRecordCount = 65,
  kPhotoFieldCount = kPhotoRecordFieldCount * kPhotoRecordCount,  // 3575
};

// Field ids of the BABY stream that the model writes.
enum BabyField : u32 {
  kFieldName = 0,          // 0-9
  kFieldSaveDate = 10,     // 10-14, the slot header's
  kFieldGender = 15,       // 15-19 the traits
  kFieldPartIds = 20,      // 20-27
  kFieldMasks = 28,        // 28-30 ("Body", "Legs", "Shoes")
  kFieldStats = 31,        // 31-36
  kFieldBirthRoll = 37,
  kFieldWords = 38,        // 38-57
  kFieldMoneyWhole = 58,
  kFieldMoneyCents = 59,
  kFieldAge = 60,
  kFieldBirthDate = 61,    // 61-63
  kFieldInventory = 64,    // 64-313, 5 a entry
  kFieldGameState = 314,   // 314-346
};

enum : s32 {
  kMaxAgeSeconds = 48211200,  // the largest age a save holds (558 days)
  kMaxMoneyWhole = 999999,
  kNameAlphabetSize = 54,
};

// The 347 fields of the BABY stream; built once, kept for the process.
const BitStreamField* BabyFieldTable();
// The 55 fields of one photo record.
const BitStreamField* PhotoRecordFieldTable();
// The 3575 fields of the FOTO stream (the record table 65 times).
const BitStreamField* PhotoFieldTable();

// The alphabet index of a character (Windows-1252 byte), -1 when not in it.
s32 NameCharToIndex(u8 c);
// The character of an index 0..53, 0 otherwise.
u8 NameIndexToChar(s32 index);

// Writes count fields from first: each character's index, -1 after the end.
// A character not in the alphabet is logged with its position and it and the
// rest become -1 (false).
bool SetName(BitStream& stream, u32 first, const char* text, u32 count);
// Reads count fields into text (count + 1 bytes): -1 ends the text, as does
// a stream error or an index that names no character (false then).
bool GetName(BitStream& stream, u32 first, char* text, u32 count);

// Reads one field; false (out unchanged) when the stream reports an error
// (a bad id or stored bits outside the field's range).
inline bool ReadField(BitStream& stream, u32 id, s32& out) {
  const s32 v = stream.Get(id);
  if (stream.error) return false;
  out = v;
  return true;
}
