#include "engine/core/RDb.h"
#include "engine/core/ByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/core/Assert.h"
#include "engine/core/Hash.h"
#include "engine/core/HashSearch.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the file's fields are read in place");

namespace {

const u32 kRecordBytes = 16;
const u32 kKeyBytes = 12;
const u32 kHashImageSize = 36;  // 32 bytes of text, then the u32 hash

// Little-endian fields of the file, at any alignment (the hosts are
// little-endian).

// Every lookup hashes its name through a Hash, which reports names that do not
// fit its text (the hash still covers the whole name).
u32 NameHash(const char* name) { return Hash(name).hash; }

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// Why the value of a checked entry (codes 34..37) cannot be used, or null.
// A value outside the file is left to the range check. The usual text, ended
// by its last byte, is taken without a call.
inline const char* CheckEntryValue(const u8* c, const u8* image, u32 size) {
  const u32 offset = ReadLE32(c + 4), bytes = ReadLE16(c + 8);
  if (offset > size || bytes > size - offset) return nullptr;
  if (c[10] == 35 && bytes && image[offset + bytes - 1] == 0) return nullptr;
  return RDb::CheckValue(c[10], image + offset, bytes);
}

// What a scan of whole blocks of keys found: the first index it left, the
// hash of the entry before it, and whether a value lay outside the file or a
// hash did not rise. why is set when a checked value was refused (no value
// outside the file seen up to then).
struct KeyScan {
  u32 next = 0;
  u32 previous = 0;
  bool badRange = false;
  bool unordered = false;
  const char* why = nullptr;
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RDB_SCAN_AVX2 1
// The entries of a block (bit i: entry first + i) that the fast test did not
// pass, one by one: the first refusal, or null.
__attribute__((noinline)) const char* CheckEntries(const u8* k, u32 first, u32 mask, const u8* image, u32 size) {
  while (mask) {
    const u32 at = first + static_cast<u32>(__builtin_ctz(mask));
    mask &= mask - 1;
    if (const char* why = CheckEntryValue(k + at * kKeyBytes, image, size)) return why;
  }
  return nullptr;
}

// Eight entries (96 bytes) per step: each 128-bit half holds four entries and
// takes the same shuffles as the SSE2 scan below; only the comparison with
// the hash before each entry crosses the halves.
__attribute__((target("avx2"))) void ScanKeysAvx2(const u8* k, u32 n, const u8* image, u32 size,
                                                  KeyScan& scan) {
  const __m256i bias = _mm256_set1_epi32(static_cast<int>(0x80000000u));
  const __m256i sizeV = _mm256_set1_epi32(static_cast<int>(size));
  const __m256i limit = _mm256_xor_si256(sizeV, bias);
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  const __m256i low8 = _mm256_set1_epi32(0xFF);
  const __m256i code34 = _mm256_set1_epi32(34);
  const __m256i four = _mm256_set1_epi32(4);
  const __m256i minusOne = _mm256_set1_epi32(-1);
  const __m256i turn = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i three = _mm256_set1_epi32(3);
  __m256i order = _mm256_setr_epi32(0, -1, -1, -1, -1, -1, -1, -1);  // the first entry has no predecessor
  __m256i turned = _mm256_setzero_si256();  // lane 0: the hash before the block
  __m256i range = _mm256_setzero_si256(), wrong = _mm256_setzero_si256();
  u32 j = 0;
  for (; j + 8 <= n; j += 8) {
    const u8* e = k + j * kKeyBytes;
#define RDB_LOAD2(at)                                                                                         \
  _mm256_castsi256_ps(_mm256_inserti128_si256(                                                                \
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + (at)))),                    \
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + 48 + (at))), 1))
    const __m256 v0 = RDB_LOAD2(0);
    const __m256 v1 = RDB_LOAD2(16);
    const __m256 v2 = RDB_LOAD2(32);
