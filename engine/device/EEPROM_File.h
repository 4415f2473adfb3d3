#pragma once
// EEPROM_File: a console's save memory imitated by one file of the host.
//
// The card is one byte image of fixed size, held in memory and mirrored byte
// for byte in the host file named by SetFileName (the file layer's "host:"
// form, or any name the file layer resolves). Logical files are fixed
// regions of the card; the save manager (SaveManager) decides them.
//
// Card file layout (raw bytes, no header, exactly the card's size):
//   [0, sum of regions)   the regions, back to back; a region of n bytes
//                         holds data in bytes 0..n-2 and in byte n-1 its
//                         checksum: 0xFF XOR every byte 0..n-2
//   [size-4, size-1)      the marker letters "ZEM"
//   size-1                0x00 (written, not tested when reading)
// A formatted card is all zero but for the marker.
//
// Ownership: the card (size, bytes, file name, save folder) is one
// process-wide state, created by Init and living until Shutdown or library
// exit; no EEPROM_File object owns or frees it. An object owns the buffer of
// the region it has open.
//
// Safety of the host file:
// - Every write replaces the whole file through AtomicFile: a temporary file
//   in the same folder, flushed, renamed over the card, folder flushed. It
//   counts only when every byte was written and the rename worked; a failed
//   write leaves the old file and the card in memory as they were.
// - Every read takes the whole file into scratch memory and into the card
//   only when all of it arrived.
// - Init formats only a missing card. A card that is too short or lacks its
//   marker is kept under the next free name "<card>.bad", "<card>.bad.1", ...
//   (never over an existing file; both names logged) and a new card is
//   formatted with every declared region (SetRegions) of the damaged one that
//   is there whole and passes its own checks; GetRescue tells which regions
//   were kept and which were lost. A card that cannot be read (permissions,
//   I/O) is left alone:
//   Init fails and so does every later save, each with its log line. Init
//   also removes temporaries that a writer killed mid-save left beside it.
// - What a rescue did is kept until the player has been told: Init writes
//   it, before the new card, into the note "<card>.rescue" beside the card
//   (through AtomicFile: whole or not at all), and every later Init that
//   finds no damage reads the note back into GetRescue, so a quit or a crash
//   before the player saw the news loses nothing. A second rescue adds its
//   losses to the note's. ForgetRescue removes the note once told.
//
// Rescue note layout (text, three lines, each ending in '\n', at most
// kRescueNoteMax bytes):
//   "Dorvelkin save rescue 1"
//   "kept as: <where the damaged card went>"   (no control characters)
//   "regions: <fate> <fate> ..."               (one word a region, in
//                                               declaration order: "kept",
//                                               "empty" or "lost")
// Anything else (another first line, a line missing, an unknown word, a
// count of regions other than the declared one, a longer file) is refused
// with one error line naming the note and the reason, and left where it is.
// - A write-mode Close writes nothing unless the host file still carries the
//   marker, so a card that went bad on disk is never written over.
//
// Seals: a region declared with a seal position keeps 8 bytes there (inside
// its data, before the checksum byte): the letters "CRC1" and the CRC-32
// (zlib's, little-endian) of every other byte of the region before the
// checksum byte. Every write-mode Close stores it; a verified Open, and
// Init's rescue, refuse a region whose seal is there but does not match (a
// tag within 4 bits of "CRC1" counts as a damaged seal). A region written
// before seals existed holds zeros there and is checked by its checksum
// byte alone.
//
// Misuse is reported through the assertion path and refused (false, nothing
// moved): a transfer past the region, a seek before its start or past its
// end, an Open outside the card or of 0 bytes, and any call on a closed
// object ("EEPROM_File NOT OPEN!").
//
// Only the GUI thread calls this; Lock always succeeds.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RFileName.h"
#include "engine/core/Types.h"

class EEPROM_File {
 public:
  enum : u8 { MODE_READ = 1, MODE_WRITE = 2, MODE_READWRITE = 3, MODE_CLOSED = 255 };

  EEPROM_File();
  virtual ~EEPROM_File();
  EEPROM_File(const EEPROM_File&) = delete;
  EEPROM_File& operator=(const EEPROM_File&) = delete;

