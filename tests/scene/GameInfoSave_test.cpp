// The game's save block over the save manager and its card file: buffer
// sizes, where a stream may lie in a file, the verified way back from a
// loaded file, and the critical errors that stop the manager.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/BitStream.h"
#include "engine/scene/GameInfoSave.h"
#include "tests/device/SaveFixture.h"
#include "tests/support/Recorders.h"

using namespace save_test;

namespace {

class GameInfoSaveTest : public SaveTest {};

// What the game's save object can do beyond the public calls: set the
// manager's result as a platform layer would.
class ProbeSave : public GameInfoSave {
 public:
  using SaveManager::SetError;
};

// A stream of n one-byte fields: n + 4 bytes rounded down to even (the
// BitStream layout), so 3000 fields make 3004 bytes and 2998 make 3002.
std::vector<BitStreamField> ByteFields(u32 n) { return std::vector<BitStreamField>(n, BitStreamField{0, 255}); }

// The game's kind of fields: flags, counters, signed values, a full word.
const BitStreamField kGameFields[] = {{0, 1}, {0, 1}, {0, 99}, {-50, 50}, {0, 1000000}, {(s32)0x80000000, 0x7FFFFFFF},
                                      {0, (s32)0xFFFFFFFFu}, {1, 12}, {1, 31}, {1990, 2100}};
constexpr u16 kGameFieldCount = sizeof kGameFields / sizeof kGameFields[0];
const u32 kValuesA[kGameFieldCount] = {1, 0, 42, (u32)-17, 765432, 0x80000001u, 0xDEADBEEFu, 7, 31, 2026};
const u32 kValuesB[kGameFieldCount] = {0, 1, 3, 50, 1, 5, 6, 1, 1, 1990};

void Pack(BitStream& s, const u32* values) {
  for (u16 i = 0; i < kGameFieldCount; ++i) ASSERT_TRUE(s.Set(i, values[i])) << i;
}
void ExpectValues(BitStream& s, const u32* values) {
  for (u16 i = 0; i < kGameFieldCount; ++i) {
    EXPECT_EQ((u32)s.Get(i), values[i]) << "field " << i;
    EXPECT_EQ(s.error, 0) << "field " << i;
  }
}

// Selects file i, queues the operation and steps the block once, as the
// game's frame does.
bool SaveFile(GameInfoSave& save, u8 i) {
  save.SetCurrentFile(i);
  if (!save.StartSave()) return false;
  save.Update();
  return save.GetLastResult() == 0 && save.IsCurrentFileLoaded();
}
bool LoadFile(GameInfoSave& save, u8 i) {
  save.SetCurrentFile(i);
  if (!save.StartLoad(false)) return false;
  save.Update();
  return save.GetLastResult() == 0 && save.IsCurrentFileLoaded();
}

}  // namespace

// Each declared size rounded as the card rounds its regions, the largest
// rounded up to 32; the manager takes the buffer and checks the card.
TEST_F(GameInfoSaveTest, BufferSizeFollowsTheLargestFile) {
  const SaveBannerInfo banner = {"tpl", "Dorvelkin", "save", 1};
  const struct {
    u32 platform;
    std::vector<u32> sizes;
    u32 buffer;
  } cases[] = {
      {PLATFORM_PC, {3000, 500}, 3008}, {PLATFORM_PC, {500, 3000}, 3008}, {PLATFORM_PC, {3000, 3000, 3000}, 3008},
      {PLATFORM_PC, {1}, 32},           {PLATFORM_PC, {28}, 32},          {PLATFORM_PC, {29}, 32},
      {PLATFORM_PC, {60}, 64},          {PLATFORM_PC, {3005}, 3008},      {PLATFORM_PC, {3007}, 3008},      {PLATFORM_PC, {3008}, 3040},
      {PLATFORM_WII, {3000, 500}, 3008}, {PLATFORM_WII, {33}, 64},        {PLATFORM_WII, {1}, 32},
  };
  const char* names[] = {"a.bin", "b.bin", "c.bin"};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "platform " << c.platform << ", first size " << c.sizes[0]);
    SetPlatform(c.platform);
    TempDir dir;
    SetCardAt(dir.At("Dorvelkin.sav"));
    std::vector<SaveFileRef> files;
    for (size_t i = 0; i < c.sizes.size(); ++i) files.push_back({names[i], c.sizes[i]});
    files.push_back({"", 0});
    AssertRecorder asserts;
    GameInfoSave save;
    ASSERT_TRUE(save.Init(files.data(), c.platform == PLATFORM_WII ? &banner : nullptr));
    EXPECT_TRUE(asserts.empty());
    EXPECT_EQ(save.GetDataBufferSize(), c.buffer);
    EXPECT_EQ(save.GetDeclaredFileCount(), c.sizes.size());
    EXPECT_EQ(save.GetFileCount(), c.sizes.size());
    EXPECT_TRUE(save.IsInitialised());
    // The buffer starts zero-filled.
    const u32 n = save.GetDataBufferSize();
    EXPECT_EQ(std::vector<u8>(save.GetDataBuffer(), save.GetDataBuffer() + n), std::vector<u8>(n, 0));
  }
}