#undef RDB_LOAD2
    const __m256 hh = _mm256_shuffle_ps(v1, v2, _MM_SHUFFLE(1, 1, 2, 2));
    const __m256i h = _mm256_castps_si256(_mm256_shuffle_ps(v0, hh, _MM_SHUFFLE(2, 0, 3, 0)));
    const __m256 oa = _mm256_shuffle_ps(v0, v1, _MM_SHUFFLE(0, 0, 1, 1));
    const __m256 ob = _mm256_shuffle_ps(v1, v2, _MM_SHUFFLE(2, 2, 3, 3));
    const __m256i o = _mm256_castps_si256(_mm256_shuffle_ps(oa, ob, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256 sa = _mm256_shuffle_ps(v0, v1, _MM_SHUFFLE(1, 1, 2, 2));
    const __m256 sb = _mm256_shuffle_ps(v2, v2, _MM_SHUFFLE(3, 3, 0, 0));
    const __m256i st = _mm256_castps_si256(_mm256_shuffle_ps(sa, sb, _MM_SHUFFLE(2, 0, 2, 0)));
    // offset <= size and value size <= size - offset (unsigned, by bias)
    const __m256i room = _mm256_xor_si256(_mm256_sub_epi32(sizeV, o), bias);
    const __m256i bytes = _mm256_xor_si256(_mm256_and_si256(st, low16), bias);
    range = _mm256_or_si256(range, _mm256_cmpgt_epi32(_mm256_xor_si256(o, bias), limit));
    range = _mm256_or_si256(range, _mm256_cmpgt_epi32(bytes, room));
    // each hash above the one before it
    const __m256i t = _mm256_permutevar8x32_epi32(h, turn);
    const __m256i before = _mm256_blend_epi32(t, turned, 0x01);
    turned = t;
    const __m256i rises = _mm256_cmpgt_epi32(_mm256_xor_si256(h, bias), _mm256_xor_si256(before, bias));
    wrong = _mm256_or_si256(wrong, _mm256_andnot_si256(rises, order));
    order = minusOne;
    // Codes 34..37. A text (35) of one byte or more inside the file whose
    // last byte ends it passes here: that byte is gathered (as the top of
    // the four bytes before the value's end). The rest are looked at one by
    // one.
    const __m256i code = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(st, 16), low8), code34);
    const __m256i checked = _mm256_and_si256(_mm256_cmpgt_epi32(code, minusOne), _mm256_cmpgt_epi32(four, code));
    const __m256i inside = _mm256_andnot_si256(
        _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_xor_si256(o, bias), limit), _mm256_cmpgt_epi32(bytes, room)),
        minusOne);
    const __m256i end = _mm256_add_epi32(o, _mm256_and_si256(st, low16));
    const __m256i text = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi32(code, one), inside),
        _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(st, low16), zero), _mm256_cmpgt_epi32(end, three)));
    const __m256i tail = _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(image), _mm256_sub_epi32(end, four),
                                                       text, 1);
    const __m256i ended = _mm256_and_si256(text, _mm256_cmpeq_epi32(_mm256_srli_epi32(tail, 24), zero));
    int mask = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(ended, checked)));
    if (__builtin_expect(mask != 0, 0)) {
      if (const char* why = CheckEntries(k, j, static_cast<u32>(mask), image, size)) {
        if (_mm256_movemask_epi8(range) == 0) {
          scan.why = why;
          return;
        }
      }
    }
  }
  scan.next = j;
  scan.badRange = _mm256_movemask_epi8(range) != 0;
  scan.unordered = _mm256_movemask_epi8(wrong) != 0;
  if (j) scan.previous = ReadLE32(k + (j - 1) * kKeyBytes);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}
#endif

