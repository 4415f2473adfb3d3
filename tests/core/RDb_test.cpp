/*
 * Tests RDb, the hashed key/record store: images are compiled from source text by the RDbTestData
 * helpers or built byte by byte, loaded with LoadFromMemory or Load, and read through typed
 * getters that bisect records and keys by hash. As the hand-made images show, an image is a u32
 * record count, 16-byte record entries (hash, keys offset, a word written as zero, key count),
 * 12-byte key entries (hash, value offset, 16-bit size, type byte, pad byte) and then the values.
 * Load validation, the one-record cache, name normalisation, records built with AddRecord, deep
 * Key copies and HasTerminator are covered in turn.
 */
#include "engine/core/RDb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Hash.h"
#include "tests/support/TempDir.h"
#include "tests/core/RDbTestData.h"
#include "tests/support/Recorders.h"

namespace {

// Each line is a type keyword or a bare type code (29 for Pos), a key name and a value; bracketed
// lines open records, so the source holds Camera and Levels/Room_Bathroom.
const char kCamera[] =
    "[Camera]\n"
    "distance Near = 0.5\n"
    "distance Far = 2000\n"
    "angle hFov = 60\n"
    "float zoom2D = 1.25\n"
    "u8 AnimNum = 200\n"
    "u16 nChilds = 65535\n"
    "int N_Rows = -7\n"
    "color FogColor = 0x80FF0010\n"
    "s8 OnValue = -3\n"
    "u16b loopStart = 1234\n"
    "s32 fps = 60\n"
    "bool bCyclic = 1\n"
    "byte Raw15 = 255\n"
    "id _id = 4097\n"
    "string Title = Night camera\n"
    "name bhv = AI_Wind\n"
    "29 Pos = 1 2 3\n"
    "[Levels/Room_Bathroom]\n"
    "float vol = 0.75\n";

class RDbTest : public ::testing::Test {
 protected:
  // Each test gets a freshly compiled and loaded store; a failed load aborts the test before its
  // body runs.
  void SetUp() override { ASSERT_TRUE(LoadRdb(db, CompileRdb(kCamera))); }
  RDb db;
};

TEST_F(RDbTest, TypedGettersReadEachLayoutAndDefaultWhenMissing) {
  EXPECT_FLOAT_EQ((db.Get<f32, 5>("Near", "Camera", -1.0f)), 0.5f);
  EXPECT_FLOAT_EQ((db.Get<f32, 5>("Far", "Camera", -1.0f)), 2000.0f);
  EXPECT_FLOAT_EQ((db.Get<f32, 6>("hFov", "Camera", -1.0f)), 60.0f);
  EXPECT_FLOAT_EQ((db.Get<f32, 2>("zoom2D", "Camera", -1.0f)), 1.25f);
  EXPECT_EQ((db.Get<u8, 7>("AnimNum", "Camera", 0)), 200);
  EXPECT_EQ((db.Get<u16, 8>("nChilds", "Camera", 0)), 65535);
  EXPECT_EQ((db.Get<s32, 9>("N_Rows", "Camera", 0)), -7);
  EXPECT_EQ((db.Get<s32, 10>("FogColor", "Camera", 0)), static_cast<s32>(0x80FF0010u));
  EXPECT_EQ((db.Get<s8, 11>("OnValue", "Camera", 0)), -3);
  EXPECT_EQ((db.Get<u16, 12>("loopStart", "Camera", 0)), 1234);
  EXPECT_EQ((db.Get<s32, 13>("fps", "Camera", 0)), 60);
  EXPECT_EQ((db.Get<bool, 14>("bCyclic", "Camera", 0)), 1);
  // Raw15 holds the byte 255, which read as s8 is -1.
  EXPECT_EQ((db.Get<s8, 15>("Raw15", "Camera", 0)), -1);
  EXPECT_EQ((db.Get<u16, 18>("_id", "Camera", 0)), 4097);
  EXPECT_STREQ(db.GetString("Title", "Camera", nullptr), "Night camera");
  // A name value is a zero-ended string in its first 32 bytes followed by the name's hash at
  // offset 32.
  const u8* bhv = static_cast<const u8*>(db.GetPtr<37>("bhv", "Camera", nullptr));
  ASSERT_NE(bhv, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(bhv), "AI_Wind");
  u32 stored;
  std::memcpy(&stored, bhv + 32, 4);
  EXPECT_EQ(stored, Hash::Compute("AI_Wind"));
  const f32* pos = static_cast<const f32*>(db.GetPtr<29>("Pos", "Camera", nullptr));
  ASSERT_NE(pos, nullptr);
  // The bare code 29 stores the three numbers as consecutive f32 values.
  EXPECT_EQ(pos[2], 3.0f);

  // Missing key, missing record: the default, whole.
  EXPECT_FLOAT_EQ((db.Get<f32, 5>("Nowhere", "Camera", 7.5f)), 7.5f);
  EXPECT_EQ((db.Get<s32, 13>("fps", "NoRecord", 42)), 42);
  // The default keeps its full value: 300 comes back although a bool could not hold it.
  EXPECT_EQ((db.Get<bool, 14>("bMissing", "Camera", 300)), 300);
  static const char def[] = "default";
  EXPECT_EQ(db.GetString("Missing", "Camera", def), def);
  EXPECT_EQ(db.GetPtr<31>("rot", "Camera", def), def);
  // The untyped Get returns the key itself, so a missing key yields null rather than the 9.
  EXPECT_EQ(db.Get("Missing", "Camera", 9), nullptr);
}

TEST_F(RDbTest, GettersReadTheStoredBitsWhateverTheCode) {
  // zoom2D is a float stored with code 2; the s32 getter sees its bits.
  f32 f = 1.25f;
  s32 bits;
  std::memcpy(&bits, &f, 4);
  EXPECT_EQ((db.Get<s32, 13>("zoom2D", "Camera", 0)), bits);
  // A value shorter than the getter's type is widened with zeros, not read
  // past its end.
  EXPECT_EQ((db.Get<s32, 13>("AnimNum", "Camera", -1)), 200);
}

TEST_F(RDbTest, ConsecutiveKeysOfOneRecordSearchTheRecordsOnce) {
  // Records are searched only when the requested record differs from the cached one: Near and Far
  // share Camera, so the count rises by one, and switching to Levels/Room_Bathroom adds another.
  u32 before = db.GetRecordSearchCount();
  db.Get<f32, 5>("Near", "Camera", 0.0f);
  db.Get<f32, 5>("Far", "Camera", 0.0f);
  EXPECT_EQ(db.GetRecordSearchCount(), before + 1);
  EXPECT_EQ(db.GetCachedRecord(), db.FindRecord("Camera"));
  db.Get<f32, 2>("vol", "Levels/Room_Bathroom", 0.0f);
  EXPECT_EQ(db.GetRecordSearchCount(), before + 2);
  // A missing record is cached as null and searched again next time.
  db.Get<f32, 2>("vol", "Nope", 0.0f);
  EXPECT_EQ(db.GetCachedRecord(), nullptr);
  // SelectRecord fills the cache without reading a key and reports whether the record exists.
  EXPECT_TRUE(db.SelectRecord("Camera"));
  EXPECT_EQ(db.GetCachedRecord(), db.FindRecord("camera"));
  EXPECT_FALSE(db.SelectRecord("Nope"));
  EXPECT_EQ(db.GetCachedRecord(), nullptr);
}

TEST_F(RDbTest, NamesIgnoreCapitalsAndReadBackslashAsSlash) {
  EXPECT_FLOAT_EQ((db.Get<f32, 2>("VOL", "LEVELS\\room_bathroom", 0.0f)), 0.75f);
  EXPECT_EQ(db.FindRecord("levels/ROOM_BATHROOM"), db.FindRecord("Levels/Room_Bathroom"));
}

TEST_F(RDbTest, LongNamesAreReportedAndStillFound) {
  std::string longKey(40, 'k');
  RDb store;
  ASSERT_TRUE(LoadRdb(store, CompileRdb("[R]\ns32 " + longKey + " = 5\n")));
  AssertRecorder asserts;
  // The 40-character key raises an assertion, yet the lookup still returns its value.
  EXPECT_EQ((store.Get<s32, 13>(longKey.c_str(), "R", 0)), 5);
  EXPECT_FALSE(asserts.empty());
}

TEST(RDbLoad, EmptyFileAndFileWithoutInfoHaveRevisionZero) {
  RDb db;
  // A store that has loaded nothing reports revision 1; an image without revision information
  // reports 0, and Clear goes back to 1.
  EXPECT_EQ(db.GetRevision(), 1);
  std::vector<u8> none = {0, 0, 0, 0};
  // Four zero bytes are a record count of zero, which loads as an empty store.
  ASSERT_TRUE(LoadRdb(db, none));
  EXPECT_EQ(db.GetRecordCount(), 0);
  EXPECT_EQ(db.GetRevision(), 0);
  ASSERT_TRUE(LoadRdb(db, CompileRdb("[A]\ns32 x = 1\n", false)));
  EXPECT_EQ(db.GetRevision(), 0);
  db.Clear();
  EXPECT_EQ(db.GetRevision(), 1);
  EXPECT_EQ(db.GetRecordCount(), 0);
  ASSERT_TRUE(LoadRdb(db, CompileRdb("[A]\ns32 x = 1\n")));
  EXPECT_EQ(db.GetRevision(), 1);
}

TEST(RDbLoad, ReadsFilesBelowTheDataRootAndFailsQuietlyWhenMissing) {
  DataRootScope root(RdbFixtureRoot());
  LogRecorder log;
  RDb db;
  // Load takes the name without extension and reads it below the data root.
  ASSERT_TRUE(db.Load("params+"));
  EXPECT_STREQ(db.GetString("argv", "PARAMS", nullptr),
               "-up Room_Bathroom -dn MiniG_BathFill -lang fr -phase 2");
  EXPECT_EQ(db.GetRevision(), 1);
  // A missing file fails the load, empties the store with revision 1, and writes nothing to the
  // log.
  EXPECT_FALSE(db.Load("no_such_store"));
  EXPECT_EQ(db.GetRecordCount(), 0);
  EXPECT_EQ(db.GetRevision(), 1);
  db.Unload();
  EXPECT_TRUE(log.records().empty());
}

TEST(RDbLoad, EarlierBlocksStayReadableUntilUnload) {
  RDb db;
  ASSERT_TRUE(LoadRdb(db, CompileRdb("[R]\nstring t = first\n")));
  const char* first = db.GetString("t", "R", nullptr);
  ASSERT_STREQ(first, "first");
  // Loading again switches lookups to the new block, but the string from the first block stays
  // readable; Clear keeps it too, and only Unload releases the blocks.
  ASSERT_TRUE(LoadRdb(db, CompileRdb("[R]\nstring t = second\n")));
  EXPECT_STREQ(db.GetString("t", "R", nullptr), "second");
  EXPECT_STREQ(first, "first");  // under the sanitizers: no use after free
  db.Clear();
  EXPECT_STREQ(first, "first");
  db.Unload();
  EXPECT_EQ(db.GetRecordCount(), 0);
  EXPECT_EQ(db.GetCachedRecord(), nullptr);
}

// Hand-made images: one record with one key, the value at the end.
std::vector<u8> OneKeyImage(u8 type, const std::vector<u8>& value) {
  std::vector<u8> img;
  auto put32 = [&](u32 v) {
    for (int i = 0; i < 4; ++i) img.push_back(static_cast<u8>(v >> (8 * i)));
  };
  // Record count 1; record entry of hash, keys offset 20 (4 + 16), zero and key count 1; then the
  // key entry of hash, value offset 32 (20 + 12), 16-bit size, type and pad. For type 7 and value
  // {5} the image is 33 bytes.
  put32(1);
  put32(Hash::Compute("R"));
  put32(20);
  put32(0);
  put32(1);
  put32(Hash::Compute("k"));
  put32(32);
  img.push_back(static_cast<u8>(value.size()));
  img.push_back(static_cast<u8>(value.size() >> 8));
  img.push_back(type);
  img.push_back(0);
  img.insert(img.end(), value.begin(), value.end());
  return img;
}

TEST(RDbLoad, BadFilesFailWithAnErrorNamingTheFile) {
  std::vector<u8> good = CompileRdb(kCamera);
  struct Case {
    const char* what;
    std::vector<u8> image;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"short count", {1, 0}});
  {
    std::vector<u8> img = good;
    // 0x10000000 records of 16 bytes each cannot fit in the image.
    Put32At(img, 0, 0x10000000);
    cases.push_back({"record count past the end", img});
  }
  {
    std::vector<u8> img = good;
    // A keys offset four bytes before the end leaves no room for a 12-byte key entry.
    Put32At(img, 4 + 4, static_cast<u32>(img.size()) - 4);  // first record's keys
    cases.push_back({"keys past the end", img});
  }
  {
    std::vector<u8> img = good;
    Put32At(img, 4 + 12, 0x7FFFFFFF);  // first record's key count
    cases.push_back({"huge key count", img});
  }
  {
    std::vector<u8> img = good;
    // The first key entry's offset is read from the record, and the value offset at +4 of that
    // entry is pointed far beyond the image.
    u32 firstKey = Get32At(img, 4 + 4);
    Put32At(img, firstKey + 4, 0xFFFFFFF0u);  // value offset
    cases.push_back({"value offset past the end", img});
  }
  // Type 35 is text and needs a zero within its size; type 37 is the 36-byte name image seen
  // above; 36 zero bytes count as short for type 34.
  cases.push_back({"text without terminator", OneKeyImage(35, {'a', 'b', 'c'})});
  cases.push_back({"empty text", OneKeyImage(35, {})});
  cases.push_back({"short name image", OneKeyImage(37, std::vector<u8>(20, 0))});
  cases.push_back({"name image without terminator", OneKeyImage(37, std::vector<u8>(36, 'x'))});
  cases.push_back({"short link", OneKeyImage(34, std::vector<u8>(36, 0))});
  {
    std::vector<u8> img = OneKeyImage(7, {5});
    // Offset 28 is the low byte of the key's 16-bit size; raising it to 2 makes the value run one
    // byte past the 33-byte image.
    img[4 + 16 + 8] = 2;  // value size 2 where 1 byte is left
    cases.push_back({"value past the end", img});
  }
  // Every refusal returns false, logs an error naming the label, and leaves the store empty with
  // revision 1.
  for (const Case& c : cases) {
    LogRecorder log;
    RDb db;
    EXPECT_FALSE(db.LoadFromMemory(c.image.data(), static_cast<u32>(c.image.size()), "bad.bin"))
        << c.what;
    EXPECT_TRUE(log.Contains("bad.bin", 'E')) << c.what;
    EXPECT_EQ(db.GetRecordCount(), 0) << c.what;
    EXPECT_EQ(db.GetRevision(), 1) << c.what;
  }
  // The hand-made image itself is sound.
  RDb db;
  EXPECT_TRUE(LoadRdb(db, OneKeyImage(7, {5})));
  EXPECT_EQ((db.Get<u8, 7>("k", "R", 0)), 5);
}

