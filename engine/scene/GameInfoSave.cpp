/*
 * Sizes and owns the memory buffer that save files are staged in, and copies BitStream bytes
 * between that buffer and the stream. Init walks the caller's file list, sizes one buffer for the
 * largest file under the platform's rounding and hands both the list and the buffer to the base
 * manager. StreamPreSave copies the stream into the buffer at an offset; StreamPostLoad copies
 * buffer bytes back into the stream, after an optional trailer check. Update runs the base
 * manager's Process only while no critical error is set, then maps the last system error to a
 * critical error code.
 */
#include "engine/scene/GameInfoSave.h"

#include <cstring>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"

namespace {

// The largest buffer we make: the card itself cannot be larger.
constexpr u64 kLargestBuffer = 0x7FFFFFFF;
constexpr u32 kMaxFiles = 255;

u64 RoundedFileSize(u32 declared, bool wii) {
  // On Wii sizes round up to a multiple of 32; elsewhere 4 is added before masking to a multiple
  // of 4, so even an aligned size grows. For 100, Wii gives 128 and other platforms give 104.
  return wii ? (((u64)declared + 31) & ~(u64)31) : (((u64)declared + 4) & ~(u64)3);
}

// The BitStream trailer check made on a copy of the bytes: the XOR byte at
// size - 3 over everything before it (seed 0xFF) and the field count at
// size - 2.
bool TrailerMatches(const u8* bytes, u32 size, u16 fieldCount) {
  // The loop stops before the three trailer bytes: for size 10 it XORs bytes 0 to 6 into the seed,
  // compares the result with byte 7 and reads the field count little-endian from bytes 8 and 9.
  if (size < 3) return false;
  u8 sum = 0xFF;
  for (u32 i = 0; i + 3 < size; ++i) sum ^= bytes[i];
  const u16 stored = (u16)(bytes[size - 2] | (bytes[size - 1] << 8));
  return bytes[size - 3] == sum && stored == fieldCount;
}

}  // namespace

GameInfoSave::GameInfoSave() { Reset(); }

// The buffer goes with its member; the manager's own state with the base.
GameInfoSave::~GameInfoSave() = default;

bool GameInfoSave::Init(const SaveFileRef* files, const SaveBannerInfo* banner) {
  const bool wii = GetPlatform() == PLATFORM_WII;
  m_fileCount = 0;
  R_GUARD_V_MSG(files != nullptr, false, "GameInfoSave::Init() no file list");
  u64 largest = 0;
  u32 count = 0;
  // The list ends at the first entry whose name is null or empty; counting stops at 256, so the
  // check below reports too many files.
  for (const SaveFileRef* cur = files; cur->name && cur->name[0]; ++cur) {
    if (wii)
      R_ASSERT_MSG(((s32)std::strlen(cur->name) < 12),
                   "GameInfoSave::Init() Savegame filename too long: MAX 12 chars. extension included are allowed!");
    const u64 rounded = RoundedFileSize(cur->size, wii);
    if (rounded > largest) largest = rounded;
    if (++count > kMaxFiles) break;
  }
  if (count == 0 || count > kMaxFiles) {
    LogError(LOG_GAME, "ERROR: GameInfoSave::Init - %d save files declared: 1 to %d are allowed", (int)count,
             (int)kMaxFiles);
    return false;
  }
  // The largest rounded size is rounded again to 32 bytes: a largest file of 104 gives 128.
  const u64 bufferSize = (largest + 31) & ~(u64)31;
  if (bufferSize > kLargestBuffer) {
    LogError(LOG_GAME, "ERROR: GameInfoSave::Init - the largest save file needs %u bytes, more than a save card holds",
             (u32)(largest > 0xFFFFFFFFu ? 0xFFFFFFFFu : largest));
    return false;
  }
  // The new buffer is made before the old one goes, so the manager never
  // holds a freed buffer.
  std::unique_ptr<u8, FreeDeleter> buffer(static_cast<u8*>(std::calloc((size_t)bufferSize, 1)));
  R_GUARD_V_MSG(buffer != nullptr, false, "GameInfoSave::Init() Cannot allocate memory for savegame file buffer");
  if (wii) R_ASSERT_MSG(banner, "GameInfoSave::Init() i_BannerInfo MUST be declared for Wii projects");

  // The manager lets go of any earlier buffer first, so that neither the
  // old file list judges the new buffer nor the new list the old one.
  Reset();
  m_fileCount = (u8)count;
  SetFileRefs(files, m_fileCount);
  const bool taken = SetBuffer(buffer.get(), (u32)bufferSize);
  m_dataBuffer = std::move(buffer);
  m_dataBufferSize = (u32)bufferSize;
  if (banner) LoadBannerInfo(banner);
  return taken;
}