  // --- the card (process-wide) ---
  // The host file's path (at most 259 characters; a longer one is refused).
  static void SetFileName(const char* path);
  static const char* GetFileName();
  // Creates the card of size bytes (at least the 4 of the marker) and loads
  // it from the host file, or formats it (see above). A second call makes a
  // new card and loads it again.
  static bool Init(u32 size);
  // Frees the card and forgets its regions and rescue; afterwards every card
  // operation fails until Init.
  static void Shutdown();
  static bool HasCard();
  static u32 GetCardSize();
  // The folder part of the file name, up to and including its last '/' or
  // '\' (the "host:" form kept); recomputed on every call.
  static const RFileName& GetSaveFolder();
  // Refreshes the card from the host file, then copies size bytes at offset
  // out of it. False (nothing copied, card unchanged) when there is no card,
  // the range leaves it, or the file cannot be read whole.
  static bool DoRead(void* destination, u32 offset, u32 size);
  // Copies the range into the card and writes the whole card to the host
  // file. False, card unchanged, when there is no card, the range leaves it
  // or would cover the marker without being the whole card, or the write
  // fails.
  static bool DoWrite(const void* source, u32 offset, u32 size);
  // Refreshes the card and tests its marker letters.
  static bool CheckMarker();
  // Writes a formatted card.
  static bool FirstTimeFormat();
  // A region of the card as its owner lays it out; sealAt 0: no seal.
  struct Region {
    u32 offset;
    u32 size;
    u32 sealAt;
  };
  // The card's regions (copied; the next call replaces them). Declared
  // before Init, they let it rescue the good regions of a damaged card, and
  // Open and Close keep the seals of those that have one.
  static void SetRegions(const Region* regions, u32 count);
  enum RegionFate : u8 { REGION_EMPTY = 0, REGION_KEPT = 1, REGION_LOST = 2 };
  // What the last Init did with a damaged card: happened, the name the
  // damaged file was kept under, and per declared region: kept (whole, its
  // checks pass, data in its first 8 bytes), empty (nothing in it, or a
  // good region without data), lost (missing or failing its checks).
  struct Rescue {
    bool happened = false;
    std::string keptAs;
    std::vector<u8> fates;
  };
  static const Rescue& GetRescue();
  // The player has been told what the rescue did: it is forgotten and its
  // note removed (a note that cannot be removed is logged, and told again
  // at the next start).
  static void ForgetRescue();
  // The note of a rescue, and its reader: true, with out filled (happened
  // set), for a note as FormatRescueNote writes it; false with one error
  // line naming name and the reason otherwise (out untouched).
  enum : u32 { kRescueNoteMax = 4096 };
  static std::string FormatRescueNote(const Rescue& rescue);
  static bool ParseRescueNote(const char* text, size_t size, const char* name, Rescue& out);
  // The checks of a whole region's bytes: its checksum byte, and its seal
  // when sealAt is not 0 and the seal is there.
  static bool RegionIntact(const u8* region, u32 size, u32 sealAt);
  // Stores the seal at sealAt (nothing for 0 or a position that leaves no
  // room before the checksum byte).
  static void StoreSeal(u8* region, u32 size, u32 sealAt);
  static bool Lock() { return true; }
  static void Unlock() {}

  // The way a whole card reaches the host file (an operating-system path);
  // true when it is there whole. The default writes through AtomicFile.
  // Tests install one that fails chosen writes; null restores the default.
  typedef bool (*CardWriter)(const char* hostPath, const u8* data, u32 size);
  static void SetCardWriter(CardWriter writer);

  // --- one logical file open on the card ---
  // A zero-filled buffer of n bytes (size 0 and false when out of memory).
  bool DoAlloc(u32 n);
  // Opens nBytes at byteOffset: mode 1 read, 2 write (buffer starts zero),
  // 3 read and write; read modes load the region from the host file and,
  // with verify, need its checksum to match. An object already open is
  // closed first without writing.
  bool Open(u8 mode, u32 byteOffset, u32 nBytes, bool verify);
  // Transfers at the position, which then moves past the bytes. Read needs
  // mode 1 or 3, Write and ClearSegment mode 2 or 3.
  bool Read(void* destination, u32 n);
  bool Write(const void* source, u32 n);
  bool ClearSegment(u32 n);
  // Host byte order; 0 when the read is refused.
  u8 Read8();
  u16 Read16();
  u32 Read32();
  // Origin 0: position = offset; 1: the last byte minus offset; 2: position
  // + offset (a two's complement offset goes back). A result outside
  // [0, region size] is refused; any other origin changes nothing. Returns
  // the position.
  u32 Seek(u32 offset, u32 origin);
  u32 Tell() const { return m_position; }
  // 0xFF XOR bytes 0..size-2 of the open region.
  u8 ComputeChecksum() const;
  // Ends the open. Mode 1: true. Mode 3 with a checksum that no longer
  // matches: false, nothing written. Modes 2 and 3: stores the checksum in
  // the last byte and writes the region, only while the host file carries
  // the marker.
  bool Close();
  // Ends the open without writing anything.
  void Abandon();
  // On a closed object: size zero bytes into the card at byteOffset (the
  // checksum byte too, so a verified open of the region fails).
  bool Erase(u32 size, u32 byteOffset);
  bool IsOpen() const { return m_mode != MODE_CLOSED && m_buffer != nullptr; }
  u8 GetMode() const { return m_mode; }
  u32 GetBufferSize() const { return m_bufferSize; }
  u32 GetByteOffset() const { return m_byteOffset; }
  const u8* GetBuffer() const { return m_buffer.get(); }

 private:
  bool CheckAccess(u32 n, bool write, const char* what);
  void FreeBuffer();

  std::unique_ptr<u8[]> m_buffer;
  u32 m_bufferSize = 0;
  u32 m_byteOffset = 0;
  u32 m_position = 0;
  u8 m_mode = MODE_CLOSED;
};