// One record of 29 keys, hashes rising across the unsigned middle: every
// third a text, the rest s32. The keys are checked eight, then four at a
// time, then one by one, so 29 puts a key in every position of each kind of
// block.
struct ManyKeys {
  static const u32 kCount = 29;
  std::vector<u8> img;
  // Offset of key i's 12-byte entry after the count and the one record entry; key 2 is at 44.
  u32 Entry(u32 i) const { return 20 + 12 * i; }
  ManyKeys() {
    auto put32 = [this](u32 v) {
      for (int i = 0; i < 4; ++i) img.push_back(static_cast<u8>(v >> (8 * i)));
    };
    put32(1);
    put32(Hash::Compute("R"));
    put32(20);
    put32(0);
    put32(kCount);
    // Values start after the 29 key entries, at 20 + 12 * 29 = 368, four bytes per key.
    const u32 values = 20 + 12 * kCount;
    for (u32 i = 0; i < kCount; ++i) {
      // Hashes step by 0x07000000 from 0x10000000: key 16 sits at exactly 0x80000000 and key 28 at
      // 0xD4000000, so a signed comparison would see the order break in the middle.
      put32(0x10000000u + i * 0x07000000u);
      put32(values + 4 * i);
      img.push_back(4);
      img.push_back(0);
      // Code 35 marks text and 13 an s32.
      img.push_back(i % 3 == 0 ? 35 : 13);
      img.push_back(0);
    }
    for (u32 i = 0; i < kCount; ++i) {
      const u8 text[4] = {'v', static_cast<u8>('a' + i % 26), 'x', 0};
      // Text keys hold 'v', a letter, 'x' and a zero; s32 keys hold four bytes equal to their
      // index.
      for (u8 b : text) img.push_back(i % 3 == 0 ? b : static_cast<u8>(i));
    }
  }
};