u32 GameInfoSave::CurrentFileLimit() const {
  const SavefileProperty* file = GetCurrentFileProperty();
  if (!file || !m_dataBuffer) return 0;
  // The limit is the smaller of the current file's declared size and the buffer size. It is 0 with
  // no current file or buffer, which makes every stream copy fail.
  return file->size < m_dataBufferSize ? file->size : m_dataBufferSize;
}

bool GameInfoSave::StreamPreSave(u32 offset) {
  const u32 limit = CurrentFileLimit();
  // The test is >=, so the stream must end strictly before the limit: with limit 128 and offset
  // 100, a 28-byte stream is refused and a 27-byte one accepted.
  if ((u64)m_stream.Size() + offset >= limit) {
    LogError(LOG_GAME, "ERROR: GameInfoSave::StreamPreSave - Stream will save out of file buffer size");
    return false;
  }
  if (!m_stream.Data() || m_stream.Size() == 0) {
    LogError(LOG_GAME, "ERROR: GameInfoSave::StreamPreSave - the stream holds no data");
    return false;
  }
  m_stream.WriteChecksum();
  std::memcpy(m_dataBuffer.get() + offset, m_stream.Data(), m_stream.Size());
  return true;
}

BitStream* GameInfoSave::StreamPostLoad(u32 offset, bool verify) {
  const u32 limit = CurrentFileLimit();
  const u64 end = (u64)m_stream.Size() + offset;
  if (end >= limit) {
    LogError(LOG_GAME, "ERROR: GameInfoSave::StreamPostLoad - Stream will save out of file buffer size (%u >= %u)",
             (u32)(end > 0xFFFFFFFFu ? 0xFFFFFFFFu : end), limit);
    return nullptr;
  }
  if (!m_stream.Data() || m_stream.Size() == 0) {
    LogError(LOG_GAME, "ERROR: GameInfoSave::StreamPostLoad - the stream holds no data");
    return nullptr;
  }
  const u8* loaded = m_dataBuffer.get() + offset;
  // The trailer is checked on the buffer bytes in place, before they overwrite the stream, so a
  // failed check leaves the stream unchanged.
  if (verify) {
    if (!TrailerMatches(loaded, m_stream.Size(), m_stream.FieldCount())) {
      LogInfo(LOG_GAME, "GameInfoSave::StreamPostLoad - Verify checksum KO!");
      return nullptr;
    }
    LogInfo(LOG_GAME, "GameInfoSave::StreamPostLoad - Checksum OK!");
  }
  std::memcpy(m_stream.Data(), loaded, m_stream.Size());
  return &m_stream;
}

void GameInfoSave::Update() {
  // Process is skipped while a critical error is set, but the error mapping still runs on every
  // update and clears the error once the last error is no longer 2.
  if (m_criticalError == CRITICAL_NONE) Process();
  ProcessCriticalErrors();
}

void GameInfoSave::ProcessCriticalErrors() {
  m_lastResult = GetLastError(false);
  m_criticalError = CRITICAL_NONE;
  if (m_lastResult != 2) return;
  // Any other system error hits the assert and leaves the critical error at CRITICAL_NONE.
  switch (GetLastSysError()) {
    case -64: m_criticalError = 0; break;
    case -3:
    case -2: m_criticalError = 1; break;
    case -4: m_criticalError = 2; break;
    default: R_ASSERT_MSG(false, "WARNING: unknown GetLastSysError"); break;
  }
}

bool GameInfoSave::FileHasData(u8 i) const {
  const SavefileProperty* file = GetFileProperty(i);
  return file && (file->flags & SAVEFILE_HAS_DATA);
}

u32 GameInfoSave::CountFilesWithData() const {
  u32 n = 0;
  for (u32 i = 0; i < GetFileCount(); ++i) n += FileHasData((u8)i) ? 1 : 0;
  return n;
}
