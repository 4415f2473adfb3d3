/*
 * Moves a slot's BABY and FOTO blocks between their bit streams and the base's file buffer, and
 * builds the slot headers on top of that. A block is written as a four-byte little-endian marker
 * followed by its stream, which carries its own trailer. The order of calls is: make the slot's
 * file current, open the stream (which lays it out or clears it), fill it or read it through
 * PreSave or PostLoad, then end it. Any refused load marks the file damaged, and ReadHeader turns
 * that mark into a damaged, non-empty header.
 */
#include "game/model/GameSave.h"

#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "game/model/SaveFields.h"

namespace {

// Stores the least significant byte first, which gives the little-endian marker layout that GetU32
// reads back.
void PutU32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
  p[2] = static_cast<u8>(v >> 16);
  p[3] = static_cast<u8>(v >> 24);
}

u32 GetU32(const u8* p) {
  return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
         (static_cast<u32>(p[3]) << 24);
}

// Any marker other than the photo marker is named "BABY" in logs.
const char* MarkerName(u32 marker) { return marker == GameSave::kPhotoMarker ? "FOTO" : "BABY"; }

}  // namespace

const SaveFileRef* GameSave::Files() {
  // The list ends with an empty name of size 0. Each of the three slot files has the same size and
  // seal offset.
  static const SaveFileRef files[] = {
      {"baby1.bin", kSlotBytes, kSealOffset},
      {"baby2.bin", kSlotBytes, kSealOffset},
      {"baby3.bin", kSlotBytes, kSealOffset},
      {"", 0}};
  return files;
}

GameSave::GameSave() {
  // The photo table (the 55-field record 65 times) is made once here, so
  // that the first photo stream does not pay for it.
  PhotoFieldTable();
}

GameSave::~GameSave() {
  EndStream();
  photoStream_.Destroy();
}

// slot_ only changes through SetCurrentSlot, which accepts only 0..2, so it always indexes one of
// the three named entries.
const char* GameSave::SlotFileName() const { return Files()[slot_].name; }

void GameSave::ResetHeaders() {
  for (SlotHeader& h : headers_) h = SlotHeader();
}

void GameSave::SetCurrentSlot(s32 slot) {
  if (slot != -1) {
    if (!IsSlot(slot)) {
      LogError(LOG_GAME, "GameSave::SetCurrentSlot: slot %d does not exist (0..%d): the slot stays %d", slot,
               kSlots - 1, slot_);
      return;
    }
    slot_ = slot;
  }
  // The card's file is switched only when the base has declared that many files and has a property
  // for this one; otherwise the current file stays as it was.
  if (slot_ < GetFileCount() && GetFileProperty(static_cast<u8>(slot_))) SetCurrentFile(static_cast<u8>(slot_));
}

bool GameSave::IsCurrentFileDamaged() const {
  const SavefileProperty* f = GetCurrentFileProperty();
  // This answers false whenever the base's current file is a different slot's, even if this slot's
  // file carries the damaged flag.
  return f && GetCurrentFileIndex() == slot_ && (f->flags & SAVEFILE_DAMAGED) != 0;
}

BitStream* GameSave::Open(BitStream& s, const BitStreamField* table, u32 count, u8 which) {
  // open_ is cleared first, so a stream that cannot be made is never left marked open.
  open_ = kNoStream;
  // A stream already laid out with the same field count is reused and only zeroed; any other
  // layout is destroyed and rebuilt from the table.
  if (s.Data() && s.FieldCount() == count) {
    std::memset(s.Data(), 0, s.Size());
  } else {
    if (s.Data() || s.FieldCount()) s.Destroy();
    s.Init(table, static_cast<u16>(count));
    if (!s.Data()) {
      LogError(LOG_GAME, "GameSave: no stream for '%s' (out of memory)", SlotFileName());
      return nullptr;
    }
  }
  open_ = which;
  return &s;
}

BitStream* GameSave::OpenDataStream() {
  SetCurrentSlot(-1);
  return Open(GetStream(), BabyFieldTable(), kBabyFieldCount, kDataStream);
}