TEST(RDbLoad, AFaultAtAnyKeyOfALongRecordIsRefusedWithItsReason) {
  {
    ManyKeys sound;
    RDb db;
    ASSERT_TRUE(LoadRdb(db, sound.img));
    const RDb::Record* r = db.FindRecord("R");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->KeyCount(), static_cast<s32>(ManyKeys::kCount));
    for (u32 i = 0; i < ManyKeys::kCount; ++i) {
      const RDb::KeyRef k = r->FindKeyByHash(0x10000000u + i * 0x07000000u);
      ASSERT_TRUE(k) << i;
      if (i % 3 == 0) {
        // Bisection finds every key wherever it lies, and a text's second byte is its letter.
        EXPECT_EQ(k.value[1], 'a' + i % 26) << i;
      }
    }
  }
  struct Fault {
    const char* reason;
    u32 from;  // first key index the fault applies to
    void (*apply)(ManyKeys& m, u32 at);
  };
  // The order faults start at key 1 because they copy or lower the hash of the key before.
  const Fault faults[] = {
      {"text without terminator", 0,
       [](ManyKeys& m, u32 at) {
         // Offset +10 is the type byte and +8 the low byte of the size; overwriting byte 3 of the
         // value removes the text's only zero.
         m.img[m.Entry(at) + 10] = 35;
         m.img[Get32At(m.img, m.Entry(at) + 4) + 3] = '!';
       }},
      {"text without terminator", 0, [](ManyKeys& m, u32 at) {
         m.img[m.Entry(at) + 10] = 35;
         m.img[m.Entry(at) + 8] = 0;  // empty
       }},
      {"name image too short or without terminator", 0, [](ManyKeys& m, u32 at) { m.img[m.Entry(at) + 10] = 37; }},
      {"value outside the file", 0, [](ManyKeys& m, u32 at) { Put32At(m.img, m.Entry(at) + 4, 0xFFFFFFF0u); }},
      {"value outside the file", 0,
       [](ManyKeys& m, u32 at) {
         // Moving the value to two bytes before the end makes a 4-byte value run two bytes past
         // the image.
         Put32At(m.img, m.Entry(at) + 4, static_cast<u32>(m.img.size()) - 2);
         m.img[m.Entry(at) + 10] = 35;
       }},
      {"keys out of hash order", 1,
       [](ManyKeys& m, u32 at) { Put32At(m.img, m.Entry(at), Get32At(m.img, m.Entry(at - 1)) - 1); }},
      {"key hash repeated", 1,
       [](ManyKeys& m, u32 at) { Put32At(m.img, m.Entry(at), Get32At(m.img, m.Entry(at - 1))); }},
  };
  for (const Fault& f : faults) {
    for (u32 at = f.from; at < ManyKeys::kCount; ++at) {
      // A fresh image for each position, so exactly one key carries the fault.
      ManyKeys m;
      f.apply(m, at);
      LogRecorder log;
      RDb db;
      EXPECT_FALSE(db.LoadFromMemory(m.img.data(), static_cast<u32>(m.img.size()), "many.bin"))
          << f.reason << " at " << at;
      EXPECT_TRUE(log.Contains(std::string("many.bin: bad file (") + f.reason, 'E')) << f.reason << " at " << at;
    }
  }
}

