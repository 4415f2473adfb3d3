/*
 * Keeps one process-wide byte image of a save card in memory and mirrors it to a host file. Every
 * card read refreshes the whole image from the file, and every card write sends the whole card
 * through a writer callback before the image changes. Init loads the card or formats a missing
 * one. A damaged card is set aside, and a new card is built from the declared regions that still
 * pass their XOR checksum and CRC-32 seal; their fates are recorded in a rescue note beside the
 * card. EEPROM_File objects open one region at a time into their own buffer. A write-mode Close
 * stamps the seal and checksum and writes the region back only while the file still carries its
 * marker; SetFileName and SetRegions come before Init.
 */
#include "engine/device/EEPROM_File.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/core/Assert.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"

namespace {

// The marker's three letters plus a trailing zero byte, the last 4 bytes of the card.
constexpr u32 kMarkerSize = 4;
// Names of this many characters or more are refused, so at most 259 are kept.
constexpr u32 kPathCapacity = 260;
// Seal layout: 4 tag bytes, then the CRC-32 in 4 little-endian bytes.
constexpr u32 kSealBytes = 8;
constexpr u8 kSealTag[4] = {'C', 'R', 'C', '1'};
// A tag this close to "CRC1" (in bits) is a damaged seal; a region without
// a seal holds zeros there, 12 bits away, and loads on its checksums.
constexpr u32 kNearTag = 4;
constexpr u32 kDataBytes = 8;  // a region "has data" when these are not all zero

// The card: one per process, from Init to Shutdown or library exit.
struct CardState {
  // Bytes in the card; reset to 0 together with bytes by Init and Shutdown.
  u32 size = 0;
  std::unique_ptr<u8[]> bytes;
  std::string path;    // as given to SetFileName
  RFileName folder;    // GetSaveFolder's answer
  // Null means DoWrite uses WriteThroughAtomicFile.
  EEPROM_File::CardWriter writer = nullptr;
  // Matched by exact offset and size in SealOf, and walked in order by RescueRegions.
  std::vector<EEPROM_File::Region> regions;
  // Filled by Init's rescue or read back from the note; cleared by Init, Shutdown and
  // ForgetRescue.
  EEPROM_File::Rescue rescue;
};

// Function-local static: built on first use and destroyed at library exit.
CardState& Card() {
  static CardState s;
  return s;
}

// READ_WHOLE: size bytes arrived (a longer file is not read past size); READ_SHORT: end of file
// came first; READ_MISSING: the file does not exist.
enum ReadResult { READ_WHOLE, READ_MISSING, READ_SHORT, READ_FAILED };

// The operating-system path of the card's file, resolved from the root
// folder as the file layer resolves names.
bool CardHostPath(std::string& out) {
  // An empty path means no name was set or a name was refused, and every caller then fails.
  if (Card().path.empty()) return false;
  RFile::PushDir(true);
  RFile::ChangeDir("/", false);
  // An empty mapped path counts as failure too.
  const bool ok = RFile::MapToHost(Card().path.c_str(), out) && !out.empty();
  RFile::PopDir(true);
  return ok;
}

// Reads up to size bytes of the file into out (which has room for them).
// got receives the count, err the errno of a failure.
ReadResult ReadCardFile(const std::string& hostPath, u8* out, u32 size, u32& got, int& err) {
  got = 0;
  err = 0;
  int fd;
  // Retries open while interrupted by a signal; O_CLOEXEC keeps the descriptor out of child
  // processes.
  do {
    fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    err = errno;
    // A missing file is told apart so Init can format instead of refusing.
    return err == ENOENT ? READ_MISSING : READ_FAILED;
  }
  // read may return fewer bytes than asked, so this loops until size bytes or end of file.
  while (got < size) {
    const ssize_t r = ::read(fd, out + got, size - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      err = errno;
      ::close(fd);
      return READ_FAILED;
    }
    // End of file before size bytes: a short card.
    if (r == 0) break;
    got += (u32)r;
  }
  ::close(fd);
  return got == size ? READ_WHOLE : READ_SHORT;
}

bool HasMarker(const u8* card, u32 size) {
  // The caller guarantees size is at least kMarkerSize; only the three letters are tested, not the
  // fourth byte.
  const u8* m = card + size - kMarkerSize;
  return m[0] == 'Z' && m[1] == 'E' && m[2] == 'M';
}

bool WriteThroughAtomicFile(const char* hostPath, const u8* data, u32 size) {
  AtomicFile f(false);
  if (f.Open(hostPath) && f.Write(data, size) && f.Commit()) return true;
  // AtomicFile's error text is logged; the caller sees only false.
  LogError(LOG_SAVE, "Save card not written: %s", f.GetError().c_str());
  return false;
}

// Renames a damaged card to the first free name of "<card>.bad",
// "<card>.bad.1", ... without ever replacing a file.
bool KeepAside(const std::string& hostPath, std::string& kept, int& err) {
  // Tries up to 1000 names; e.g. with card.bad and card.bad.1 taken, i=2 yields card.bad.2.
  for (int i = 0; i < 1000; ++i) {
    kept = hostPath + ".bad" + (i == 0 ? std::string() : "." + std::to_string(i));
    // RENAME_NOREPLACE fails with EEXIST instead of overwriting an existing file, which moves the
    // search to the next name.
    if (::renameat2(AT_FDCWD, hostPath.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) return true;
    err = errno;
    if (err == EEXIST) continue;
    // EINVAL or ENOSYS means the no-replace flag is not supported; any other error ends the
    // search.
    if (err != EINVAL && err != ENOSYS) return false;
    // A file system without the no-replace rename: a new link never replaces.
    if (::link(hostPath.c_str(), kept.c_str()) != 0) {
      err = errno;
      if (err == EEXIST) continue;
      return false;
    }
    ::unlink(hostPath.c_str());
    return true;
  }
  // All 1000 names taken: reported as EEXIST.
  err = EEXIST;
  return false;
}

// The seal must start after byte 0 and end before the checksum byte: e.g. size 32 allows sealAt 1
// to 23 (32-1-8).
bool SealFits(u32 size, u32 sealAt) { return sealAt > 0 && size > kSealBytes && sealAt <= size - 1 - kSealBytes; }

// CRC-32 of a region's bytes before its checksum byte, the seal's 8 left out.
u32 SealCrc(const u8* region, u32 size, u32 sealAt) {
  // Two parts: bytes [0, sealAt), then [sealAt+8, size-1). This skips the seal itself and the
  // checksum byte, so storing either does not change it. E.g. size 32, sealAt 4: bytes 0-3, then
  // 12-30.
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, region, sealAt);
  const u32 after = sealAt + kSealBytes;
  crc = crc32(crc, region + after, size - 1 - after);
  return (u32)crc;
}

enum SealState { SEAL_NONE, SEAL_GOOD, SEAL_BAD };

SealState CheckSeal(const u8* region, u32 size, u32 sealAt) {
  if (!SealFits(size, sealAt)) return SEAL_NONE;
  const u8* seal = region + sealAt;
  u32 distance = 0;
  // Bit distance between the stored tag and "CRC1", 0 to 32.
  for (u32 i = 0; i < 4; ++i) distance += (u32)__builtin_popcount((u32)(seal[i] ^ kSealTag[i]));
  // More than 4 bits off: the region counts as unsealed and passes on its checksum byte alone.
  if (distance > kNearTag) return SEAL_NONE;
  // A tag 1 to 4 bits off is a seal hit by damage, so the region fails without the CRC being
  // tested.
  if (distance > 0) return SEAL_BAD;
  // Little-endian, the order StoreSeal writes.
  const u32 stored = (u32)seal[4] | (u32)seal[5] << 8 | (u32)seal[6] << 16 | (u32)seal[7] << 24;
  return stored == SealCrc(region, size, sealAt) ? SEAL_GOOD : SEAL_BAD;
}

u8 XorChecksum(const u8* region, u32 size) {
  // Starting at 0xFF makes an all-zero region fail: its XOR is 0xFF, but its last byte is 0. The
  // last byte itself is left out because it holds the checksum.
  u8 sum = 0xFF;
  for (u32 i = 0; i + 1 < size; ++i) sum ^= region[i];
  return sum;
}

// The seal position of the declared region at offset of size bytes (0: none).
u32 SealOf(u32 offset, u32 size) {
  // The first exact match of offset and size wins; a region opened with other bounds gets no seal
  // check.
  for (const EEPROM_File::Region& r : Card().regions)
    if (r.offset == offset && r.size == size) return r.sealAt;
  return 0;
}

bool AllZero(const u8* p, u32 n) {
  for (u32 i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// The new card for a damaged one: formatted, with every declared region that
// is there whole (got bytes arrived) and passes its checks copied over.
std::vector<u8> RescueRegions(const u8* damaged, u32 got, u32 size, const std::string& host) {
  CardState& card = Card();
  // Starts as a formatted card, so every region not copied reads as zeros.
  std::vector<u8> image(size, 0);
  std::memcpy(image.data() + size - kMarkerSize, "ZEM", kMarkerSize);
  // Every region begins as empty; only cut-off or failing ones become lost, and only copied ones
  // with data become kept.
  card.rescue.fates.assign(card.regions.size(), EEPROM_File::REGION_EMPTY);
  for (size_t i = 0; i < card.regions.size(); ++i) {
    const EEPROM_File::Region& r = card.regions[i];
    // Regions of size 0 or reaching into the marker are skipped and stay empty; the comparisons
    // are ordered so no unsigned subtraction wraps.
    if (r.size == 0 || r.offset > size - kMarkerSize || r.size > size - kMarkerSize - r.offset) continue;
    // The region reaches past the bytes read. E.g. got 100, offset 96, size 16: only 4 bytes
    // arrived, fewer than 8, so it cannot be shown empty and is lost. A region starting past got
    // counts 0 arrived bytes.
    if (r.offset > got || r.size > got - r.offset) {
      // A region whose first bytes arrived, all zero, held no save.
      if (got - (r.offset < got ? r.offset : got) >= kDataBytes && r.size >= kDataBytes &&
          AllZero(damaged + r.offset, kDataBytes))
        continue;
      card.rescue.fates[i] = EEPROM_File::REGION_LOST;
      LogError(LOG_SAVE, "%s: region %u (bytes %u to %u) is cut off the damaged card: lost", host.c_str(), (u32)i,
               r.offset, r.offset + r.size - 1);
      continue;
    }
    const u8* bytes = damaged + r.offset;
    // An all-zero region held nothing; it stays zero and empty (it would fail its checksum
    // anyway).
    if (AllZero(bytes, r.size)) continue;
    // The checksum byte, and the seal when the region declares one.
    if (!EEPROM_File::RegionIntact(bytes, r.size, r.sealAt)) {
      card.rescue.fates[i] = EEPROM_File::REGION_LOST;
      LogError(LOG_SAVE, "%s: region %u (bytes %u to %u) of the damaged card fails its checks: lost", host.c_str(),
               (u32)i, r.offset, r.offset + r.size - 1);
      continue;
    }
    // Copied whenever it passes, even with zero first bytes.
    std::memcpy(image.data() + r.offset, bytes, r.size);
    // A good region whose first min(size, 8) bytes are zero is copied but reported empty.
    if (!AllZero(bytes, r.size < kDataBytes ? r.size : kDataBytes)) {
      card.rescue.fates[i] = EEPROM_File::REGION_KEPT;
      LogInfo(LOG_SAVE, "%s: region %u (bytes %u to %u) of the damaged card is whole: kept", host.c_str(), (u32)i,
              r.offset, r.offset + r.size - 1);
    }
  }
  return image;
}

constexpr char kNoteSuffix[] = ".rescue";
constexpr char kNoteFirstLine[] = "Dorvelkin save rescue 1";
constexpr char kNoteKept[] = "kept as: ";
constexpr char kNoteRegions[] = "regions:";
// Indexed by RegionFate: empty 0, kept 1, lost 2.
const char* const kFateWords[3] = {"empty", "kept", "lost"};

// Reads the rescue note beside the card into out: false when there is none
// (silently) or it is refused (one error line).
bool ReadRescueNote(const std::string& host, EEPROM_File::Rescue& out) {
  const std::string note = host + kNoteSuffix;
  // One byte past the limit, so READ_WHOLE means the note is longer than kRescueNoteMax.
  std::vector<u8> bytes(EEPROM_File::kRescueNoteMax + 1);
  u32 got = 0;
  int err = 0;
  switch (ReadCardFile(note, bytes.data(), (u32)bytes.size(), got, err)) {
    case READ_MISSING: return false;
    case READ_FAILED:
      LogError(LOG_SAVE, "%s: rescue note refused: cannot read it (%s)", note.c_str(), std::strerror(err));
      return false;
    case READ_WHOLE:
      LogError(LOG_SAVE, "%s: rescue note refused: longer than %u bytes", note.c_str(),
               (u32)EEPROM_File::kRescueNoteMax);
      return false;
    // A note at or under the limit reads short, the only accepted case.
    case READ_SHORT: break;
  }
  EEPROM_File::Rescue read;
  if (!EEPROM_File::ParseRescueNote(reinterpret_cast<const char*>(bytes.data()), got, note.c_str(), read))
    return false;
  const size_t declared = Card().regions.size();
  // Fates are indexed by declared region, so a note from a different region layout is refused.
  if (read.fates.size() != declared) {
    LogError(LOG_SAVE, "%s: rescue note refused: it tells of %u regions, the card has %u", note.c_str(),
             (u32)read.fates.size(), (u32)declared);
    return false;
  }
  // out is set only after every check has passed.
  out = read;
  return true;
}

// Writes the card's rescue into the note beside the card (whole or not at
// all); a failure is logged, and the news then lasts this run only.
void WriteRescueNote(const std::string& host) {
  const std::string note = host + kNoteSuffix;
  const std::string text = EEPROM_File::FormatRescueNote(Card().rescue);
  AtomicFile f(false);
  if (f.Open(note.c_str()) && f.Write(text.data(), text.size()) && f.Commit()) return;
  LogError(LOG_SAVE, "Rescue note not written (the news of the repair lasts this run only): %s",
           f.GetError().c_str());
}

}  // namespace

// ---------------------------------------------------------------------------
// The rescue note

std::string EEPROM_File::FormatRescueNote(const Rescue& rescue) {
  // Produces exactly the three lines ParseRescueNote accepts.
  std::string text = std::string(kNoteFirstLine) + "\n" + kNoteKept;
  // Control characters in the kept name become '?', since the parser refuses them.
  for (char c : rescue.keptAs) text += (unsigned char)c < 0x20 || c == 0x7F ? '?' : c;
  text += std::string("\n") + kNoteRegions;
  // An out-of-range fate is written as lost.
  for (u8 fate : rescue.fates) text += std::string(" ") + kFateWords[std::min<u32>(fate, REGION_LOST)];
  return text + "\n";
}

bool EEPROM_File::ParseRescueNote(const char* text, size_t size, const char* name, Rescue& out) {
  const char* why = nullptr;
  Rescue read;
  // Set here so a parsed note reports that a rescue happened.
  read.happened = true;
  std::vector<std::string> lines;
  // Null text with size 0 passes this check and is then refused for lacking three lines.
  if (!text && size) {
    why = "no bytes";
  } else if (size > kRescueNoteMax) {
    why = "too long";
  } else {
    size_t start = 0;
    // Splits on '\n'; any other byte below 0x20, or 0x7F (a '\r' or a tab, for instance), refuses
    // the note.
    for (size_t i = 0; i < size && !why; ++i) {
      const unsigned char c = (unsigned char)text[i];
      if (c == '\n') {
        lines.emplace_back(text + start, i - start);
        start = i + 1;
      } else if (c < 0x20 || c == 0x7F) {
        why = "a control character in it";
      }
    }
    // Bytes after the last newline mean an unterminated line.
    if (!why && start != size) why = "its last line does not end";
  }
  // The later checks index lines[1] and lines[2], which exist only after this count check.
  if (!why && (lines.size() != 3 || lines[0] != kNoteFirstLine)) why = "not a rescue note of this game";
  const size_t keptLength = sizeof kNoteKept - 1, regionsLength = sizeof kNoteRegions - 1;
  // The kept-as line needs the prefix and at least one character after it.
  if (!why && (lines[1].compare(0, keptLength, kNoteKept) != 0 || lines[1].size() == keptLength))
    why = "no \"kept as\" line";
  if (!why && lines[2].compare(0, regionsLength, kNoteRegions) != 0) why = "no \"regions\" line";
  if (!why) {
    read.keptAs = lines[1].substr(keptLength);
    const std::string& fates = lines[2];
    size_t at = regionsLength;
    // Each fate is a space then a word: "regions: kept lost" yields {1, 2}, and "regions:" alone
    // yields none. A double or trailing space makes an empty word, which is refused.
    while (!why && at < fates.size()) {
      if (fates[at] != ' ') {
        why = "its regions are not words apart";
        break;
      }
      const size_t end = std::min(fates.find(' ', at + 1), fates.size());
      const std::string word = fates.substr(at + 1, end - at - 1);
      u8 fate = 0;
      while (fate <= REGION_LOST && word != kFateWords[fate]) ++fate;
      if (fate > REGION_LOST)
        why = "a region neither kept, empty nor lost";
      else if (read.fates.size() >= 255)
        why = "more than 255 regions";
      else
        read.fates.push_back(fate);
      at = end;
    }
  }
  if (why) {
    LogError(LOG_SAVE, "%s: rescue note refused: %s", name ? name : "(rescue note)", why);
    return false;
  }
  // out is touched only on success.
  out = std::move(read);
  return true;
}

void EEPROM_File::ForgetRescue() {
  // The in-memory rescue is cleared even when there is no card name or the note cannot be removed.
  Card().rescue = Rescue();
  std::string host;
  if (!CardHostPath(host)) return;
  const std::string note = host + kNoteSuffix;
  // ENOENT means there was no note, so nothing is logged.
  if (::unlink(note.c_str()) == 0) {
    LogInfo(LOG_SAVE, "%s: the player has been told of the rescue: note removed", note.c_str());
  } else if (errno != ENOENT) {
    LogError(LOG_SAVE, "%s: rescue note not removed (%s): the player will be told again", note.c_str(),
             std::strerror(errno));
  }
}

// ---------------------------------------------------------------------------
// Regions and seals

void EEPROM_File::SetRegions(const Region* regions, u32 count) {
  // A null pointer with any count clears the list.
  Card().regions.assign(regions, regions + (regions ? count : 0));
}

const EEPROM_File::Rescue& EEPROM_File::GetRescue() { return Card().rescue; }

bool EEPROM_File::RegionIntact(const u8* region, u32 size, u32 sealAt) {
  // Null, empty or a checksum mismatch fails; after that only a damaged seal fails, and an absent
  // one passes.
  if (!region || size == 0 || XorChecksum(region, size) != region[size - 1]) return false;
  return CheckSeal(region, size, sealAt) != SEAL_BAD;
}

void EEPROM_File::StoreSeal(u8* region, u32 size, u32 sealAt) {
  // Tag first, then the CRC over the bytes outside the seal. The checksum byte covers the seal, so
  // it must be computed after this call, as Close does.
  if (!region || !SealFits(size, sealAt)) return;
  u8* seal = region + sealAt;
  std::memcpy(seal, kSealTag, 4);
  const u32 crc = SealCrc(region, size, sealAt);
  for (u32 i = 0; i < 4; ++i) seal[4 + i] = (u8)(crc >> (8 * i));
}

// ---------------------------------------------------------------------------
// The card

void EEPROM_File::SetFileName(const char* path) {
  // Null is treated as an empty name.
  const size_t n = path ? std::strlen(path) : 0;
  // E.g. a 260-character name is refused and the path cleared, so later card calls fail on the
  // missing name.
  if (n >= kPathCapacity) {
    LogError(LOG_SAVE, "Save card name refused: longer than %u characters: %s", kPathCapacity - 1, path);
    Card().path.clear();
    return;
  }
  Card().path.assign(path ? path : "", n);
}

const char* EEPROM_File::GetFileName() { return Card().path.c_str(); }

bool EEPROM_File::HasCard() { return Card().bytes != nullptr; }
u32 EEPROM_File::GetCardSize() { return Card().bytes ? Card().size : 0; }

void EEPROM_File::Shutdown() {
  Card().bytes.reset();
  Card().size = 0;
  Card().regions.clear();
  Card().rescue = Rescue();
}

void EEPROM_File::SetCardWriter(CardWriter writer) { Card().writer = writer; }

const RFileName& EEPROM_File::GetSaveFolder() {
  const std::string& p = Card().path;
  const size_t slash = p.find_last_of("/\\");
  // E.g. "host:saves/card.bin" gives "host:saves/"; a name without a slash gives an empty folder.
  Card().folder = slash == std::string::npos ? "" : p.substr(0, slash + 1).c_str();
  return Card().folder;
}

bool EEPROM_File::Init(u32 size) {
  CardState& card = Card();
  // Reset before any check, so a refused size leaves no card.
  card.bytes.reset();
  card.size = 0;
  card.rescue = Rescue();
  if (size < kMarkerSize) {
    LogError(LOG_SAVE, "Save card of %u bytes refused: it needs at least %u", size, kMarkerSize);
    return false;
  }
  card.bytes.reset(new (std::nothrow) u8[size]);
  if (!card.bytes) {
    LogError(LOG_SAVE, "Save card of %u bytes: not enough memory", size);
    return false;
  }
  card.size = size;
  std::memset(card.bytes.get(), 0xFF, size);

  std::string host;
  if (!CardHostPath(host)) {
    LogError(LOG_SAVE, "Save card has no usable file name: '%s'", card.path.c_str());
    return false;
  }
  // Leftover temporaries of the card and of its note are removed before anything is read.
  if (const u32 n = AtomicFile::RemoveLeftovers(host.c_str()))
    LogInfo(LOG_SAVE, "%s: removed %u unfinished save(s) left beside the card", host.c_str(), n);
  AtomicFile::RemoveLeftovers((host + kNoteSuffix).c_str());
  // A rescue the player was not told of yet (the game ended first).
  const auto untold = [&] {
    // Any note that parses and matches the region count is loaded into the rescue, to be shown.
    if (ReadRescueNote(host, card.rescue))
      LogInfo(LOG_SAVE, "%s: the player is yet to be told of the rescue that kept the damaged card as %s",
              host.c_str(), card.rescue.keptAs.c_str());
  };

  // Reading into scratch means the card bytes change only after a whole file with its marker has
  // arrived.
  std::unique_ptr<u8[]> scratch(new (std::nothrow) u8[size]);
  if (!scratch) {
    LogError(LOG_SAVE, "%s: not enough memory to read the save card", host.c_str());
    return false;
  }
  u32 got = 0;
  int err = 0;
  std::string damage;
  switch (ReadCardFile(host, scratch.get(), size, got, err)) {
    case READ_MISSING: {
      LogInfo(LOG_SAVE, "%s: no save card yet, formatting a new one", host.c_str());
      // untold runs whether or not the format succeeded.
      const bool formatted = FirstTimeFormat();
      untold();
      return formatted;
    }
    case READ_FAILED:
      LogError(LOG_SAVE, "%s: cannot read the save card (%s): it is left alone and saving is off", host.c_str(),
               std::strerror(err));
      // Unreadable: the file is neither renamed nor reformatted.
      return false;
    case READ_SHORT:
      damage = "only " + std::to_string(got) + " of " + std::to_string(size) + " bytes";
      break;
    case READ_WHOLE:
      // A full-size file with the marker letters is taken as it is; its regions are checked only
      // when opened.
      if (HasMarker(scratch.get(), size)) {
        std::memcpy(card.bytes.get(), scratch.get(), size);
        untold();
        return true;
      }
      damage = "no card marker at its end";
      break;
  }
  std::string kept;
  // The damaged file must be moved aside before anything is written under its name.
  if (!KeepAside(host, kept, err)) {
    LogError(LOG_SAVE, "%s: the save card is damaged (%s) and cannot be kept aside (%s): it is left alone and saving is off",
             host.c_str(), damage.c_str(), std::strerror(err));
    return false;
  }
  LogError(LOG_SAVE, "%s: the save card is damaged (%s): kept as %s, a new card is made of its whole regions",
           host.c_str(), damage.c_str(), kept.c_str());
  Rescue earlier;
  // The earlier note is read before WriteRescueNote replaces it, so its losses can be merged.
  const bool untoldBefore = ReadRescueNote(host, earlier);
  card.rescue.happened = true;
  card.rescue.keptAs = kept;
  // Fates come from the got bytes that were actually read.
  const std::vector<u8> image = RescueRegions(scratch.get(), got, size, host);
  // A slot lost before, and not told yet, stays lost.
  if (untoldBefore)
    for (size_t i = 0; i < card.rescue.fates.size() && i < earlier.fates.size(); ++i)
      if (earlier.fates[i] == REGION_LOST) card.rescue.fates[i] = REGION_LOST;
  // Note first, card second: if the card write fails, the note still tells of the rescue.
  WriteRescueNote(host);
  // A write at offset 0 is the only one allowed to reach the marker.
  return DoWrite(image.data(), 0, size);
}

bool EEPROM_File::DoRead(void* destination, u32 offset, u32 size) {
  CardState& card = Card();
  if (!card.bytes) return false;
  // Written so offset+size cannot overflow: e.g. offset 10 and size 0xFFFFFFF8 on a 64-byte card
  // fail since size > 54.
  if (offset > card.size || size > card.size - offset) {
    R_ASSERT_MSG(false, "EEPROM_File::DoRead() range %u+%u outside the card of %u bytes", offset, size, card.size);
    return false;
  }
  std::string host;
  if (!CardHostPath(host)) {
    LogError(LOG_SAVE, "Save card has no usable file name: '%s'", card.path.c_str());
    return false;
  }
  // The whole file is read again on each call, even for 4 bytes.
  std::unique_ptr<u8[]> scratch(new (std::nothrow) u8[card.size]);
  if (!scratch) return false;
  u32 got = 0;
  int err = 0;
  // A missing file fails here too; DoRead never formats.
  switch (ReadCardFile(host, scratch.get(), card.size, got, err)) {
    case READ_MISSING:
    case READ_FAILED:
      LogError(LOG_SAVE, "%s: cannot read the save card: %s", host.c_str(), std::strerror(err));
      return false;
    case READ_SHORT:
      LogError(LOG_SAVE, "%s: the save card holds only %u of its %u bytes", host.c_str(), got, card.size);
      return false;
    case READ_WHOLE:
      break;
  }
  // Each call replaces the in-memory card with the file's current bytes, so changes made to the
  // file outside are picked up.
  std::memcpy(card.bytes.get(), scratch.get(), card.size);
  if (size) std::memcpy(destination, card.bytes.get() + offset, size);
  return true;
}

bool EEPROM_File::DoWrite(const void* source, u32 offset, u32 size) {
  CardState& card = Card();
  if (!card.bytes) return false;
  if (offset > card.size || size > card.size - offset) {
    R_ASSERT_MSG(false, "EEPROM_File::DoWrite() range %u+%u outside the card of %u bytes", offset, size, card.size);
    return false;
  }
  // Only a write starting at 0 may reach the marker. E.g. on a 64-byte card, offset 10 with size
  // 52 ends at 62, past 60, and is refused.
  if (offset > 0 && offset + size > card.size - kMarkerSize) {
    R_ASSERT_MSG(false, "EEPROM_File::DoWrite() Marker overwrite: check offset+size!");
    return false;
  }
  std::string host;
  if (!CardHostPath(host)) {
    LogError(LOG_SAVE, "Save card has no usable file name: '%s'", card.path.c_str());
    return false;
  }
  // Works on a copy, so a failed write leaves the card bytes unchanged.
  std::vector<u8> image(card.bytes.get(), card.bytes.get() + card.size);
  if (size) std::memcpy(image.data() + offset, source, size);
  const CardWriter write = card.writer ? card.writer : &WriteThroughAtomicFile;
  if (!write(host.c_str(), image.data(), card.size)) return false;
  // The in-memory card changes only after the writer reported the host file whole.
  std::memcpy(card.bytes.get(), image.data(), card.size);
  return true;
}

bool EEPROM_File::CheckMarker() {
  if (!HasCard()) return false;
  u8 tail[kMarkerSize];
  // DoRead refreshes the whole card from the file before the letters are tested.
  return DoRead(tail, Card().size - kMarkerSize, kMarkerSize) && tail[0] == 'Z' && tail[1] == 'E' &&
         tail[2] == 'M';
}

bool EEPROM_File::FirstTimeFormat() {
  if (!HasCard()) return false;
  const u32 size = Card().size;
  // All regions zero, so each fails its checksum under a verified Open.
  std::vector<u8> image(size, 0);
  std::memcpy(image.data() + size - kMarkerSize, "ZEM", kMarkerSize);  // with its zero byte
  return DoWrite(image.data(), 0, size);
}

// ---------------------------------------------------------------------------
// One open region

EEPROM_File::EEPROM_File() = default;
EEPROM_File::~EEPROM_File() = default;

void EEPROM_File::FreeBuffer() {
  m_buffer.reset();
  m_bufferSize = 0;
  m_position = 0;
}

bool EEPROM_File::DoAlloc(u32 n) {
  // The trailing () zero-fills the buffer, which is what write mode opens with.
  m_buffer.reset(new (std::nothrow) u8[n]());
  if (!m_buffer) {
    LogError(LOG_ENGINE, "EEPROM_File::DoAlloc() Not enough memory: can't alloc buffer!");
    m_bufferSize = 0;
    return false;
  }
  m_bufferSize = n;
  return true;
}

bool EEPROM_File::Open(u8 mode, u32 byteOffset, u32 nBytes, bool verify) {
  // Any earlier open is dropped without writing.
  Abandon();
  if (mode == MODE_CLOSED) return false;
  R_GUARD_V_MSG(mode >= MODE_READ && mode <= MODE_READWRITE, false, "EEPROM_File::Open() unknown mode %u",
                (u32)mode);
  if (!HasCard()) return false;
  const u32 cardSize = Card().size;
  // Guards are ordered so cardSize - byteOffset never wraps.
  R_GUARD_V_MSG(nBytes > 0, false, "EEPROM_File::Open() Size overflow! (0 bytes)");
  R_GUARD_V_MSG(byteOffset < cardSize, false, "EEPROM_File::Open() Offset overflow! (%u of %u)", byteOffset,
                cardSize);
  R_GUARD_V_MSG(nBytes <= cardSize - byteOffset, false, "EEPROM_File::Open() Size overflow! (%u+%u of %u)",
                byteOffset, nBytes, cardSize);
  if (!DoAlloc(nBytes)) return false;
  m_mode = mode;
  m_byteOffset = byteOffset;
  m_position = 0;
  // Write mode skips the read, and the buffer stays zero.
  if (mode == MODE_WRITE) return true;
  if (!DoRead(m_buffer.get(), byteOffset, nBytes)) {
    Abandon();
    return false;
  }
  // Checksum first, then the seal of the region declared with exactly this offset and size.
  if (verify && ComputeChecksum() != m_buffer[nBytes - 1]) {
    LogError(LOG_SAVE, "%s: the save in bytes %u to %u fails its checksum", GetFileName(), byteOffset,
             byteOffset + nBytes - 1);
    Abandon();
    return false;
  }
  if (verify && CheckSeal(m_buffer.get(), nBytes, SealOf(byteOffset, nBytes)) == SEAL_BAD) {
    LogError(LOG_SAVE, "%s: the save in bytes %u to %u fails its CRC-32 seal", GetFileName(), byteOffset,
             byteOffset + nBytes - 1);
    Abandon();
    return false;
  }
  return true;
}

bool EEPROM_File::CheckAccess(u32 n, bool write, const char* what) {
  R_GUARD_V_MSG(IsOpen(), false, "EEPROM_File NOT OPEN!");
  const bool allowed = write ? (m_mode == MODE_WRITE || m_mode == MODE_READWRITE)
                             : (m_mode == MODE_READ || m_mode == MODE_READWRITE);
  if (!allowed) return false;
  // The subtraction cannot wrap because m_position never exceeds m_bufferSize.
  R_GUARD_V_MSG(n <= m_bufferSize - m_position, false, "EEPROM_File::%s() %u bytes at %u pass the region of %u",
                what, n, m_position, m_bufferSize);
  return true;
}

bool EEPROM_File::Read(void* destination, u32 n) {
  if (!CheckAccess(n, false, "Read")) return false;
  if (n) std::memcpy(destination, m_buffer.get() + m_position, n);
  m_position += n;
  return true;
}

bool EEPROM_File::Write(const void* source, u32 n) {
  if (!CheckAccess(n, true, "Write")) return false;
  if (n) std::memcpy(m_buffer.get() + m_position, source, n);
  m_position += n;
  return true;
}

bool EEPROM_File::ClearSegment(u32 n) {
  if (!CheckAccess(n, true, "ClearSegment")) return false;
  if (n) std::memset(m_buffer.get() + m_position, 0, n);
  m_position += n;
  return true;
}

u8 EEPROM_File::Read8() {
  u8 v = 0;
  return Read(&v, 1) ? v : 0;
}

u16 EEPROM_File::Read16() {
  u16 v = 0;
  return Read(&v, 2) ? v : 0;
}

u32 EEPROM_File::Read32() {
  u32 v = 0;
  return Read(&v, 4) ? v : 0;
}

u32 EEPROM_File::Seek(u32 offset, u32 origin) {
  R_GUARD_V_MSG(IsOpen(), m_position, "EEPROM_File NOT OPEN!");
  s64 to;
  switch (origin) {
    case 0: to = (s64)offset; break;
    // Origin 1 counts back from the last byte: in a 16-byte region, offset 0 gives 15 and offset
    // 16 gives -1, which is refused.
    case 1: to = (s64)m_bufferSize - 1 - (s64)offset; break;
    // The offset is read as signed, so 0xFFFFFFFE moves back 2.
    case 2: to = (s64)m_position + (s64)(s32)offset; break;
    default: return m_position;
  }
  // The position may equal the size (just past the end) but not exceed it; s64 keeps negative
  // targets visible.
  R_GUARD_V_MSG(to >= 0 && to <= (s64)m_bufferSize, m_position,
                "EEPROM_File::Seek() %u from origin %u leaves the region of %u", offset, origin, m_bufferSize);
  m_position = (u32)to;
  return m_position;
}

u8 EEPROM_File::ComputeChecksum() const {
  R_GUARD_V_MSG(IsOpen(), 0, "EEPROM_File NOT OPEN!");
  // Covers bytes 0..size-2, whatever the position.
  return XorChecksum(m_buffer.get(), m_bufferSize);
}

void EEPROM_File::Abandon() {
  FreeBuffer();
  m_mode = MODE_CLOSED;
}

bool EEPROM_File::Close() {
  R_GUARD_V_MSG(IsOpen(), false, "EEPROM_File NOT OPEN!");
  // Read mode writes nothing.
  if (m_mode == MODE_READ) {
    Abandon();
    return true;
  }
  const u32 last = m_bufferSize - 1;
  // In read-write mode the buffer must still carry a matching checksum byte, so a change to the
  // data must also update byte size-1; otherwise nothing is written.
  if (m_mode == MODE_READWRITE && ComputeChecksum() != m_buffer[last]) {
    Abandon();
    return false;
  }
  // Seal before checksum, because the checksum byte covers the seal bytes.
  StoreSeal(m_buffer.get(), m_bufferSize, SealOf(m_byteOffset, m_bufferSize));
  m_buffer[last] = ComputeChecksum();
  // Nothing goes to a host file that can no longer be read or has lost its
  // marker (the read logs its own failure).
  bool ok = false;
  u8 tail[kMarkerSize];
  // The tail comes from the file rather than the memory copy, so a marker lost on disk stops the
  // write.
  if (HasCard() && DoRead(tail, Card().size - kMarkerSize, kMarkerSize)) {
    if (tail[0] == 'Z' && tail[1] == 'E' && tail[2] == 'M')
      ok = DoWrite(m_buffer.get(), m_byteOffset, m_bufferSize);
    else
      LogError(LOG_SAVE, "%s: the save card has lost its marker: the save is not written", GetFileName());
  }
  // The object is closed whatever the outcome; after a failed write the region's data is gone.
  Abandon();
  return ok;
}

bool EEPROM_File::Erase(u32 size, u32 byteOffset) {
  R_GUARD_V_MSG(!IsOpen(), false, "EEPROM_File::Erase() Open is not required!");
  R_GUARD_V_MSG(size > 0, false, "EEPROM_File::Erase() Undefined size!");
  // The zeros cover the checksum byte too, so the erased region fails a verified Open; DoWrite's
  // range and marker checks still apply.
  std::unique_ptr<u8[]> zeros(new (std::nothrow) u8[size]());
  if (!zeros) {
    LogError(LOG_ENGINE, "EEPROM_File::Erase() Not enough memory: can't alloc buffer!");
    return false;
  }
  return DoWrite(zeros.get(), byteOffset, size);
}