// Why a run of n (>= 1) key entries cannot be used, or null. The common case
// runs branch-free over all of them, eight entries per step where the
// processor has AVX2 and four (48 bytes) on SSE2: the values inside the file,
// the hashes rising strictly, and which entries are of the checked codes
// 34..37; only those values are then looked at one by one.
const char* CheckKeys(const u8* k, u32 n, const u8* image, u32 size) {
  KeyScan scan;
  scan.previous = ReadLE32(k);
#if defined(RDB_SCAN_AVX2)
  // The gather takes signed 32-bit offsets: images under 2 GB.
  if (n >= 8 && size < 0x80000000u && HasAvx2()) {
    ScanKeysAvx2(k, n, image, size, scan);
    if (scan.why) return scan.why;
  }
#endif
  u32 j = scan.next;
  u32 badRange = scan.badRange, unordered = scan.unordered;
  u32 previous = scan.previous;
#if defined(__SSE2__)
  if (n - j >= 4) {
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i limit = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(size)), bias);
    const __m128i sizeV = _mm_set1_epi32(static_cast<int>(size));
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    const __m128i code34 = _mm_set1_epi32(34);
    const __m128i four = _mm_set1_epi32(4);
    const __m128i minusOne = _mm_set1_epi32(-1);
    // The first entry has no predecessor; a later start compares with the
    // entry before it.
    __m128i order = j == 0 ? _mm_setr_epi32(0, -1, -1, -1) : minusOne;
    __m128i last = _mm_cvtsi32_si128(static_cast<int>(previous));  // lane 0: the hash before the block
    __m128i range = _mm_setzero_si128(), wrong = _mm_setzero_si128();
    for (; j + 4 <= n; j += 4) {
      const u8* e = k + j * kKeyBytes;
      const __m128 v0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e)));
      const __m128 v1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + 16)));
      const __m128 v2 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + 32)));
      const __m128 hh = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(1, 1, 2, 2));
      const __m128i h = _mm_castps_si128(_mm_shuffle_ps(v0, hh, _MM_SHUFFLE(2, 0, 3, 0)));
      const __m128 oa = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(0, 0, 1, 1));
      const __m128 ob = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(2, 2, 3, 3));
      const __m128i o = _mm_castps_si128(_mm_shuffle_ps(oa, ob, _MM_SHUFFLE(2, 0, 2, 0)));
      const __m128 sa = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(1, 1, 2, 2));
      const __m128 sb = _mm_shuffle_ps(v2, v2, _MM_SHUFFLE(3, 3, 0, 0));
      const __m128i st = _mm_castps_si128(_mm_shuffle_ps(sa, sb, _MM_SHUFFLE(2, 0, 2, 0)));
      // offset <= size and value size <= size - offset (unsigned, by bias)
      const __m128i room = _mm_xor_si128(_mm_sub_epi32(sizeV, o), bias);
      const __m128i bytes = _mm_xor_si128(_mm_and_si128(st, low16), bias);
      range = _mm_or_si128(range, _mm_cmpgt_epi32(_mm_xor_si128(o, bias), limit));
      range = _mm_or_si128(range, _mm_cmpgt_epi32(bytes, room));
      // each hash above the one before it
      const __m128i before = _mm_or_si128(_mm_slli_si128(h, 4), last);
      const __m128i rises = _mm_cmpgt_epi32(_mm_xor_si128(h, bias), _mm_xor_si128(before, bias));
      wrong = _mm_or_si128(wrong, _mm_andnot_si128(rises, order));
      order = minusOne;
      last = _mm_srli_si128(h, 12);
      // codes 34..37, looked at one by one
      const __m128i code = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(st, 16), _mm_set1_epi32(0xFF)), code34);
      const __m128i checked = _mm_and_si128(_mm_cmpgt_epi32(code, minusOne), _mm_cmplt_epi32(code, four));
      int mask = _mm_movemask_ps(_mm_castsi128_ps(checked));
      while (mask) {
        const u32 at = j + static_cast<u32>(__builtin_ctz(static_cast<unsigned>(mask)));
        mask &= mask - 1;
        if (const char* why = CheckEntryValue(k + at * kKeyBytes, image, size)) {
          if (!badRange && _mm_movemask_epi8(range) == 0) return why;
        }
      }
    }
    badRange |= static_cast<u32>(_mm_movemask_epi8(range)) != 0;
    unordered |= static_cast<u32>(_mm_movemask_epi8(wrong)) != 0;
    previous = ReadLE32(k + (j - 1) * kKeyBytes);
  }