// Lookups bisect records and keys by hash: a store whose records or keys are
// out of order, or repeat a hash, would hide some of them, so it is refused.
TEST(RDbLoad, RecordsAndKeysOutOfHashOrderOrRepeatedAreRefused) {
  const std::vector<u8> good = CompileRdb(kCamera);
  // Record entries begin at offset 4, 16 bytes each; +4 holds the keys offset and +12 the key
  // count.
  const u32 records = Get32At(good, 0);
  ASSERT_GE(records, 3u);
  // The record with the most keys (Camera), by its entry's offset.
  u32 camera = 0;
  // Camera is found as the record with the most keys rather than by its hash.
  for (u32 i = 0; i < records; ++i)
    if (Get32At(good, 4 + 16 * i + 12) > Get32At(good, 4 + 16 * camera + 12)) camera = i;
  const u32 keys = Get32At(good, 4 + 16 * camera + 4);
  const u32 keyCount = Get32At(good, 4 + 16 * camera + 12);
  ASSERT_GE(keyCount, 4u);
  // Exchanges two equal-sized byte ranges in place, used to reorder whole record or key entries.
  auto swapEntries = [](std::vector<u8>& img, u32 a, u32 b, u32 size) {
    std::vector<u8> t(img.begin() + a, img.begin() + a + size);
    std::copy(img.begin() + b, img.begin() + b + size, img.begin() + a);
    std::copy(t.begin(), t.end(), img.begin() + b);
  };
  struct Case {
    const char* what;
    const char* reason;
    std::vector<u8> image;
  };
  std::vector<Case> cases;
  {
    std::vector<u8> img = good;
    swapEntries(img, 4, 4 + 16, 16);
    cases.push_back({"first two records swapped", "records out of hash order", img});
  }
  {
    std::vector<u8> img = good;
    swapEntries(img, 4, 4 + 16 * (records - 1), 16);
    cases.push_back({"first and last records swapped", "records out of hash order", img});
  }
  {
    std::vector<u8> img = good;
    Put32At(img, 4 + 16, Get32At(img, 4));
    cases.push_back({"second record repeats the first's hash", "record hash repeated", img});
  }
  {
    std::vector<u8> img = good;
    swapEntries(img, keys, keys + 12, 12);
    cases.push_back({"first two keys swapped", "keys out of hash order", img});
  }
  {
    std::vector<u8> img = good;
    swapEntries(img, keys + 12 * (keyCount - 2), keys + 12 * (keyCount - 1), 12);
    cases.push_back({"last two keys swapped", "keys out of hash order", img});
  }
  {
    std::vector<u8> img = good;
    Put32At(img, keys + 12 * (keyCount - 1), Get32At(img, keys + 12 * (keyCount - 2)));
    cases.push_back({"last key repeats the hash before it", "key hash repeated", img});
  }
  {
    std::vector<u8> img = good;
    // The third hash becomes the first's, which is smaller than the second's, so the fault shows
    // as misordering before any repeat is met.
    Put32At(img, keys + 12 * 2, Get32At(img, keys));
    cases.push_back({"third key repeats the first's hash", "keys out of hash order", img});
  }
  for (const Case& c : cases) {
    LogRecorder log;
    RDb db;
    EXPECT_FALSE(db.LoadFromMemory(c.image.data(), static_cast<u32>(c.image.size()), "order.bin"))
        << c.what;
    EXPECT_TRUE(log.Contains("order.bin", 'E')) << c.what;
    EXPECT_TRUE(log.Contains(c.reason, 'E')) << c.what;
    EXPECT_EQ(db.GetRecordCount(), 0) << c.what;
  }
  // Untouched, the same image loads and every key is found by bisection.
  RDb db;
  ASSERT_TRUE(LoadRdb(db, good));
  for (s32 i = 0; i < db.GetRecordCount(); ++i) {
    const RDb::Record* r = db.GetRecordAt(i);
    EXPECT_EQ(db.FindRecordByHash(r->hash), r);
    for (s32 j = 0; j < r->KeyCount(); ++j)
      EXPECT_EQ(r->FindKeyByHash(r->KeyAt(j).hash).value, r->KeyAt(j).value);
  }
}