BitStream* GameSave::OpenPhotoStream() {
  const BitStreamField* table = PhotoFieldTable();
  if (!table) return nullptr;
  return Open(photoStream_, table, kPhotoFieldCount, kPhotoStream);
}

// The streams stay laid out for their tables; only the open mark goes.
void GameSave::EndStream() { open_ = kNoStream; }

u32 GameSave::FileLimit() const {
  const SavefileProperty* file = GetCurrentFileProperty();
  if (!file || !GetDataBuffer()) return 0;
  // For example, a file size of 3000 with a larger buffer gives 3000.
  return file->size < GetDataBufferSize() ? file->size : GetDataBufferSize();
}

bool GameSave::PhotoPreSave(u32 offset) {
  BitStream& s = photoStream_;
  // The sum is taken in u64 so a large offset cannot wrap around. The block must end strictly
  // before the limit: FOTO at offset 212 plus 2668 bytes ends at 2880, which is below 3000.
  if (!s.Data() || static_cast<u64>(s.Size()) + offset >= FileLimit()) return false;
  // Copies the stream's Size() bytes as returned by WriteChecksum, trailer included.
  std::memcpy(GetDataBuffer() + offset, s.WriteChecksum(), s.Size());
  return true;
}

BitStream* GameSave::PhotoPostLoad(u32 offset, bool verify) {
  BitStream& s = photoStream_;
  if (!s.Data() || static_cast<u64>(s.Size()) + offset >= FileLimit()) return nullptr;
  const u8* loaded = GetDataBuffer() + offset;
  // With verify, the check runs on the buffer's bytes before anything is copied, so a refused
  // block leaves the stream's contents unchanged.
  if (verify) {
    // The trailer of the bytes as they lie in the buffer.
    const u32 n = s.Size();
    u8 sum = 0xFF;
    // The XOR starts at 0xFF and covers every byte except the three trailer bytes.
    for (u32 i = 0; i + 3 < n; ++i) sum ^= loaded[i];
    // The field count is little-endian in the last two bytes. For FOTO's 3575 fields these are
    // 0xF7 then 0x0D.
    const u16 fields = static_cast<u16>(loaded[n - 2] | (loaded[n - 1] << 8));
    if (loaded[n - 3] != sum || fields != s.FieldCount()) return nullptr;
  }
  std::memcpy(s.Data(), loaded, s.Size());
  return &s;
}

bool GameSave::PreSave(u32 marker, u32 offset) {
  u8* buffer = GetDataBuffer();
  // Four bytes are needed here for the marker itself; the stream's own fit is checked by the
  // callee.
  if (!buffer || static_cast<u64>(offset) + 4 > GetDataBufferSize()) {
    LogError(LOG_GAME, "GameSave::PreSave: no room for the \"%s\" block of '%s'", MarkerName(marker), SlotFileName());
    return false;
  }
  // The stream goes at offset + 4. The marker is stamped only after the stream was written, so a
  // refused write leaves no marker for this call.
  const bool written = marker == kPhotoMarker ? PhotoPreSave(offset + 4) : StreamPreSave(offset + 4);
  if (!written) {
    LogError(LOG_GAME, "GameSave::PreSave: the \"%s\" block of '%s' is not written", MarkerName(marker),
             SlotFileName());
    return false;
  }
  PutU32(buffer + offset, marker);
  // The signature picture would follow the BABY stream; it has no bytes here.
  return true;
}

BitStream* GameSave::PostLoad(u32 marker, u32 offset, bool verify) {
  const u8* buffer = GetDataBuffer();
  const char* reason = nullptr;
  BitStream* stream = nullptr;
  // The reasons are tested in order, and the first one that fails is the one logged.
  if (!buffer || static_cast<u64>(offset) + 4 > GetDataBufferSize()) {
    reason = "there is no file buffer";
  } else if (GetU32(buffer + offset) != marker) {
    reason = "its marker is missing";
  } else if (!(stream = marker == kPhotoMarker ? PhotoPostLoad(offset + 4, verify)
                                              : StreamPostLoad(offset + 4, verify))) {
    reason = "its stream does not read back (size or checksum)";
  }
  if (stream) return stream;
  LogError(LOG_GAME, "GameSave::PostLoad: the \"%s\" block of '%s' is refused: %s; the slot is marked damaged",
           MarkerName(marker), SlotFileName(), reason);
  // Every refusal, including a missing buffer, marks the current file damaged and ends the stream.
  MarkCurrentFileDamaged();
  EndStream();
  return nullptr;
}

