#pragma once
// The layout of one saved game: the save card's three slots ("baby1.bin",
// "baby2.bin", "baby3.bin", 3000 bytes each), each one logical file of the
// card, and the slot headers shown by the slot menus.
//
// A slot (byte offsets in its 3000 bytes, multi-byte values little-endian):
//   0     u32 0x59424142, the bytes "BABY"
//   4     the BABY stream: 347 fields (SaveFields.h; 1519 bits), padded, then
//         its trailer (XOR byte, 16-bit field count): 194 bytes
//   198   the slot's signature picture (0 bytes: the game draws none)
//   208   u32 0x4F544F46, the bytes "FOTO"
//   212   the FOTO stream: 65 photo records of 55 fields (21320 bits) and its
//         trailer: 2668 bytes
//   2880  112 bytes the game does not write
//   2992  the card's seal, stored by every save (EEPROM_File): "CRC1" and
//         the CRC-32 of the slot's other bytes; a slot saved before seals
//         existed has zeros here and is checked by its checksums alone
// A stream's size is (bits + 7) / 8 + 4 rounded down to an even number.
//
// GameSave derives from the engine's save block (GameInfoSave): the base owns
// the file buffer (the image of the current slot while it is loaded or
// saved) and the BABY block's bit stream; the FOTO block's stream is this
// object's. The game opens a block's stream, fills or reads it, and ends it
// before it returns; PreSave stamps the trailer and copies the stream behind
// its marker into the buffer, PostLoad takes it out again (verified on a
// copy first: a refused block leaves the stream as it was). A block that
// lacks its marker or fails its checksum is not taken: the slot is marked
// damaged (SaveManager::MarkCurrentFileDamaged) and the stream ends. Each
// stream is laid out once for its table and kept; opening it again clears
// its bytes.
//
// Headers: one per slot in memory (name, save date, empty, read and damaged
// flags). ReadHeader fills the current slot's from the BABY block: a slot
// without data is empty; a slot whose data is there but does not read back
// shows as damaged (not empty), so that no menu takes it for a free slot.
//
// Failures are logged with the slot's file name and the reason, and answered
// with false or null; nothing here writes the card. GUI thread only.
#include "engine/core/FastString.h"
#include "engine/core/RDate.h"
#include "engine/core/Types.h"
#include "engine/scene/GameInfoSave.h"

class GameSave : public GameInfoSave {
 public:
  enum : s32 { kSlots = 3, kSlotBytes = 3000 };
  enum : u32 {
    kBabyMarker = 0x59424142u,   // "BABY"
    kPhotoMarker = 0x4F544F46u,  // "FOTO"
    kBabyOffset = 0,
    kPhotoOffset = 208,
    kBabyStreamBytes = 194,
    kPhotoStreamBytes = 2668,
    kSealOffset = 2992,
    // The signature picture behind the BABY stream: width, height and bits
    // per pixel are 0 in this game, so its place is empty.
    kSignatureBytes = 0
  };

  struct SlotHeader {
    FastString<11> name;
    RDate date;      // year - 2000, month, day, hour, minute (second 0)
    u8 empty = 1;    // no name: a free slot
    u8 read = 0;     // read from the card since Setup
    u8 damaged = 0;  // its data is there but does not read back
  };

  GameSave();
  ~GameSave() override;

  // The declared files (ended by an empty name).
  static const SaveFileRef* Files();

  // Slot 0..2 becomes current (the card's file too); -1 keeps the slot and
  // makes its file current again. Other values are logged and ignored.
  void SetCurrentSlot(s32 slot);
  s32 GetCurrentSlot() const { return slot_; }

  // Makes the current slot's file current and starts the stream on the
  // BABY (347 fields) or FOTO (3575 fields) table; the stream, or null when
  // it cannot be made.
  BitStream* OpenDataStream();
  BitStream* OpenPhotoStream();
  void EndStream();
  bool IsStreamOpen() const { return open_ != 0; }
  BitStream& GetPhotoStream() { return photoStream_; }

  // Writes the stream with its trailer at offset + 4 and the marker at
  // offset of the file buffer; false (nothing written) when it does not fit.
  bool PreSave(u32 marker, u32 offset);
  // The stream read from offset + 4 when the marker is there (and, with
  // verify, the trailer matches); otherwise the slot is marked damaged, the
  // stream ended and null returned.
  BitStream* PostLoad(u32 marker, u32 offset, bool verify);

  // The current header's name into fields 0-9 (a character outside the
  // alphabet ends it there, logged), the date now into 10-14, then the BABY
  // block. The game data must be in the stream already. False when the
  // block cannot be written.
  bool WriteHeader();
  // The FOTO block.
  bool WritePhotos();
  // Resets the current slot's header (empty, dated now, read) and, when its
  // file is present, takes name and date from the BABY block (fields that
  // do not read keep the reset value). A slot marked damaged shows as not
  // empty and damaged.
  void ReadHeader(bool present);
  BitStream* LoadData(bool verify);
  BitStream* LoadPhotos(bool verify);
  bool AllHeadersRead() const;

  // Slot 0..2; other values give slot 0's.
  SlotHeader& Header(s32 slot) { return headers_[ClampSlot(slot)]; }
  const SlotHeader& GetHeader(s32 slot) const { return headers_[ClampSlot(slot)]; }
  SlotHeader& CurrentHeader() { return headers_[slot_]; }
  void ResetHeaders();
  // Whether the current slot's file is marked damaged.
  bool IsCurrentFileDamaged() const;
  static bool IsSlot(s32 slot) { return slot >= 0 && slot < kSlots; }

 private:
  enum : u8 { kNoStream, kDataStream, kPhotoStream };
  static s32 ClampSlot(s32 slot) { return IsSlot(slot) ? slot : 0; }
  const char* SlotFileName() const;
  BitStream* Open(BitStream& s, const BitStreamField* table, u32 count, u8 which);
  // Bytes of the current file a block may use (0 without file or buffer).
  u32 FileLimit() const;
  bool PhotoPreSave(u32 offset);
  BitStream* PhotoPostLoad(u32 offset, bool verify);

  BitStream photoStream_;
  SlotHeader headers_[kSlots];
  s32 slot_ = 0;
  u8 open_ = kNoStream;
};