TEST(RDbLoad, EveryTruncationOfAFileIsRefused) {
  std::vector<u8> good = CompileRdb(kCamera);
  LogRecorder log;
  // Every prefix length from 0 up to one byte short must be refused; the recorder captures the
  // errors logged on the way.
  for (size_t n = 0; n < good.size(); ++n) {
    RDb db;
    EXPECT_FALSE(db.LoadFromMemory(good.data(), static_cast<u32>(n), "cut.bin")) << n;
  }
}

TEST(RDbLoad, BadFileOnDiskIsNamedInTheError) {
  TempDir tmp;
  std::vector<u8> img = CompileRdb(kCamera);
  img.resize(img.size() - 3);
  tmp.Write("broken.bin", img);
  DataRootScope root(tmp.path);
  LogRecorder log;
  RDb db;
  // Load reads broken.bin for the name broken, and the error names that file.
  EXPECT_FALSE(db.Load("broken"));
  EXPECT_TRUE(log.Contains("broken.bin", 'E'));
}

TEST(RDbBuilt, AddRecordCopiesDeeplyAndNeedsSortingBeforeLookups) {
  RDb source;
  ASSERT_TRUE(LoadRdb(source, CompileRdb(kCamera)));
  RDb built;
  // Names chosen so that their hashes come in descending order.
  std::vector<std::string> names = {"a", "b", "c", "d", "e", "f"};
  // Sorted by descending hash, so records are added in the reverse of the order bisection expects.
  std::sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) {
    return Hash::Compute(x.c_str()) > Hash::Compute(y.c_str());
  });
  for (const std::string& n : names) ASSERT_NE(built.AddRecord(source.FindRecord("Camera"), n.c_str()), nullptr);
  EXPECT_EQ(built.GetRecordCount(), 6);
  bool allFound = true;
  // AddRecord appends without sorting, so bisection misses some names until SortRecords runs.
  for (const std::string& n : names) allFound = allFound && built.FindRecord(n.c_str());
  EXPECT_FALSE(allFound);
  built.SortRecords();
  for (const std::string& n : names) {
    EXPECT_FLOAT_EQ((built.Get<f32, 5>("Far", n.c_str(), 0.0f)), 2000.0f) << n;
    EXPECT_STREQ(built.GetString("Title", n.c_str(), nullptr), "Night camera");
  }
  // Deep copies: the values do not point into the source's block.
  const RDb::KeyRef copy = built.GetKey("Title", "a");
  const RDb::KeyRef orig = source.GetKey("Title", "Camera");
  ASSERT_TRUE(copy && orig);
  // The copy's value has its own buffer, which stays readable after the source is unloaded.
  EXPECT_NE(copy->value, orig->value);
  source.Unload();
  EXPECT_STREQ(built.GetString("Title", "a", nullptr), "Night camera");
  // A null name keeps the source's hash.
  RDb::Record* same = built.AddRecord(built.FindRecord("a"), nullptr);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->hash, Hash::Compute("a"));
}