// Declarations the block refuses or reports.
TEST_F(GameInfoSaveTest, BadDeclarationsAreReported) {
  {
    const SaveFileRef none[] = {{"", 0}};
    LogRecorder log;
    GameInfoSave save;
    EXPECT_FALSE(save.Init(none, nullptr));
    EXPECT_TRUE(log.Contains("GameInfoSave::Init", 'E'));
    EXPECT_EQ(save.GetDataBuffer(), nullptr);
    EXPECT_FALSE(save.StreamPreSave(0));
  }
  {
    const SaveFileRef huge[] = {{"big.bin", 0xFFFFFFF0u}, {"", 0}};
    LogRecorder log;
    GameInfoSave save;
    EXPECT_FALSE(save.Init(huge, nullptr));
    EXPECT_TRUE(log.Contains("more than a save card holds", 'E'));
    EXPECT_EQ(save.GetDataBuffer(), nullptr);
  }
  SetPlatform(PLATFORM_WII);
  const SaveBannerInfo banner = {"tpl", "Dorvelkin", "save", 1};
  const struct {
    const char* name;
    bool banner;
    const char* message;
  } wii[] = {
      {"twelve_chars", true, "Savegame filename too long"},
      {"baby1.bin", false, "i_BannerInfo MUST be declared for Wii projects"},
  };
  for (const auto& c : wii) {
    SCOPED_TRACE(c.message);
    const SaveFileRef files[] = {{c.name, 3000}, {"", 0}};
    AssertRecorder asserts;
    GameInfoSave save;
    save.Init(files, c.banner ? &banner : nullptr);
    ASSERT_EQ(asserts.count(), 1u);
    EXPECT_NE(asserts.last().msg.find(c.message), std::string::npos) << asserts.last().msg;
  }
}

// A stream must end before the file's last byte (the card's checksum of the
// region): at or beyond it both directions refuse and copy nothing. The
// file of 3000 bytes has a region of 3004.
TEST_F(GameInfoSaveTest, AStreamMustEndBeforeTheFilesLastByte) {
  const SaveFileRef files[] = {{"baby1.bin", 3000}, {"tiny.bin", 8}, {"", 0}};
  const struct {
    u32 fields;  // one-byte fields
    u32 offset;
    u8 file;
    bool fits;
  } cases[] = {
      {3000, 0, 0, false},          // 3004 bytes: exactly the file
      {2998, 0, 0, true},           // 3002 bytes
      {2998, 1, 0, true},           // ends one byte short of the file
      {2998, 2, 0, false},          // reaches its end
      {2998, 0xFFFFFFFFu, 0, false},  // an offset that wraps 32 bits
      {1, 2999, 0, true},           // 4 bytes ending at 3003
      {1, 3000, 0, false},
      {4, 0, 1, true},              // 8 bytes in the 12-byte region
      {8, 0, 1, false},             // 12 bytes: the small file, though the buffer holds it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fields << " fields at " << c.offset << " in file " << (int)c.file);
    GameInfoSave save;
    ASSERT_TRUE(save.Init(files, nullptr));
    save.SetCurrentFile(c.file);
    const std::vector<BitStreamField> fields = ByteFields(c.fields);
    save.GetStream().Init(fields.data(), (u16)c.fields);
    for (u32 i = 0; i < c.fields; ++i) save.GetStream().Set(i, 0x5A);
    const std::vector<u8> before(save.GetDataBuffer(), save.GetDataBuffer() + save.GetDataBufferSize());

    LogRecorder log;
    EXPECT_EQ(save.StreamPreSave(c.offset), c.fits);
    EXPECT_EQ(log.Contains("Stream will save out of file buffer size", 'E'), !c.fits);
    if (!c.fits) {
      EXPECT_EQ(std::vector<u8>(save.GetDataBuffer(), save.GetDataBuffer() + save.GetDataBufferSize()), before);
    } else {
      EXPECT_EQ(std::memcmp(save.GetDataBuffer() + c.offset, save.GetStream().Data(), save.GetStream().Size()), 0);
    }

    log.clear();
    const std::vector<u8> stream(save.GetStream().Data(), save.GetStream().Data() + save.GetStream().Size());
    BitStream* back = save.StreamPostLoad(c.offset, true);
    EXPECT_EQ(back != nullptr, c.fits);
    EXPECT_EQ(log.Contains("Stream will save out of file buffer size (", 'E'), !c.fits);
    EXPECT_EQ(std::vector<u8>(save.GetStream().Data(), save.GetStream().Data() + save.GetStream().Size()), stream);
  }
}

