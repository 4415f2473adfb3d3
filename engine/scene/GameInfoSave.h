#pragma once
// GameInfoSave: the game's save-file set on top of the save manager.
//
// It adds to SaveManager one file buffer large enough for the largest
// declared save file and a bit-packed stream (BitStream) that the game
// fills with its fields. Before a save, StreamPreSave stamps the stream's
// trailer and copies the stream into the buffer at an offset; after a load,
// StreamPostLoad takes the stream back out of the buffer, verified when
// asked. Update steps the manager's queued operation once per frame and
// turns a critical error of the save medium into a class the game shows.
//
// The game's save object derives from it: it calls Init once with its file
// list, initialises the stream with its field table (GetStream().Init),
// packs and unpacks its fields, and drives loads and saves through the
// manager's Start calls.
//
// Stream image in a file (the BitStream layout): the packed fields, then a
// three-byte trailer: at size - 3 the XOR of every byte before it with 0xFF
// as the starting value, at size - 2 the stream's field count as a
// little-endian u16. A stream must end before the file's last byte, which
// holds the card's own checksum of the region.
//
// Buffer size: each declared size rounded as the card rounds its regions
// ((size + 4) & ~3, on "wii" (size + 31) & ~31), the largest of them rounded
// up to a multiple of 32. Files of 3000 and 500 bytes give 3008 bytes.
//
// Verification never harms the stream: the loaded bytes are checked as a
// copy and reach the stream only when they pass, so a damaged file leaves
// the game's current data as it was.
//
// Critical errors (GetCriticalError): -1 none; for a critical error class
// (2) by the manager's last system code: -64 gives 0, -3 and -2 give 1, -4
// gives 2. While it is not -1 the manager is not stepped; it is worked out
// again every frame, so it stays until the game clears or retries.
//
// Ownership: the buffer belongs to this object (freed with it or by the
// next Init); the file list stays the caller's, as SaveManager keeps its
// names. GUI thread only.
#include <cstdlib>
#include <memory>

#include "engine/core/BitStream.h"
#include "engine/core/Types.h"
#include "engine/device/SaveManager.h"

class GameInfoSave : public SaveManager {
 public:
  enum : s8 { CRITICAL_NONE = -1 };

  GameInfoSave();
  ~GameInfoSave() override;

  // Declares the files (ended by an entry with an empty name) and makes the
  // buffer. On "wii" the names must be shorter than 12 characters and a
  // banner is required (both asserted). False, with a log line, when the
  // list is empty or too long, or the buffer cannot be had; the manager
  // then has no buffer.
  bool Init(const SaveFileRef* files, const SaveBannerInfo* banner);

  // Stamps the stream's trailer and copies the whole stream into the buffer
  // at offset. False (nothing copied) when the stream would reach the end of
  // the current file, or there is no stream or buffer.
  bool StreamPreSave(u32 offset);
  // Copies the buffer at offset into the stream; with verify the copy must
  // carry a matching checksum and field count first. The stream, or null
  // (the stream unchanged) when it would not fit or the check failed.
  BitStream* StreamPostLoad(u32 offset, bool verify);

  // Per frame: one step of the queued operation while no critical error is
  // set, then ProcessCriticalErrors.
  void Update();
  void ProcessCriticalErrors();

  BitStream& GetStream() { return m_stream; }
  // The file buffer: the image of the current file while it is loaded or
  // saved; the game may keep other data in it beside the stream.
  u8* GetDataBuffer() { return m_dataBuffer.get(); }
  const u8* GetDataBuffer() const { return m_dataBuffer.get(); }
  u32 GetDataBufferSize() const { return m_dataBufferSize; }
  int GetLastResult() const { return m_lastResult; }
  s8 GetCriticalError() const { return m_criticalError; }
  u8 GetDeclaredFileCount() const { return m_fileCount; }

  // Whether file i holds data, and how many do.
  bool FileHasData(u8 i) const;
  u32 CountFilesWithData() const;
  // Queues a copy of file source into file destination (SaveManager).
  bool StartFileCopy(u8 destination, u8 source) { return StartCopy(destination, source); }

 private:
  struct FreeDeleter {
    void operator()(u8* p) const { std::free(p); }
  };

  // Bytes of the current file that a stream may use, all of which lie in
  // the buffer (0 without file or buffer).
  u32 CurrentFileLimit() const;

  BitStream m_stream;
  std::unique_ptr<u8, FreeDeleter> m_dataBuffer;
  u32 m_dataBufferSize = 0;
  int m_lastResult = 0;
  s8 m_criticalError = CRITICAL_NONE;
  u8 m_fileCount = 0;
};
