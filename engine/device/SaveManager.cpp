/*
 * Keeps a fixed list of save files laid out back to back as regions of one storage area, with one
 * caller-supplied buffer that holds the current file's bytes. SetFileRefs lays out the regions
 * and, except on Wii, runs the start-up checks; on Wii, LoadBanner runs them after SetBuffer.
 * Callers queue one operation with a Start method, and Process then runs it and ends it. Each
 * file's flags record what the last read or write found. SetError turns results into the error
 * class that callers read back.
 */
#include "engine/device/SaveManager.h"

#include <cstring>
#include <string>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"

namespace {

// These extra bytes are added after the last region when the storage is sized.
constexpr u32 kMarkerBytes = 4;
constexpr u32 kCheckBytes = 32;  // read by a check
constexpr u32 kDataBytes = 8;    // a file "has data" when these are not all zero
constexpr u64 kLargestCard = 0x7FFFFFFF;

struct AsyncState {
  // This sentinel means no result has been stored yet; IsAsyncResultOk asserts and reports failure
  // when it still holds it.
  u32 result = 0xFFFF0000u;
};

AsyncState& Async() {
  static AsyncState s;
  return s;
}

u32 RegionSize(u32 declared) {
  // On Wii the size rounds up to a multiple of 32, so 10 becomes 32. Elsewhere it is (declared +
  // 4) rounded down to a multiple of 4, so 10 becomes 12 and 12 becomes 16.
  if (GetPlatform() == PLATFORM_WII) return (u32)(((u64)declared + 31) & ~(u64)31);
  return (u32)(((u64)declared + 4) & ~(u64)3);
}

bool AllZero(const u8* p, u32 n) {
  // An empty range counts as all zero.
  for (u32 i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

}  // namespace

bool IsAsyncResultOk() {
  if (Async().result == 0xFFFF0000u) {
    R_ASSERT_MSG(false, "IsAsyncResultOk timed out");
    return false;
  }
  return Async().result == 0;
}

void SetAsyncResult(u32 result) { Async().result = result; }

// ---------------------------------------------------------------------------
// Set-up

SaveManager::SaveManager() { Reset(); }
SaveManager::~SaveManager() = default;

void SaveManager::Reset() {
  // Abandon runs first so anything left open is dropped. With no files, SelectFile below leaves no
  // current entry and names it "Slot 0".
  Abandon();
  m_maxFiles = m_files.empty() ? 1 : (u8)m_files.size();
  m_buffer = nullptr;
  m_bufferSize = 0;
  m_operation = OP_NONE;
  m_errorClass = 0;
  m_errorCode = 0;
  m_bannerBlocks = 0;
  m_copyDestination = 0;
  m_initialised = false;
  m_noFilesAllocated = false;
  m_allocationInconsistent = false;
  m_tolerateMissing = false;
  SelectFile(NO_FILE);
}

u32 SaveManager::LargestRegion() const {
  u32 largest = 0;
  for (const SavefileProperty& f : m_files) largest = f.size > largest ? f.size : largest;
  return largest;
}

bool SaveManager::SetBuffer(void* buffer, u32 size) {
  // The old buffer is dropped before the checks, so a refused call leaves no buffer. The size is
  // compared with the rounded region sizes, so a file declared as 10 bytes needs 12 off Wii.
  m_buffer = nullptr;
  m_bufferSize = 0;
  R_GUARD_V_MSG(buffer != nullptr, false, "SaveManager::SetBuffer() null buffer");
  const u32 largest = LargestRegion();
  if (size < largest) {
    LogError(LOG_SAVE, "ERROR: SaveManager::SetBuffer - buffer of %u bytes refused: the largest file needs %u", size,
             largest);
    return false;
  }
  m_buffer = static_cast<u8*>(buffer);
  m_bufferSize = size;
  return true;
}

void SaveManager::SetFileRefs(const SaveFileRef* fileReferences, u8 maxFiles) {
  R_GUARD_MSG(fileReferences != nullptr, "SaveManager::SetFileRefs() i_FileReferences == NULL ?!?");
  R_GUARD_MSG(maxFiles != 0, "SaveManager::SetFileRefs() i_MaxFiles == 0 ?!?");
  Abandon();
  m_files.clear();
  m_files.reserve(maxFiles);
  u64 total = 0;
  // Reading stops at the first entry whose name is null or empty, or at 255 files. maxFiles only
  // sizes the reserve and the assertion below.
  for (const SaveFileRef* ref = fileReferences; ref->name && ref->name[0] && m_files.size() < 255; ++ref) {
    SavefileProperty p;
    p.name = ref->name;
    p.size = RegionSize(ref->size);
    // Offsets are the running sum of rounded sizes, so the regions sit back to back.
    p.offset = (u32)total;
    // Sizes are counted in 16384-byte blocks and groups of eight blocks, rounding up: 40000 bytes
    // gives 3 blocks and 1 cluster.
    p.blocks = (u16)((p.size + 16383ull) >> 14);
    p.clusters = (u8)((p.blocks + 7u) >> 3);
    // A seal must leave 8 bytes inside the declared size: a 64-byte file accepts sealAt up to 56.
    // Otherwise it is logged and sealAt is not copied.
    if (ref->sealAt != 0 && (ref->size < 8 || ref->sealAt > ref->size - 8)) {
      LogError(LOG_SAVE, "ERROR: SaveManager::SetFileRefs - file '%s': a seal at %u leaves its %u bytes: no seal",
               ref->name, ref->sealAt, ref->size);
    } else {
      p.sealAt = ref->sealAt;
    }
    total += p.size;
    // A single file of size 0 or one that overruns the largest card throws away the whole list.
    // With an empty list, the storage Init below is then skipped.
    if (p.size == 0 || total + kMarkerBytes > kLargestCard) {
      LogError(LOG_SAVE, "ERROR: SaveManager::SetFileRefs - file '%s' of %u bytes does not fit a save card", ref->name,
               ref->size);
      m_files.clear();
      total = 0;
      break;
    }
    m_files.push_back(p);
  }
  R_ASSERT_MSG(m_files.size() == maxFiles,
               "SaveManager::SetFileRefs() i_MaxFiles != num of file references in i_FileReferences: Please check!!!");
  // The file count now follows the accepted entries, not the argument.
  m_maxFiles = (u8)m_files.size();
  // A buffer set before this call is checked again against the new layout.
  if (m_buffer && m_bufferSize < LargestRegion()) {
    LogError(LOG_SAVE, "ERROR: SaveManager::SetFileRefs - the buffer of %u bytes is smaller than the largest file (%u)",
             m_bufferSize, LargestRegion());
    m_buffer = nullptr;
    m_bufferSize = 0;
  }
  std::vector<EEPROM_File::Region> regions;
  for (const SavefileProperty& f : m_files) regions.push_back({f.offset, f.size, f.sealAt});
  EEPROM_File::SetRegions(regions.data(), (u32)regions.size());
  if (GetPlatform() != PLATFORM_DS && !m_files.empty()) EEPROM_File::Init((u32)total + kMarkerBytes);
  if (GetPlatform() != PLATFORM_WII) LastInitChecks();
}

void SaveManager::LoadBannerInfo(const SaveBannerInfo* record) {
  if (record) LoadBanner(record->templateName, record->title, record->comment, record->iconCount);
}

void SaveManager::LoadBanner(const char* templateName, const char* title, const char* comment, u32 iconCount) {
  (void)templateName;
  R_ASSERT_MSG(m_buffer != nullptr, "SaveManager::LoadBanner() must be called AFTER SaveManager::SetBuffer()");
  R_ASSERT_MSG(m_maxFiles != 0, "SaveManager::LoadBanner() must be called AFTER SaveManager::SetMaxFiles()");
  R_ASSERT_MSG(!title || std::strlen(title) < 32, "SaveManager::LoadBanner() i_Title lenght must be < 32 char");
  R_ASSERT_MSG(!comment || std::strlen(comment) < 32, "SaveManager::LoadBanner() i_Comment lenght must be < 32 char");
  if (GetPlatform() != PLATFORM_WII) return;
  // The banner is counted in 16384-byte blocks, rounding up: one icon gives (4608 + 24736 + 16383)
  // >> 14 = 2. Each file's blocks are then added.
  m_bannerBlocks = (u32)(((u64)iconCount * 4608 + 24736 + 16383) >> 14);
  for (const SavefileProperty& f : m_files) m_bannerBlocks += f.blocks;
  LastInitChecks();
}

void SaveManager::LastInitChecks() {
  u32 allocated = 0;
  for (u8 i = 0; i < m_maxFiles; ++i) {
    // A file already flagged as holding data is not reread. Others go through CheckFileAvailable,
    // which replaces their flags.
    SetCurrentFile(i);
    SavefileProperty* f = Current();
    if (!f) continue;
    if (f->flags & SAVEFILE_ALLOCATED) ++allocated;
    if (f->flags & SAVEFILE_DAMAGED) {
      // A damaged region is erased, and its flags are cleared whether or not the lock and erase
      // succeeded.
      if (Lock() && Erase(f->size, f->offset)) {
        m_operation = OP_NONE;
        SetError(CODE_NOT_ALLOCATED);
      }
      Unlock();
      f->flags = 0;
    }
  }
  // No allocated file marks the card empty. Some but not all allocated marks it inconsistent, and
  // all allocated sets neither flag.
  if (allocated == 0) {
    m_noFilesAllocated = true;
  } else if (allocated < m_maxFiles) {
    LogWarning(LOG_SAVE,
               "SaveManager::LastInitChecks - File allocation inconsistency detected! (Maybe an unfinished "
               "allocation/delete operation?!)");
    m_allocationInconsistent = true;
  }
  // The checks leave no file selected and nothing loaded.
  SelectFile(NO_FILE);
  m_initialised = true;
}

// ---------------------------------------------------------------------------
// The current file

SavefileProperty* SaveManager::Current() {
  return m_currentEntry >= 0 && (size_t)m_currentEntry < m_files.size() ? &m_files[(size_t)m_currentEntry] : nullptr;
}

const SavefileProperty* SaveManager::GetCurrentFileProperty() const {
  return m_currentEntry >= 0 && (size_t)m_currentEntry < m_files.size() ? &m_files[(size_t)m_currentEntry] : nullptr;
}

const SavefileProperty* SaveManager::GetFileProperty(u8 i) const { return i < m_files.size() ? &m_files[i] : nullptr; }

// Selects without reading: index NO_FILE makes the first entry current.
void SaveManager::SelectFile(u8 index) {
  m_currentIndex = index;
  m_currentLoaded = false;
  // An index beyond the list falls back to entry 0, and an empty list gives -1. Current() then
  // returns null.
  const u8 entry = index < m_files.size() ? index : 0;
  m_currentEntry = entry < m_files.size() ? entry : -1;
  if (m_currentEntry >= 0) {
    char name[16];
    // The name is cut to 15 characters, only for messages.
    std::snprintf(name, sizeof name, "%s", m_files[entry].name);  // longer names are cut for messages
    m_currentName = name;
  } else {
    m_currentName.Printf("Slot %d", (int)(index == NO_FILE ? 0 : index));
  }
}

void SaveManager::SetCurrentFile(u8 fileNum) {
  R_GUARD_MSG(fileNum < m_maxFiles && fileNum < m_files.size(),
              "SaveManager::SetCurrentFile() File number out of declared range");
  // The buffer already holds this file, so the card is not read again.
  if (fileNum == m_currentIndex && m_currentLoaded) return;  // the buffer holds it
  SelectFile(fileNum);
  // A file flagged as holding data keeps its flags without a fresh read.
  if (Current()->flags & SAVEFILE_HAS_DATA) return;
  CheckFileAvailable();
}

void SaveManager::CheckFileAvailable() {
  SavefileProperty* f = Current();
  if (!f) return;
  // Flags start from zero, so a failed lock or open leaves the file looking unallocated.
  f->flags = 0;
  int code = CODE_FAILED;
  if (!Lock()) {
    LogError(LOG_SAVE, "ERROR: SaveManager::CheckFileAvailable - Lock failed");
  } else if (!Open(MODE_READ, f->offset, f->size, false)) {
    LogError(LOG_SAVE, "ERROR: SaveManager::CheckFileAvailable - Open failed");
  } else {
    // Allocated is set as soon as the open succeeds, even if the read or close fails afterwards.
    f->flags |= SAVEFILE_ALLOCATED;
    u8 head[kCheckBytes] = {};
    const u32 n = f->size < kCheckBytes ? f->size : kCheckBytes;
    if (!Read(head, n)) {
      Abandon();
      LogError(LOG_SAVE, "ERROR: SaveManager::CheckFileAvailable - Read failed");
    } else if (!Close()) {
      LogError(LOG_SAVE, "ERROR: SaveManager::CheckFileAvailable - Close failed");
    } else {
      code = 0;
      // Data is judged from the first 8 bytes only, or fewer for a smaller file: a 4-byte file is
      // judged on all 4.
      if (!AllZero(head, n < kDataBytes ? n : kDataBytes)) f->flags |= SAVEFILE_HAS_DATA;
    }
  }
  // Unlock runs on every path, including when Lock failed.
  Unlock();
  // SetError also ends any queued operation, which StartCopy relies on.
  SetError(code);
}

// ---------------------------------------------------------------------------
// Queueing and results

bool SaveManager::StartCommon(const char* name) {
  if (!m_initialised) {
    LogError(LOG_SAVE, "ERROR: SaveManager::Start%s - NAND system has not been initialised.", name);
    return false;
  }
  if (m_operation != OP_NONE) {
    LogError(LOG_SAVE, "ERROR: SaveManager::Start%s - NAND is in use.", name);
    return false;
  }
  // Starting clears the previous error class and code, so GetLastError afterwards reports only the
  // new operation.
  ClearStatus();
  return true;
}

bool SaveManager::StartCheck() {
  if (!StartCommon("Check")) return false;
  m_operation = OP_CHECK;
  return true;
}

bool SaveManager::StartLoad(bool tolerateMissing) {
  if (!StartCommon("Load")) return false;
  if (m_currentLoaded) {
    LogWarning(LOG_SAVE, "SaveManager::StartLoad - FILE ALREADY LOADED.");
    // Nothing is queued, so the next Process does nothing and the buffer keeps its contents.
    return true;
  }
  m_tolerateMissing = tolerateMissing;
  m_operation = OP_LOAD;
  return true;
}

bool SaveManager::StartSave() {
  if (!StartCommon("Save")) return false;
  m_operation = OP_SAVE;
  return true;
}

bool SaveManager::StartDelete() {
  if (!StartCommon("Delete")) return false;
  m_operation = OP_DELETE;
  return true;
}

bool SaveManager::StartAllocate() {
  if (!StartCommon("Allocate")) return false;
  m_operation = OP_ALLOCATE;
  return true;
}

bool SaveManager::StartCopy(u8 destination, u8 source) {
  if (!StartCommon("Copy")) return false;
  if (source == destination) {
    LogWarning(LOG_SAVE, "SaveManager::StartCopy - Source number == destination number: skip copy.");
    // It returns true with nothing queued.
    return true;
  }
  R_GUARD_V_MSG(destination < m_maxFiles, false, "SaveManager::StartCopy() destination out of declared range");
  SetCurrentFile(source);
  // A refused selection leaves m_currentIndex unchanged, and that is what this comparison detects.
  if (m_currentIndex != source) return false;  // refused selection
  // The selection may have read the card, which ends any queued operation;
  // the copy is queued after it, and only when there is something to copy.
  const SavefileProperty* f = Current();
  if (!f || !(f->flags & SAVEFILE_HAS_DATA)) {
    LogWarning(LOG_SAVE, "SaveManager::StartCopy - Source '%s' holds no data: skip copy.", m_currentName.c_str());
    return true;
  }
  m_copyDestination = destination;
  m_operation = OP_COPY;
  return true;
}

int SaveManager::GetLastError(bool clear) {
  const int c = m_errorClass;
  // Only the class is cleared; m_errorCode keeps its value.
  if (clear) m_errorClass = 0;
  return c;
}

void SaveManager::ClearStatus() {
  m_operation = OP_NONE;
  m_errorClass = 0;
  m_errorCode = 0;
}

void SaveManager::MarkCurrentFileDamaged() {
  SavefileProperty* f = Current();
  if (!f) return;
  f->flags |= SAVEFILE_DAMAGED;
  m_currentLoaded = false;
}

// Codes:  0..3 -> class 0 (stored as 0), true;  4 and above -> class = code;
// -64 -11 -9 -4 -3 -2 -> class 2;  -15 -5 -> class 3, the current file is
// damaged and no longer loaded;  any other negative -> class 1, logged.
bool SaveManager::SetError(int code) {
  m_operation = OP_NONE;
  if (code >= 0 && code <= 3) {
    m_errorClass = 0;
    m_errorCode = 0;
    return true;
  }
  m_errorCode = code;
  if (code >= 4) {
    m_errorClass = code;
    return false;
  }
  switch (code) {
    case -64: case -11: case -9: case -4: case -3: case -2:
      m_errorClass = 2;
      break;
    case -15: case -5:
      m_errorClass = 3;
      if (SavefileProperty* f = Current()) f->flags |= SAVEFILE_DAMAGED;
      m_currentLoaded = false;
      break;
    default:
      m_errorClass = 1;
      LogError(LOG_SAVE, "ERROR: SaveManager::SetError - NAND system error:%d %s", code, "");
      break;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Operations

void SaveManager::Process() {
  if (!m_initialised) return;
  switch (m_operation) {
    case OP_CHECK: ClearStatus(); break;
    case OP_LOAD: ProcessLoad(); break;
    case OP_SAVE: ProcessSave(); break;
    case OP_DELETE: ProcessDelete(); break;
    case OP_ALLOCATE: ProcessAllocate(); break;
    case OP_COPY: ProcessCopy(); break;
    default: break;
  }
  // The operation always ends here, even if the handler left it set.
  m_operation = OP_NONE;
}

bool SaveManager::LoadCurrent() {
  SavefileProperty* f = Current();
  LogInfo(LOG_SAVE, "SaveManager::ProcessLoad - Loading '%s' = %d bytes", m_currentName.c_str(), (int)m_bufferSize);
  int code = CODE_FAILED;
  // The buffer must hold the whole rounded region, not just the declared size.
  if (!f || !m_buffer || m_bufferSize < f->size) {
    LogError(LOG_SAVE, "ERROR: SaveManager::ProcessLoad - no file or no buffer to hold it");
  } else if (!Lock()) {
    LogError(LOG_SAVE, "ERROR: SaveManager::ProcessLoad - Lock failed");
  } else if (!Open(MODE_READ, f->offset, f->size, GetPlatform() != PLATFORM_WII)) {
    LogError(LOG_SAVE, "ERROR: SaveManager::ProcessLoad - Open failed");
  } else {
    // The buffer is zeroed first, so the bytes past the file's size read as zero.
    std::memset(m_buffer, 0, m_bufferSize);
    if (!Read(m_buffer, f->size)) {
      Abandon();
      LogError(LOG_SAVE, "ERROR: SaveManager::ProcessLoad - Read failed");
    } else if (!Close()) {
      LogError(LOG_SAVE, "ERROR: SaveManager::ProcessLoad - Close failed");
    } else {
      f->flags &= (u8)~SAVEFILE_DAMAGED;
      code = 0;
      LogInfo(LOG_SAVE, "SaveManager::ProcessLoad - LOAD COMPLETED SUCCESSFULLY.");
    }
  }
  Unlock();
  const bool ok = SetError(code);
  // Loaded is set from the final result, so any failure above leaves it false.
  m_currentLoaded = ok;
  return ok;
}

void SaveManager::ProcessLoad() {
  SavefileProperty* f = Current();
  if (f && !(f->flags & SAVEFILE_HAS_DATA)) {
    // If the caller tolerates a missing file, one without data loads as success and the buffer is
    // left untouched.
    if (m_tolerateMissing) {
      SetError(0);
      return;
    }
    // An allocated but empty file is reported as success with a warning. An unallocated one is
    // reported as not allocated.
    if (f->flags & SAVEFILE_ALLOCATED) {
      LogWarning(LOG_SAVE,
                 "Warning: SaveManager::ProcessLoad - Save game file not found: load called before file has been "
                 "saved... is this correct?!");
      SetError(0);
    } else {
      LogError(LOG_SAVE, "ERROR: SaveManager::ProcessLoad - Save game file not allocated.");
      SetError(CODE_NOT_ALLOCATED);
    }
    LogError(LOG_SAVE, "ERROR: SaveManager::Process - Load process error.");
    return;
  }
  // When there is no current file, this call fails and records the failure.
  if (!LoadCurrent()) LogError(LOG_SAVE, "ERROR: SaveManager::Process - Load process error.");
}

bool SaveManager::FileSave(const u8* buffer, u32 size) {
  SavefileProperty* f = Current();
  bool ok = false;
  // Writes at most the file's region size. The source must fit in the manager's buffer.
  if (f && buffer && size <= m_bufferSize && Lock()) {
    if (Open(MODE_WRITE, f->offset, f->size, false)) {
      if (Write(buffer, size < f->size ? size : f->size))
        ok = Close();
      else
        Abandon();
    }
  }
  // Unlock is called even when Lock was never tried or failed.
  Unlock();
  // A failure here sets the generic failed code, and the caller sees false.
  if (!ok) return SetError(CODE_FAILED);
  LogInfo(LOG_SAVE, "SaveManager::FileSave - Data successfully saved.");
  ClearStatus();
  return true;
}

void SaveManager::ProcessSave() {
  LogInfo(LOG_SAVE, "SaveManager::ProcessSave - Saving '%s'", m_currentName.c_str());
  SavefileProperty* f = Current();
  if (!f || !FileSave(m_buffer, f->size)) {
    m_currentLoaded = false;
    LogError(LOG_SAVE, "ERROR: SaveManager::ProcessSave - Save data failed!");
    LogError(LOG_SAVE, "ERROR: SaveManager::Process - Save process error.");
    return;
  }
  // The flags say what a check of the card would find now.
  f->flags &= (u8)~SAVEFILE_DAMAGED;
  f->flags |= SAVEFILE_ALLOCATED;
  // Data is judged on the same first 8 bytes that CheckFileAvailable reads.
  if (!AllZero(m_buffer, f->size < kDataBytes ? f->size : kDataBytes)) f->flags |= SAVEFILE_HAS_DATA;
  else f->flags &= (u8)~SAVEFILE_HAS_DATA;
  m_currentLoaded = true;
  LogInfo(LOG_SAVE, "SaveManager::ProcessSave - SAVE COMPLETED SUCCESSFULLY.");
}

bool SaveManager::EraseCurrent() {
  SavefileProperty* f = Current();
  if (!f) return false;
  if (!Lock()) {
    // A lock failure gets its own code, so callers can keep it instead of overwriting it with a
    // generic failure.
    SetError(CODE_LOCK_FAILED);
    return false;
  }
  const bool ok = Erase(f->size, f->offset);
  Unlock();
  if (ok) {
    // Erased means neither allocated nor holding data, and the buffer no longer stands for this
    // file.
    f->flags = 0;
    m_currentLoaded = false;
  }
  return ok;
}

void SaveManager::ProcessDelete() {
  LogInfo(LOG_SAVE, "SaveManager::ProcessDelete - Deleting '%s'", m_currentName.c_str());
  if (!EraseCurrent()) {
    if (m_errorCode != CODE_LOCK_FAILED) SetError(CODE_FAILED);
    LogError(LOG_SAVE, "ERROR: SaveManager::Process - Delete process error.");
    return;
  }
  LogInfo(LOG_SAVE, "SaveManager::ProcessDelete - DELETE COMPLETED SUCCESSFULLY.");
  SetError(0);
}

void SaveManager::ProcessAllocate() {
  // The buffer is zeroed, so the file is written as all zeros and counts as allocated but empty.
  if (m_buffer) std::memset(m_buffer, 0, m_bufferSize);
  LogInfo(LOG_SAVE, "SaveManager::ProcessAllocate - Creating file!");
  SavefileProperty* f = Current();
  m_currentLoaded = false;
  if (!f || !FileSave(m_buffer, f->size)) {
    LogError(LOG_SAVE, "SaveManager::ProcessAllocate - Save failed!");
    LogError(LOG_SAVE, "ERROR: SaveManager::Process - Allocate process error.");
    return;
  }
  // The file is now known to exist and to be clean, so neither empty-card warning applies any
  // more.
  f->flags = (u8)((f->flags | SAVEFILE_ALLOCATED) & ~(SAVEFILE_HAS_DATA | SAVEFILE_DAMAGED));
  m_noFilesAllocated = false;
  m_allocationInconsistent = false;
  LogInfo(LOG_SAVE, "SaveManager::ProcessAllocate - COMPLETED SUCCESSFULLY.");
}

// The source is erased only once the destination holds its data and reads
// back verified, so a failed write never loses the save.
void SaveManager::ProcessCopy() {
  // The source is whatever StartCopy selected. Both indices are checked again here because the
  // selection may have changed since it was queued.
  const u8 source = m_currentIndex;
  const u8 destination = m_copyDestination;
  if (source >= m_files.size() || destination >= m_files.size() || source == destination) {
    SetError(CODE_FAILED);
    LogError(LOG_SAVE, "ERROR: SaveManager::Process - Copy process error.");
    return;
  }
  // The source is read into the buffer first; on failure, LoadCurrent has already set the error.
  if (!LoadCurrent()) {
    LogError(LOG_SAVE, "ERROR: SaveManager::Process - Copy process error.");
    return;
  }
  // Selecting the destination clears the loaded state before its region is written from the
  // buffer.
  SelectFile(destination);
  SavefileProperty& dst = m_files[destination];
  bool written = FileSave(m_buffer, dst.size);
  if (written) {
    // Read it back through a verified open: data and checksum must match.
    written = false;
    if (Lock() && Open(MODE_READ, dst.offset, dst.size, true)) {
      written = std::memcmp(GetBuffer(), m_buffer, dst.size - 1) == 0;
      Abandon();
    }
    Unlock();
  }
  if (!written) {
    // The destination's flags are cleared and then re-derived from a fresh read of the card.
    dst.flags = 0;
    CheckFileAvailable();  // the destination's flags follow the card
    SelectFile(source);
    m_currentLoaded = true;  // the buffer still holds the source, read verified
    SetError(CODE_FAILED);
    LogError(LOG_SAVE, "SaveManager::ProcessCopy - Save data failed!");
    LogError(LOG_SAVE, "ERROR: SaveManager::Process - Copy process error.");
    return;
  }
  // The read-back matched, so the flags are set without reading the card again.
  dst.flags = SAVEFILE_ALLOCATED | SAVEFILE_HAS_DATA;
  SelectFile(source);
  // If the erase fails after a good write, both regions hold the data and the copy still reports
  // an error.
  if (!EraseCurrent()) {
    if (m_errorCode != CODE_LOCK_FAILED) SetError(CODE_FAILED);
    LogError(LOG_SAVE, "ERROR: SaveManager::ProcessCopy - the source '%s' could not be erased", m_currentName.c_str());
    LogError(LOG_SAVE, "ERROR: SaveManager::Process - Copy process error.");
    SelectFile(NO_FILE);
    return;
  }
  // Success leaves no file selected.
  SelectFile(NO_FILE);
  SetError(0);
  LogInfo(LOG_SAVE, "SaveManager::ProcessCopy - COPY COMPLETED SUCCESSFULLY.");
}
