// The ranc program: a track list in, a ".ran" file out that the engine's
// reader takes back as written; bad lines reported without writing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Half.h"
#include "engine/core/HostFile.h"
#include "engine/scene/AnimFile.h"
#include "engine/scene/REventTable.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace {

// Wraps an argument in single quotes, so the shell passes a path with blanks as one word.
std::string Q(const std::string& s) { return "'" + s + "'"; }

TEST(Ranc, WritesTheFormatByteForByte) {
  TempDir tmp;
  tmp.WriteText("a.txt",
                "track rot 2\n0 0.5 0 0 -0.8660254\n10 0 0 0 1\n"
                "track pos 7\n0 1 -2 0.5\n"
                "track morph 1\n0 0 1\n"
                "track visible 3\n4 1\n");
  const ToolRun r = RunTool("ranc " + Q(tmp.At("a.txt")));
  ASSERT_EQ(r.code, 0) << r.out;
  const std::vector<u8> got = tmp.Read("a.ran");
  auto half = [](f32 f) {
    RHalf h;
    h.FromFloat(f);
    return h.bits;
  };
  // The expected bytes are built by hand: the signature and five zero bytes, then for each kind in
  // turn (rotation, position, scale, morph, visibility) a track count byte. Each track then has a
  // 16-bit key count, a node byte and its keys, all little-endian. Every key but a visibility key
  // ends with the next key's frame, or 0 after the last key.
  std::vector<u8> want = {'V', 't', 's', 'k', 0, 0, 0, 0, 0};
  auto u16le = [&](u32 v) {
    want.push_back(static_cast<u8>(v));
    want.push_back(static_cast<u8>(v >> 8));
  };
  want.push_back(1);        // rotation tracks
  u16le(2);                 // keys
  want.push_back(2);        // node
  u16le((8192u << 1) | 1);  // x 0.5 in the top 15 bits, w negative
  u16le(0);
  u16le(0);
  u16le(10);  // time of the next key
  u16le(0);
  u16le(0);
  u16le(0);
  u16le(0);  // after the last key: not used
  want.push_back(1);
  u16le(1);
  want.push_back(7);
  u16le(half(1.0f));
  u16le(half(-2.0f));
  u16le(half(0.5f));
  u16le(0);
  want.push_back(0);  // scale tracks
  want.push_back(1);
  u16le(1);
  want.push_back(1);
  u16le(8);  // width: two weights
  want.push_back(0);
  want.push_back(255);
  u16le(0);
  want.push_back(1);
  u16le(1);
  want.push_back(3);
  want.push_back(1);
  u16le(4);  // visibility keys carry their own time
  EXPECT_EQ(got, want);
  REventTable t;
  // The engine's reader must take the bytes as written and give one chain per track: rot, pos,
  // morph and visible make 4.
  ASSERT_TRUE(ReadAnimFile(got.data(), static_cast<u32>(got.size()), "a.ran", t));
  EXPECT_EQ(t.GetChainCount(), 4);
}

// Override lines shape a file the normal syntax would not allow. "signature" replaces the tag,
// "count rot 9" writes 9 into the rotation track count at byte 9 (just after the 9-byte header)
// whatever the body holds, and "truncate 12" cuts the file to 12 bytes.
TEST(Ranc, OverridesWriteHostileFiles) {
  TempDir tmp;
  tmp.WriteText("h.txt", "signature Vtsq\ncount rot 9\ntrack pos 0 keys 900\n0 1 1 1\ntruncate 12\n");
  ASSERT_EQ(RunTool("ranc -o " + Q(tmp.At("out.ran")) + " " + Q(tmp.At("h.txt"))).code, 0);
  const std::vector<u8> got = tmp.Read("out.ran");
  ASSERT_EQ(got.size(), 12u);
  EXPECT_EQ(std::string(got.begin(), got.begin() + 4), "Vtsq");
  EXPECT_EQ(got[9], 9);
}

TEST(Ranc, ReportsEveryBadLineAndWritesNothing) {
  TempDir tmp;
  tmp.WriteText("bad.txt",
                "5 1 1 1\n"
                "track spin 0\n"
                "track pos 0\n"
                "3 1 1 1\n"
                "0 1 1\n"
                "track rot 300\n"
                "track morph 0 width\n");
  const ToolRun r = RunTool("ranc " + Q(tmp.At("bad.txt")));
  EXPECT_EQ(r.code, 1);
  const std::string file = tmp.At("bad.txt");
  for (const char* line : {":1: key outside a track", ":2: expected 'track", ":4: the first key is at frame 0",
                           ":5: bad values for a pos key", ":6: expected 'track", ":7: track options"})
    EXPECT_NE(r.out.find(file + line), std::string::npos) << line << "\n" << r.out;
  EXPECT_NE(r.out.find("6 error(s)"), std::string::npos) << r.out;
  EXPECT_FALSE(tmp.Exists("bad.ran"));
  EXPECT_EQ(RunTool("ranc").code, 2);
  EXPECT_EQ(RunTool("ranc " + Q(tmp.At("missing.txt"))).code, 1);
}

// The build's fixture wave.ran must read back with 5 chains and its last rotation key at frame 60.
TEST(RancFixtures, TheBuildMadeTheAnimationFiles) {
  std::string bytes;
  ASSERT_EQ(ReadHostFile((std::string(DVK_FIXTURE_DIR) + "/anim/wave.ran").c_str(), bytes), 0);
  REventTable t;
  ASSERT_TRUE(ReadAnimFile(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()), "wave.ran", t));
  EXPECT_EQ(t.GetChainCount(), 5);
  EXPECT_EQ(t.GetLastKeyFrame(EvtNodeRot), 60);
}

}  // namespace