#endif
  for (; j < n; ++j) {
    const u8* e = k + j * kKeyBytes;
    const u32 h = ReadLE32(e), offset = ReadLE32(e + 4), bytes = ReadLE16(e + 8);
    badRange |= offset > size || bytes > size - offset;
    unordered |= (j != 0) & (h <= previous);
    previous = h;
    if (!badRange && static_cast<u8>(e[10] - 34) < 4) {
      if (const char* why = RDb::CheckValue(e[10], image + offset, bytes)) return why;
    }
  }
  if (badRange) return "value outside the file";
  if (unordered) {
    for (u32 i = 1; i < n; ++i)
      if (ReadLE32(k + i * kKeyBytes) == ReadLE32(k + (i - 1) * kKeyBytes)) return "key hash repeated";
    return "keys out of hash order";
  }
  return nullptr;
}

}  // namespace

// One loaded file: the image (a heap copy, or the open file object's own
// copy of a disk file) and the record array that views it.
struct RDb::Block {
  std::unique_ptr<Block> previous;
  std::unique_ptr<RFileMEM> file;             // holds the image when set
  std::unique_ptr<u8[], FreeDeleter> copy;    // holds the image otherwise
  std::unique_ptr<u8[], FreeDeleter> records; // the Record array
  u8* image = nullptr;
};

// ---------------------------------------------------------------------------
// Key

RDb::Key::Key(const Key& other) : hash(other.hash), size(0), type(0), value(nullptr) {
  SetValue(other.value, other.size, other.type);
}

RDb::Key& RDb::Key::operator=(const Key& other) {
  if (this != &other) {
    hash = other.hash;
    SetValue(other.value, other.size, other.type);
  }
  return *this;
}

RDb::Key::~Key() {
  std::free(value);
  value = nullptr;
}

void RDb::Key::SetValue(const void* data, u32 n, u8 code) {
  R_ASSERT_MSG(n <= 0xFFFF, "RDb::Key::SetValue: %u bytes do not fit a key", n);
  if (n > 0xFFFF) n = 0xFFFF;
  type = code;
  if (n == 0) {
    std::free(value);
    value = nullptr;
    size = 0;
    return;
  }
  u8* block = static_cast<u8*>(std::realloc(value, n));
  if (!block) {
    R_ASSERT_MSG(block, "RDb::Key::SetValue: out of memory (%u bytes)", n);
    return;
  }
  value = block;
  size = static_cast<u16>(n);
  MEMCOPY(value, data, n);
}

// ---------------------------------------------------------------------------
// Record

RDb::KeyRef RDb::Record::KeyAt(s32 index) const {
  if (index < 0 || index >= KeyCount()) return KeyRef();
  if (entries) return EntryKey(entries + static_cast<u32>(index) * kKeyBytes);
  return KeyRef(keys.Data()[index]);
}

RDb::KeyRef RDb::Record::FindKeyByHash(u32 h) const {
  if (entries) {
    const u8* e = entries;
    const s32 at = FindHashIndex(static_cast<s32>(entryCount), h,
                                 [e](s32 i) { return ReadLE32(e + static_cast<u32>(i) * kKeyBytes); });
    return at < 0 ? KeyRef() : EntryKey(e + static_cast<u32>(at) * kKeyBytes);
  }
  const Key* k = keys.Data();
  const s32 at = FindHashIndex(keys.Count(), h, [k](s32 i) { return k[i].hash; });
  return at < 0 ? KeyRef() : KeyRef(k[at]);
}

RDb::KeyRef RDb::Record::FindKey(const char* key) const { return FindKeyByHash(NameHash(key)); }

u8* RDb::Record::GetValue(const char* key, u8 /*type*/) const {
  const KeyRef k = FindKey(key);
  return k ? k.value : nullptr;
}