// Fields packed, saved to the card, changed, and loaded back verified by a
// block that starts from the card alone.
TEST_F(GameInfoSaveTest, FieldsSurviveTheCard) {
  {
    GameInfoSave save;
    ASSERT_TRUE(save.Init(GameFiles(), nullptr));
    save.GetStream().Init(kGameFields, kGameFieldCount);
    Pack(save.GetStream(), kValuesA);
    save.SetCurrentFile(1);
    // The game's own header before the stream (a file has data when its
    // first bytes are not all zero).
    std::memcpy(save.GetDataBuffer(), "DVKSAVE1", 8);
    ASSERT_TRUE(save.StreamPreSave(16));
    ASSERT_TRUE(SaveFile(save, 1));
    EXPECT_TRUE(save.FileHasData(1));
    EXPECT_FALSE(save.FileHasData(0));
    EXPECT_EQ(save.CountFilesWithData(), 1u);
    // The region on the card holds the stream at the offset.
    const std::vector<u8> card = CardBytes();
    ASSERT_EQ(card.size(), kCard);
    EXPECT_EQ(std::memcmp(card.data() + kRegion + 16, save.GetStream().Data(), save.GetStream().Size()), 0);
    Pack(save.GetStream(), kValuesB);
  }
  GameInfoSave save;
  ASSERT_TRUE(save.Init(GameFiles(), nullptr));
  save.GetStream().Init(kGameFields, kGameFieldCount);
  Pack(save.GetStream(), kValuesB);
  EXPECT_EQ(save.CountFilesWithData(), 1u);
  ASSERT_TRUE(LoadFile(save, 1));
  LogRecorder log;
  ASSERT_EQ(save.StreamPostLoad(16, true), &save.GetStream());
  EXPECT_TRUE(log.Contains("Checksum OK!", 'I'));
  ExpectValues(save.GetStream(), kValuesA);
}

// A loaded stream whose bytes changed after saving fails the check, and the
// stream keeps what it held; unverified, the bytes are taken as they are.
TEST_F(GameInfoSaveTest, AChangedStreamFailsAndKeepsTheOldData) {
  constexpr u32 kOffset = 40;
  GameInfoSave save;
  ASSERT_TRUE(save.Init(GameFiles(), nullptr));
  BitStream& s = save.GetStream();
  s.Init(kGameFields, kGameFieldCount);
  const u32 size = s.Size();
  const struct {
    const char* what;
    u32 at;  // byte of the stream
    u8 flip;
  } cases[] = {
      {"first data byte", 0, 0x01},
      {"last data byte", size - 4, 0x80},
      {"checksum byte", size - 3, 0xFF},
      {"field count, low byte", size - 2, 0x01},
      {"field count, high byte", size - 1, 0x01},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    save.SetCurrentFile(0);
    Pack(s, kValuesA);
    ASSERT_TRUE(save.StreamPreSave(kOffset));
    save.GetDataBuffer()[kOffset + c.at] ^= c.flip;
    Pack(s, kValuesB);
    const std::vector<u8> held(s.Data(), s.Data() + size);

    LogRecorder log;
    EXPECT_EQ(save.StreamPostLoad(kOffset, true), nullptr);
    EXPECT_TRUE(log.Contains("Verify checksum KO!", 'I'));
    EXPECT_EQ(std::vector<u8>(s.Data(), s.Data() + size), held);
    ExpectValues(s, kValuesB);

    EXPECT_EQ(save.StreamPostLoad(kOffset, false), &s);
    EXPECT_EQ(std::memcmp(s.Data(), save.GetDataBuffer() + kOffset, size), 0);
    EXPECT_FALSE(s.VerifyChecksum());
  }
}