bool GameSave::WriteHeader() {
  BitStream& s = GetStream();
  SlotHeader& h = CurrentHeader();
  // At most 10 characters of the name go into the stream.
  SetName(s, kFieldName, h.name.c_str(), 10);
  h.empty = h.name.IsEmpty() ? 1 : 0;
  // The seconds are zeroed because only year through minute are stored in the stream, so the
  // header matches what a later read gives back.
  h.date.SetNow();
  h.date.second = 0;
  s.Set(kFieldSaveDate + 0, h.date.year);
  s.Set(kFieldSaveDate + 1, h.date.month);
  s.Set(kFieldSaveDate + 2, h.date.day);
  s.Set(kFieldSaveDate + 3, h.date.hour);
  s.Set(kFieldSaveDate + 4, h.date.minute);
  return PreSave(kBabyMarker, kBabyOffset);
}

bool GameSave::WritePhotos() { return PreSave(kPhotoMarker, kPhotoOffset); }

void GameSave::ReadHeader(bool present) {
  SlotHeader& h = CurrentHeader();
  // The header is reset before any read, so a missing or refused block leaves it empty, dated now
  // and marked read.
  h = SlotHeader();
  h.date.SetNow();
  h.date.second = 0;
  h.empty = 1;
  h.damaged = 0;
  h.read = 1;
  if (present) {
    if (BitStream* s = OpenDataStream()) {
      // The trailer is verified only on the Wii platform; elsewhere the block is taken as it lies.
      if (PostLoad(kBabyMarker, kBabyOffset, GetPlatform() == PLATFORM_WII)) {
        // Room for ten characters plus a terminator.
        char name[11];
        GetName(*s, kFieldName, name, 10);
        h.name = name;
        h.empty = h.name.IsEmpty() ? 1 : 0;
        s32 v;
        // Each date field that does not read back keeps the "now" value set above.
        if (ReadField(*s, kFieldSaveDate + 0, v)) h.date.year = static_cast<u8>(v);
        if (ReadField(*s, kFieldSaveDate + 1, v)) h.date.month = static_cast<u8>(v);
        if (ReadField(*s, kFieldSaveDate + 2, v)) h.date.day = static_cast<u8>(v);
        if (ReadField(*s, kFieldSaveDate + 3, v)) h.date.hour = static_cast<u8>(v);
        if (ReadField(*s, kFieldSaveDate + 4, v)) h.date.minute = static_cast<u8>(v);
      }
      // The stream is ended whether or not PostLoad succeeded; a refusal has already ended it as
      // well.
      EndStream();
    }
  }
  // This is tested after the load, so a refusal by PostLoad just now, or a damaged mark set
  // earlier, both show the slot as damaged and not free.
  if (IsCurrentFileDamaged()) {
    h.empty = 0;
    h.damaged = 1;
  }
}

BitStream* GameSave::LoadData(bool verify) {
  if (!OpenDataStream()) return nullptr;
  return PostLoad(kBabyMarker, kBabyOffset, verify);
}

BitStream* GameSave::LoadPhotos(bool verify) {
  // OpenPhotoStream does not refresh the current file the way OpenDataStream does, so the slot's
  // file is made current here.
  SetCurrentSlot(-1);
  if (!OpenPhotoStream()) return nullptr;
  return PostLoad(kPhotoMarker, kPhotoOffset, verify);
}

bool GameSave::AllHeadersRead() const {
  for (const SlotHeader& h : headers_)
    if (!h.read) return false;
  return true;
}