void RDb::Record::CopyFrom(const Record* source, const char* recordName) {
  if (!source) {
    hash = Hash::Compute(recordName);
    return;
  }
  hash = recordName ? Hash::Compute(recordName) : source->hash;
  for (s32 i = 0; i < source->KeyCount(); ++i) {
    const KeyRef k = source->KeyAt(i);
    Key* copy = keys.AddNew();
    if (!copy) return;
    copy->hash = k.hash;
    copy->SetValue(k.value, k.size, k.type);
  }
}

// ---------------------------------------------------------------------------
// Store

RDb::RDb() : revision(1), cached(nullptr), searches(0) { name[0] = 0; }

RDb::~RDb() { Unload(); }

void RDb::Clear() {
  records.Clear();
  cached = nullptr;
  revision = 1;
}

void RDb::Unload() {
  records.Clear();
  // Newest first, one at a time (no recursion through the chain).
  while (blocks) blocks = std::move(blocks->previous);
  cached = nullptr;
  name[0] = 0;
}

bool RDb::Load(const char* fileName) {
  Clear();
  if (!fileName) return false;
  char path[260];
  int len = std::snprintf(path, sizeof path, "%s.bin", fileName);
  if (len < 0 || len >= static_cast<int>(sizeof path)) {
    LogError(LOG_FILES, "RDb::Load: %s.bin: name too long", fileName);
    return false;
  }
  // The whole file in one read. A disk file's image is the file layer's own
  // heap copy: the store keeps the open object and uses that copy in place.
  // An archive entry may be the archive's memory: it is copied.
  std::unique_ptr<RFileMEM> file(new RFileMEM);
  if (file->Open(path, RFILE_READ | RFILE_WHOLE) != 0) return false;
  const u32 size = file->Length();
  const u8* data = file->GetData();
  std::unique_ptr<Block> block(new Block);
  if (data && !(file->GetFlags() & RFILE_FROM_ARCHIVE)) {
    block->image = const_cast<u8*>(data);
    block->file = std::move(file);
  } else {
    block->copy.reset(static_cast<u8*>(std::malloc(size ? size : 1)));
    if (!block->copy || !data) {
      LogError(LOG_FILES, "RDb::Load: %s: cannot read %u bytes", path, size);
      return false;
    }
    std::memcpy(block->copy.get(), data, size);
    block->image = block->copy.get();
  }
  return Attach(std::move(block), size, path);
}

bool RDb::LoadFromMemory(const void* data, u32 size, const char* label) {
  Clear();
  if (!data && size) return false;
  std::unique_ptr<Block> block(new Block);
  block->copy.reset(static_cast<u8*>(std::malloc(size ? size : 1)));
  if (!block->copy) {
    LogError(LOG_FILES, "RDb::Load: %s: out of memory for %u bytes", label ? label : "", size);
    return false;
  }
  if (size) std::memcpy(block->copy.get(), data, size);
  block->image = block->copy.get();
  return Attach(std::move(block), size, label ? label : "");
}

const char* RDb::CheckValue(u8 type, const u8* v, u32 n) {
  switch (type) {
    case 35:
      // A text ends inside its value (as a rule with its last byte).
      if (n == 0 || (v[n - 1] != 0 && !HasTerminator(v, n))) return "text without terminator";
      return nullptr;
    case 36:
    case 37:
      if (n < kHashImageSize || !HasTerminator(v, 32)) return "name image too short or without terminator";
      return nullptr;
    case 34:
      if (n < kHashImageSize + 2 || !HasTerminator(v, 32)) return "link too short or without terminator";
      return nullptr;
    default:
      return nullptr;  // raw values: any bytes
  }
}