TEST(RDbBuilt, AddRecordRefusesALoadedStore) {
  RDb db;
  ASSERT_TRUE(LoadRdb(db, CompileRdb(kCamera)));
  AssertRecorder asserts;
  // A store filled by loading refuses AddRecord with an assertion and a null result, keeping its
  // records.
  EXPECT_EQ(db.AddRecord(db.FindRecord("Camera"), "x"), nullptr);
  EXPECT_FALSE(asserts.empty());
  EXPECT_NE(db.FindRecord("Camera"), nullptr);
}

TEST(RDbKey, SetValueResizesAndCopiesAndCopiesAreDeep) {
  RDb::Key k;
  // A default key holds type 0, size 0 and no value.
  EXPECT_EQ(k.GetType(), 0);
  EXPECT_EQ(k.size, 0);
  k.SetValue("abcdef", 7, 35);
  EXPECT_STREQ(reinterpret_cast<const char*>(k.value), "abcdef");
  EXPECT_EQ(k.size, 7);
  EXPECT_EQ(k.GetType(), 35);
  u32 v = 0x11223344;
  // SetValue replaces the buffer with a copy of the given bytes and sets size and type together.
  k.SetValue(&v, 4, 13);
  EXPECT_EQ(k.size, 4);
  EXPECT_EQ(std::memcmp(k.value, &v, 4), 0);
  // The copy constructor duplicates the buffer, so later changes to k leave c intact.
  RDb::Key c(k);
  EXPECT_NE(c.value, k.value);
  EXPECT_EQ(std::memcmp(c.value, k.value, 4), 0);
  // A null source with size 0 leaves the key without a buffer while the copy keeps its 4 bytes.
  k.SetValue(nullptr, 0, 7);
  EXPECT_EQ(k.value, nullptr);
  EXPECT_EQ(c.size, 4);
}