// A file written with another field table of the same byte size: the
// region reads back whole from the card, but the field count in the
// trailer tells the stream apart.
TEST_F(GameInfoSaveTest, AStreamOfAnotherTableFailsTheCheck) {
  const std::vector<BitStreamField> nine = ByteFields(9);
  std::vector<BitStreamField> ten = ByteFields(8);
  ten.push_back({0, 1});
  ten.push_back({0, 127});  // 8 x 8 + 1 + 7 bits: the same 9 bytes, 12 with the trailer
  {
    GameInfoSave save;
    ASSERT_TRUE(save.Init(GameFiles(), nullptr));
    save.GetStream().Init(nine.data(), 9);
    for (u32 i = 0; i < 9; ++i) save.GetStream().Set(i, i * 3);
    save.SetCurrentFile(2);
    ASSERT_TRUE(save.StreamPreSave(0));
    ASSERT_TRUE(SaveFile(save, 2));
  }
  GameInfoSave save;
  ASSERT_TRUE(save.Init(GameFiles(), nullptr));
  save.GetStream().Init(ten.data(), 10);
  ASSERT_EQ(save.GetStream().Size(), 12u);
  ASSERT_TRUE(LoadFile(save, 2));
  EXPECT_EQ(save.StreamPostLoad(0, true), nullptr);
  EXPECT_EQ(std::vector<u8>(save.GetStream().Data(), save.GetStream().Data() + 12), std::vector<u8>(12, 0));
}

// The critical error by the manager's last result: only class 2 sets it,
// by its system code.
TEST_F(GameInfoSaveTest, CriticalErrorsByCode) {
  const struct {
    int code;
    int result;  // the error class
    s8 critical;
    bool asserts;
  } cases[] = {
      {-64, 2, 0, false}, {-3, 2, 1, false}, {-2, 2, 1, false}, {-4, 2, 2, false}, {-11, 2, -1, true},
      {-9, 2, -1, true},  {-15, 3, -1, false}, {-5, 3, -1, false}, {-20, 1, -1, false}, {0, 0, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ProbeSave save;
    ASSERT_TRUE(save.Init(GameFiles(), nullptr));
    AssertRecorder asserts;
    LogRecorder log;
    save.SetError(c.code);
    save.Update();
    EXPECT_EQ(save.GetLastResult(), c.result);
    EXPECT_EQ(save.GetCriticalError(), c.critical);
    ASSERT_EQ(asserts.count(), c.asserts ? 1u : 0u);
    if (c.asserts) {
      EXPECT_EQ(asserts.last().msg, "WARNING: unknown GetLastSysError");
    }
  }
}

// With system error -4 the critical error is 2 and the manager is not
// stepped: a save queued then waits a frame, while the block works out the
// error again (the retry cleared it), and runs in the next.
TEST_F(GameInfoSaveTest, ACriticalErrorStopsTheManager) {
  ProbeSave save;
  ASSERT_TRUE(save.Init(GameFiles(), nullptr));
  save.GetStream().Init(kGameFields, kGameFieldCount);
  Pack(save.GetStream(), kValuesA);
  save.SetError(-4);
  save.Update();
  ASSERT_EQ(save.GetCriticalError(), 2);
  save.Update();
  EXPECT_EQ(save.GetCriticalError(), 2);  // stays until the game acts

  save.SetCurrentFile(0);
  ASSERT_TRUE(save.StreamPreSave(0));
  ASSERT_TRUE(save.StartSave());
  save.Update();
  EXPECT_EQ(save.GetPendingOperation(), SaveManager::OP_SAVE);
  EXPECT_EQ(CardBytes(), FormattedCard());
  EXPECT_EQ(save.GetCriticalError(), -1);

  save.Update();
  EXPECT_EQ(save.GetPendingOperation(), SaveManager::OP_NONE);
  EXPECT_TRUE(save.FileHasData(0));
  EXPECT_EQ(std::memcmp(CardBytes().data(), save.GetStream().Data(), save.GetStream().Size()), 0);
}

// A second Init declares anew: a smaller list gets a smaller buffer, and
// the manager works with it.
TEST_F(GameInfoSaveTest, InitAgainDeclaresAnew) {
  GameInfoSave save;
  ASSERT_TRUE(save.Init(GameFiles(), nullptr));
  const SaveFileRef small[] = {{"opts.bin", 100}, {"", 0}};
  TempDir dir;
  SetCardAt(dir.At("Options.sav"));
  LogRecorder log;
  ASSERT_TRUE(save.Init(small, nullptr));
  EXPECT_FALSE(log.Contains("", 'E'));
  EXPECT_EQ(save.GetDataBufferSize(), 128u);
  EXPECT_EQ(save.GetFileCount(), 1);
  save.GetStream().Init(kGameFields, kGameFieldCount);
  Pack(save.GetStream(), kValuesA);
  save.SetCurrentFile(0);
  ASSERT_TRUE(save.StreamPreSave(4));
  ASSERT_TRUE(SaveFile(save, 0));
  EXPECT_EQ(ReadFile(dir.At("Options.sav")).size(), 104u + 4u);
}
