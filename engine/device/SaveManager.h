#pragma once
// SaveManager: a console-style save interface over the save card
// (EEPROM_File): a declared list of named save files of fixed size, one
// current file, one data buffer (the caller's), and operations (check, load,
// save, delete, allocate, copy) queued by a Start call and carried out whole
// by the next Process, with an error class and an error code to read after.
// Its messages speak of the console's flash memory ("NAND").
//
// Regions: each declared size + 4 rounded down to a multiple of 4 (on "wii"
// rounded up to a multiple of 32), back to back in declaration order; the
// card is their sum + 4 bytes of marker. The game's three files of 3000
// bytes make regions of 3004 at 0, 3004, 6008 and a card of 9016 bytes.
//
// Per file flags: 1 allocated (its region reads), 2 has data (its first 8
// bytes are not all zero), 4 damaged (a platform code, or the game finding
// that the data it loaded is not its own: MarkCurrentFileDamaged). A good
// load or save clears it.
//
// What keeps saves safe here:
// - "Current file loaded" holds only after a good load or save of that file
//   while it stays current, so StartLoad skips a load only when the buffer
//   really holds the file.
// - Copy writes the destination and reads it back verified before the
//   source is erased: a failed write loses nothing.
// - SetBuffer refuses a buffer smaller than the largest region, and
//   SetFileRefs drops a buffer that became too small; an operation without
//   a buffer fails (code -128).
// - An operation on a missing card or a card file that went bad fails with
//   code -128; nothing is written over a damaged card (EEPROM_File).
//
// Error classes (GetLastError): 0 none, 1 system error, 2 critical, 3
// corrupt; codes below 0 come from SetError's table (the manager itself
// makes -128, -12, -14, all class 1).
//
// GUI thread only.
#include <vector>

#include "engine/core/FastString.h"
#include "engine/core/Types.h"
#include "engine/device/EEPROM_File.h"

// One entry of the declaration list given to SetFileRefs; the list ends
// with an entry whose name is empty (or null). Names are not copied.
// sealAt: where the file leaves 8 of its bytes for the card's CRC-32 seal
// (EEPROM_File), 0 for none; it must leave the 8 bytes inside the file.
struct SaveFileRef {
  const char* name;
  u32 size;
  u32 sealAt = 0;
};

// The banner of the "wii" save (unused elsewhere).
struct SaveBannerInfo {
  const char* templateName;
  const char* title;
  const char* comment;
  u32 iconCount;
};

enum : u8 { SAVEFILE_ALLOCATED = 0x1, SAVEFILE_HAS_DATA = 0x2, SAVEFILE_DAMAGED = 0x4 };

// One declared file.
struct SavefileProperty {
  const char* name = nullptr;  // the declaring table's text
  u32 size = 0;                // region size, checksum byte included
  u32 offset = 0;              // region start in the card
  u16 blocks = 0;              // (size + 16383) >> 14
  u8 clusters = 0;             // (blocks + 7) >> 3
  u8 flags = 0;                // SAVEFILE_*
  u32 sealAt = 0;              // the seal's place in the region, 0 none
};

class SaveManager : public EEPROM_File {
 public:
  enum Operation { OP_NONE = 0, OP_CHECK = 1, OP_LOAD, OP_SAVE, OP_DELETE, OP_ALLOCATE, OP_COPY };
  enum : u8 { NO_FILE = 255 };
  enum { CODE_FAILED = -128, CODE_NOT_ALLOCATED = -12, CODE_LOCK_FAILED = -14 };

  SaveManager();
  ~SaveManager() override;

  // Set-up, in this order.
  void Reset();
  // The buffer for loads and saves (not owned). False, and no buffer, when
  // it is null or smaller than the largest declared region.
  bool SetBuffer(void* buffer, u32 size);
  // Builds the file list, creates the card (except on "ds") and checks every
  // file (except on "wii", where LoadBanner does).
  void SetFileRefs(const SaveFileRef* fileReferences, u8 maxFiles);
  void LoadBannerInfo(const SaveBannerInfo* record);
  void LoadBanner(const char* templateName, const char* title, const char* comment, u32 iconCount);

  // Makes file fileNum current, reading the card unless the file is current
  // and loaded, or already known to have data.
  void SetCurrentFile(u8 fileNum);

  // Queue an operation; false while not initialised or busy (logged).
  bool StartCheck();
  bool StartLoad(bool tolerateMissing);
  bool StartSave();
  bool StartDelete();
  bool StartAllocate();
  bool StartCopy(u8 destination, u8 source);
  // Carries out the queued operation whole; none is queued afterwards.
  void Process();

  bool IsBusy() const { return m_operation != OP_NONE; }
  bool IsInitialised() const { return m_initialised; }
  bool IsCurrentFileLoaded() const { return m_currentLoaded; }
  bool NoFilesAllocated() const { return m_noFilesAllocated; }
  bool IsAllocationInconsistent() const { return m_allocationInconsistent; }
  int GetLastError(bool clear);
  // Marks the current file damaged and no longer loaded: the game calls it
  // when a present file's data fails its own checks (a wrong marker or
  // checksum). Nothing without a current file.
  void MarkCurrentFileDamaged();
  int GetLastSysError() const { return m_errorCode; }
  void ClearStatus();

  u8 GetFileCount() const { return m_maxFiles; }
  u8 GetCurrentFileIndex() const { return m_currentIndex; }
  const char* GetCurrentFileName() const { return m_currentName.c_str(); }
  // Null when no file is declared (or i is out of range).
  const SavefileProperty* GetCurrentFileProperty() const;
  const SavefileProperty* GetFileProperty(u8 i) const;
  int GetPendingOperation() const { return m_operation; }
  u32 GetBannerBlocks() const { return m_bannerBlocks; }

 protected:
  // Applies a result code (see the table in the source); true for success.
  bool SetError(int code);

 private:
  bool StartCommon(const char* name);
  void SelectFile(u8 index);
  SavefileProperty* Current();
  u32 LargestRegion() const;
  void LastInitChecks();
  void CheckFileAvailable();
  bool LoadCurrent();  // the load steps; true when the buffer holds the file
  void ProcessLoad();
  void ProcessSave();
  void ProcessDelete();
  void ProcessAllocate();
  void ProcessCopy();
  bool FileSave(const u8* buffer, u32 size);
  bool EraseCurrent();

  std::vector<SavefileProperty> m_files;
  int m_operation = OP_NONE;
  int m_currentEntry = -1;  // index into m_files, -1 for none
  FastString<16> m_currentName;
  u8* m_buffer = nullptr;
  u32 m_bufferSize = 0;
  u32 m_bannerBlocks = 0;
  int m_errorClass = 0;
  int m_errorCode = 0;
  u8 m_maxFiles = 0;
  u8 m_currentIndex = NO_FILE;
  u8 m_copyDestination = 0;
  bool m_initialised = false;
  bool m_noFilesAllocated = false;
  bool m_allocationInconsistent = false;
  bool m_currentLoaded = false;
  bool m_tolerateMissing = false;
};

// The asynchronous result word of a platform layer (none here): true when
// it is 0; 0xFFFF0000, its value from the start, is "still pending" and
// asserts "IsAsyncResultOk timed out".
bool IsAsyncResultOk();
void SetAsyncResult(u32 result);
