#pragma once
// The save flow of the game: the save card's three baby slots ("baby1.bin",
// "baby2.bin", "baby3.bin", 3000 bytes each) driven as a state machine that
// talks to the player through message boxes, with three callbacks of the
// game object: the slot-header reader, the post-load and the pre-save
// callback.
//
// Setup declares the three files to the save base, which makes its buffer
// and names the card's regions (the card file itself is the one the host
// named with EEPROM_File::SetFileName), empties the slot headers and puts
// the flow at rest (mode IDLE, nothing started, saving enabled). A failed
// declaration is logged and leaves the flow without a buffer: every later
// operation then fails with the manager's own error. GUI thread only.
#include "engine/core/FastString.h"
#include "engine/core/RDate.h"
#include "engine/core/Types.h"
#include "engine/scene/GameInfoSave.h"

class GameSaveUI : public GameInfoSave {
 public:
  enum Mode : u8 { IDLE, STARTUP, SAVING, LOADING, DELETING, CHECKING, CRITIC, SHUTDOWN };
  enum : s32 { kSlots = 3, kSlotBytes = 3000 };

  // Reads the header of the current slot (file present or not).
  typedef void (*HeaderReader)(bool present);
  // Fill the streams before a save, take the data after a load; true on success.
  typedef bool (*StreamCallback)();

  struct SlotHeader {
    FastString<11> name;
    RDate date;
    bool present = false;
  };

  GameSaveUI();

  bool Setup(HeaderReader header, StreamCallback postLoad, StreamCallback preSave);

  Mode GetMode() const { return mode_; }
  Mode GetLastMode() const { return lastMode_; }
  bool IsSaveEnabled() const { return saveEnabled_ != 0; }
  const SlotHeader& GetSlotHeader(s32 slot) const { return headers_[slot < 0 || slot >= kSlots ? 0 : slot]; }
  HeaderReader GetHeaderReader() const { return header_; }
  StreamCallback GetPostLoad() const { return postLoad_; }
  StreamCallback GetPreSave() const { return preSave_; }

  // The declared files (ended by an empty name).
  static const SaveFileRef* Files();

 private:
  HeaderReader header_ = nullptr;
  StreamCallback postLoad_ = nullptr;
  StreamCallback preSave_ = nullptr;
  SlotHeader headers_[kSlots];
  Mode mode_ = IDLE;
  Mode lastMode_ = IDLE;
  u8 step_ = 0;
  u8 started_ = 0;
  u8 slotCounter_ = 0;
  u8 keepMessage_ = 0;
  u8 quick_ = 0;
  u8 saveEnabled_ = 1;
};