TEST(NamedValue, StartsEmpty) {
  NamedValue v;
  EXPECT_EQ(v.value, 0u);
  EXPECT_EQ(v.name.hash, 0u);
  EXPECT_STREQ(v.name.name.c_str(), "");
}

}  // namespace

// A text's end is found wherever it lies in its value, in the first sixteen
// bytes or after them, and never beyond the value's size.
TEST(RDbTerminator, FoundWhereverItLiesWithinTheSize) {
  struct Case {
    u32 size;
    int zeroAt;  // -1: none
    bool found;
  };
  // Sizes straddle the sixteen-byte and 32-byte marks with the zero first, last or absent.
  const Case cases[] = {{0, -1, false}, {1, 0, true},   {1, -1, false},  {15, 14, true}, {15, -1, false},
                        {16, 0, true},  {16, 15, true}, {16, -1, false}, {17, 16, true}, {32, 31, true},
                        {32, 20, true}, {32, -1, false}, {36, 35, true}, {40, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " zero at " << c.zeroAt);
    // The bytes after the value hold a zero that must not count.
    std::vector<u8> bytes(c.size + 1, 'a');
    // The zero just past the size must not count: {16, -1} has a zero at index 16 yet finds none.
    bytes[c.size] = 0;
    if (c.zeroAt >= 0) bytes[static_cast<size_t>(c.zeroAt)] = 0;
    EXPECT_EQ(RDb::HasTerminator(bytes.data(), c.size), c.found);
  }
}