// Checks the image against its own counts, offsets, order, sizes and texts
// and builds the record array that views it. Takes the block: on failure it
// goes with the handle, leaving the store empty.
bool RDb::Attach(std::unique_ptr<Block> block, u32 size, const char* label) {
  const u8* image = block->image;
  const char* why = nullptr;
  u32 bad = 0;
  u32 count = 0;
  if (size < 4) {
    why = "shorter than its record count";
  } else {
    count = ReadLE32(image);
    if (static_cast<u64>(count) * kRecordBytes + 4 > size) why = "record count does not fit the file";
  }
  if (!why && count) {
    block->records.reset(static_cast<u8*>(std::malloc(count * sizeof(Record))));
    if (!block->records) why = "out of memory";
  }
  Record* recs = reinterpret_cast<Record*>(block->records.get());
  u32 previous = 0;
  for (u32 i = 0; !why && i < count; ++i) {
    const u8* r = image + 4 + i * kRecordBytes;
    const u32 hash = ReadLE32(r), keyOffset = ReadLE32(r + 4), keyCount = ReadLE32(r + 12);
    bad = i;
    if (i && hash <= previous) {
      why = hash == previous ? "record hash repeated" : "records out of hash order";
      break;
    }
    previous = hash;
    if (keyCount && static_cast<u64>(keyOffset) + static_cast<u64>(keyCount) * kKeyBytes > size) {
      why = "keys outside the file";
      break;
    }
    if (keyCount && (why = CheckKeys(image + keyOffset, keyCount, image, size))) break;
    Record* rec = new (recs + i) Record;
    rec->hash = hash;
    rec->entryCount = keyCount;
    rec->entries = keyCount ? image + keyOffset : nullptr;
    rec->image = block->image;
  }
  if (why) {
    if (count && bad < count)
      LogError(LOG_FILES, "RDb::Load: %s: bad file (%s, record %u of %u)", label, why, bad, count);
    else
      LogError(LOG_FILES, "RDb::Load: %s: bad file (%s)", label, why);
    return false;
  }
  block->previous = std::move(blocks);
  blocks = std::move(block);
  records.Borrow(recs, static_cast<s32>(count));
  revision = Get<s32, 13>("__rev", "FILE_INFO", 0);
  return true;
}

u32 RDb::GetKeyCount() const {
  u32 n = 0;
  for (const Record& r : records) n += static_cast<u32>(r.KeyCount());
  return n;
}

RDb::Record* RDb::FindRecordByHash(u32 h) const {
  const Record* r = records.Data();
  const s32 at = FindHashIndex(records.Count(), h, [r](s32 i) { return r[i].hash; });
  return at < 0 ? nullptr : const_cast<Record*>(r + at);
}

RDb::Record* RDb::FindRecord(const char* record) const { return FindRecordByHash(NameHash(record)); }

bool RDb::SelectRecord(const char* record) {
  cached = FindRecord(record);
  return cached != nullptr;
}

RDb::Record* RDb::LookupRecord(const char* record) {
  u32 h = NameHash(record);
  if (cached && cached->hash == h) return cached;
  ++searches;
  cached = FindRecordByHash(h);
  return cached;
}

RDb::KeyRef RDb::GetKey(const char* key, const char* record) {
  Record* rec = LookupRecord(record);
  return rec ? rec->FindKey(key) : KeyRef();
}

u8* RDb::Get(const char* key, const char* record, u8 type) {
  Record* rec = LookupRecord(record);
  return rec ? rec->GetValue(key, type) : nullptr;
}

const void* RDb::GetPtr(const char* key, const char* record, const void* def, u8 type) {
  u8* v = Get(key, record, type);
  return v ? v : def;
}

const char* RDb::GetString(const char* key, const char* record, const char* def) {
  const KeyRef k = GetKey(key, record);
  if (!k || !HasTerminator(k.value, k.size)) return def;
  return reinterpret_cast<const char*>(k.value);
}

RDb::Record* RDb::AddRecord(const Record* source, const char* recordName) {
  cached = nullptr;
  Record* rec = records.AddNew();
  if (!rec) return nullptr;
  rec->CopyFrom(source, recordName);
  return rec;
}

void RDb::SortRecords() {
  if (records.IsBorrowed()) return;
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.hash < b.hash; });
  cached = nullptr;
}

NamedValue::NamedValue() : name(), value(0) {}
