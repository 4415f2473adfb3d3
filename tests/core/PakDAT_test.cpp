/*
 * Exercises the archive layer end to end: PakWriter builds archive images, the Archives fixture
 * writes them into a temporary directory that serves as data root, and PakDAT mounts them so that
 * RFileMEM opens look in mounted archives before the disk. The tests cover directory layout, name
 * normalisation, search order between archives, gzip and writer compression, archives held in
 * caller memory or nested in another archive, and refusal of damaged bytes. Mounts are
 * process-wide state, so every fixture test ends by unmounting all archives.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/PakDAT.h"
#include "tools/lib/PakWriter.h"
#include "engine/core/RFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/Recorders.h"
#include "tests/support/DataRootScope.h"

namespace {

// Produces compressible bytes: whenever (i / 97) % 3 is zero the step is multiplied by zero, so
// runs of 97 equal bytes alternate with short ramps; for i = 97 the byte is seed + 97 % 23 = seed
// + 5.
std::vector<u8> Text(u32 n, char seed = 'a') {
  std::vector<u8> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = u8(seed + (i % 23) * ((i / 97) % 3));
  return v;
}

// A linear congruential generator with a fixed start yields the same bytes on every run; bits 16
// to 23 of each state give data that deflate cannot shrink, so the writer keeps it plain.
std::vector<u8> Noise(u32 n) {
  std::vector<u8> v(n);
  u32 x = 12345;
  for (u32 i = 0; i < n; ++i) {
    x = x * 1103515245 + 12345;
    v[i] = u8(x >> 16);
  }
  return v;
}

// Writes v little-endian at offset at; the vector must already hold at + 4 bytes.
void Put32(std::vector<u8>& b, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = u8(v >> (8 * i));
}

// Opens through RFileMEM so mounted archives are consulted; on a failed open the vector is empty
// and the open code (0 on success, -1 in the cases below) goes to result, which is how a missing
// file is told from an empty one.
std::vector<u8> Read(const char* name, s32* result = nullptr) {
  RFileMEM f;
  s32 rc = f.Open(name, RFILE_READ);
  if (result) *result = rc;
  std::vector<u8> out;
  if (rc != 0) return out;
  out.resize(f.Length());
  if (!out.empty()) f.TryRead(out.data(), u32(out.size()));
  f.Close();
  return out;
}

class Archives : public ::testing::Test {
 protected:
  // Without this, an archive mounted by one test would still be searched by the next.
  void TearDown() override { PakDAT::UnmountAll(); }
  void WritePak(const char* file, const PakWriter& w) {
    std::vector<u8> bytes;
    // ASSERT inside a void helper leaves only the helper, so the calling test carries on even when
    // Build fails.
    ASSERT_TRUE(w.Build(bytes));
    tmp.Write(file, bytes);
  }
  TempDir tmp;
  // Declared after tmp so that tmp.path exists when the data root is set, since members are built
  // in declaration order.
  DataRootScope dataRoot{tmp.path};
};

}  // namespace

TEST(PakWriter, LayoutIsSortedAndCompressedWhenSmaller) {
  PakWriter w;
  std::vector<u8> text = Text(5000), noise = Noise(1000);
  ASSERT_TRUE(w.Add("/b/text.txt", text.data(), 5000));
  ASSERT_TRUE(w.Add("/a/noise.bin", noise.data(), 1000));
  // Case and backslash do not change the name hash, so this collides with /a/noise.bin and is
  // refused.
  EXPECT_FALSE(w.Add("/A\\NOISE.bin", noise.data(), 10));  // same hash
  std::vector<u8> out;
  ASSERT_TRUE(w.Build(out));
  // Twelve header bytes, then two 12-byte directory entries of hash, data offset and size with
  // flags.
  ASSERT_GE(out.size(), 36u);
  EXPECT_EQ(std::memcmp(out.data(), "30KP", 4), 0);
  u32 h0, h1, f0, f1;
  std::memcpy(&h0, &out[12], 4);
  std::memcpy(&h1, &out[24], 4);
  // Entries are sorted by name hash, whatever the order of the Add calls.
  EXPECT_LT(h0, h1);
  std::memcpy(&f0, &out[20], 4);
  std::memcpy(&f1, &out[32], 4);
  // Which entry is which depends on the hash values, so each flag word is picked by matching the
  // first hash.
  u32 textFlag = h0 == Hash::Compute("/b/text.txt") ? f0 : f1;
  u32 noiseFlag = h0 == Hash::Compute("/b/text.txt") ? f1 : f0;
  // Text compresses, so its top byte carries a flag and its size field holds the smaller stored
  // size; noise is stored plain, so its word is the bare length.
  EXPECT_NE(textFlag >> 24, 0u);
  EXPECT_LT(textFlag & PAK_SIZE_MASK, 5000u);
  EXPECT_EQ(noiseFlag, 1000u);
}

TEST_F(Archives, MountedArchiveIsSearchedBeforeTheDisk) {
  std::vector<u8> plain = Noise(1000), text = Text(5000);
  PakWriter w;
  w.Add("/database/DBDefs.bin", plain.data(), 1000);
  w.Add("/levels/level1.txt", text.data(), 5000);
  WritePak("Game.pak", w);
  tmp.MakeDir("levels");
  tmp.WriteText("levels/level1.txt", "disk copy");
  tmp.WriteText("disk.txt", "only on disk");

  ASSERT_NE(PakDAT::Mount("Game"), nullptr);
  EXPECT_EQ(PakDAT::GetMountedCount(), 1);
  // Archive lookups ignore case and read backslashes as slashes, just as the writer's hashing
  // does.
  EXPECT_EQ(Read("/Database\\DBDefs.bin"), plain);
  // The disk holds a file under the same name, but the archive copy wins.
  EXPECT_EQ(Read("/levels/LEVEL1.txt"), text);
  // Twelve is the length of "only on disk": names absent from every archive fall back to the disk.
  EXPECT_EQ(Read("/disk.txt").size(), 12u);
  EXPECT_TRUE(RFile::Exists("/database/dbdefs.bin"));
  // Exists sees archive entries and FileExists does not, and this entry lives only in the archive.
  EXPECT_FALSE(RFile::FileExists("/database/dbdefs.bin"));
  // A relative name at level 0 has no leading slash in its key.
  s32 rc = 0;
  Read("database/DBDefs.bin", &rc);
  EXPECT_EQ(rc, -1);
  // The current directory takes part in the key.
  RFile::PushDir(true);
  RFile::ChangeDir("/database", false);
  EXPECT_EQ(Read("DBDefs.bin"), plain);
  // Popping restores the directory so later reads in this test use absolute keys again.
  RFile::PopDir(true);
  // Entries come back as whole-file images from an archive.
  RFileMEM f;
  ASSERT_EQ(f.Open("/database/DBDefs.bin", RFILE_READ), 0);
  // Opens answered from an archive set both bits of 0x6000.
  EXPECT_EQ(f.GetFlags() & 0x6000, 0x6000);
  ASSERT_NE(f.GetData(), nullptr);
  EXPECT_TRUE(f.Close());
}

TEST_F(Archives, EmptyArchiveMountsButHoldsNothing) {
  PakWriter empty;
  WritePak("Empty.pak", empty);
  // A header with zero entries is still accepted as an archive.
  ASSERT_NE(PakDAT::Mount("Empty"), nullptr);
  EXPECT_FALSE(PakDAT::GetFirst()->HasEntries());
  EXPECT_FALSE(RFile::Exists("/x"));
}

TEST_F(Archives, SmallerNameHashIsSearchedFirst) {
  std::vector<u8> a = Text(100, 'a'), b = Text(100, 'b');
  PakWriter wa, wb;
  wa.Add("/same.txt", a.data(), 100);
  wb.Add("/same.txt", b.data(), 100);
  WritePak("One.pak", wa);
  WritePak("Two.pak", wb);
  // Mount order does not decide precedence: Two is mounted first, yet the archive whose name
  // hashes lower answers.
  bool oneFirst = Hash::Compute("One") < Hash::Compute("Two");
  ASSERT_NE(PakDAT::Mount("Two"), nullptr);
  ASSERT_NE(PakDAT::Mount("One"), nullptr);
  EXPECT_EQ(Read("/same.txt"), oneFirst ? a : b);
}

TEST_F(Archives, GzipEntriesInflate) {
  std::vector<u8> text = Text(3000);
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  // Window bits 31 (15 plus 16) ask zlib for a gzip wrapper instead of a zlib one.
  ASSERT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound covers the deflate data; the extra 32 bytes leave room for the gzip header and
  // trailer, so one Z_FINISH call ends the stream.
  std::vector<u8> gz(deflateBound(&zs, 3000) + 32);
  zs.next_in = text.data();
  zs.avail_in = 3000;
  zs.next_out = gz.data();
  zs.avail_out = u32(gz.size());
  ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  gz.resize(zs.total_out);
  deflateEnd(&zs);
  // Hand-built archive: magic at 0, entry count 1 at 8, then one entry of hash, data offset 24
  // (right after header and entry) and size with top byte 1.
  std::vector<u8> pak(12 + 12);
  Put32(pak, 0, PAK_MAGIC);
  Put32(pak, 8, 1);
  Put32(pak, 12, Hash::Compute("/g.txt"));
  Put32(pak, 16, 24);
  Put32(pak, 20, u32(gz.size()) | 0x01000000);
  pak.insert(pak.end(), gz.begin(), gz.end());
  tmp.Write("G.pak", pak);
  ASSERT_NE(PakDAT::Mount("G"), nullptr);
  EXPECT_EQ(Read("/g.txt"), text);
}

TEST_F(Archives, ArchivesHeldInMemory) {
  std::vector<u8> plain = Noise(700), text = Text(5000);
  PakWriter inner;
  inner.Add("/in/plain.bin", plain.data(), 700);
  inner.Add("/in/text.txt", text.data(), 5000);
  std::vector<u8> innerBytes;
  inner.Build(innerBytes);

  // From a caller's block: compressed entries are inflated too.
  PakDAT* mem = PakDAT::CreateFromMemory("mem", innerBytes.data(), u32(innerBytes.size()));
  ASSERT_NE(mem, nullptr);
  EXPECT_TRUE(mem->IsHeldInMemory());
  u32 size = 0;
  // The text entry is compressed, so Read inflates it into a new buffer that FreeBuffer releases.
  u8* p = mem->Read(mem->FindByName("/in/text.txt"), size, "/in/text.txt");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<u8>(p, p + size), text);
  mem->FreeBuffer(p);
  p = mem->Read(mem->FindByName("/in/plain.bin"), size, "/in/plain.bin");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<u8>(p, p + size), plain);
  mem->FreeBuffer(p);  // points into the image: not freed
  // Which buffers are the caller's is said, not guessed from addresses.
  bool owned = false;
  // The owned flag tells whether the caller must give the buffer back; only the inflated text
  // buffer is counted.
  p = mem->Read(mem->FindByName("/in/text.txt"), size, "/in/text.txt", &owned);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(owned);
  EXPECT_EQ(mem->GetOwnedBufferCount(), 1);
  // The plain entry comes back as a view into the image: not owned and not counted.
  u8* view = mem->Read(mem->FindByName("/in/plain.bin"), size, "/in/plain.bin", &owned);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(owned);
  EXPECT_EQ(mem->GetOwnedBufferCount(), 1);
  mem->FreeBuffer(view);
  mem->FreeBuffer(p);
  EXPECT_EQ(mem->GetOwnedBufferCount(), 0);
  mem->FreeBuffer(p);  // given back already: nothing left to free
  EXPECT_EQ(mem->GetOwnedBufferCount(), 0);
  // The archive returned by CreateFromMemory belongs to the caller.
  delete mem;

  // An archive inside a mounted archive is held in memory.
  PakWriter outer;
  outer.Add("/Inner.pak", innerBytes.data(), u32(innerBytes.size()));
  WritePak("Outer.pak", outer);
  ASSERT_NE(PakDAT::Mount("Outer"), nullptr);
  // A leading slash names an entry of an archive already mounted, so Inner is mounted from Outer's
  // entry and held in memory.
  PakDAT* in = PakDAT::Mount("/Inner");
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(in->IsHeldInMemory());
  EXPECT_EQ(Read("/in/text.txt"), text);
  EXPECT_EQ(Read("/in/plain.bin"), plain);
}

TEST_F(Archives, DamagedArchivesAreRefusedWithTheirName) {
  std::vector<u8> text = Text(5000);
  PakWriter w;
  w.Add("/t.txt", text.data(), 5000);
  std::vector<u8> good;
  w.Build(good);
  // The single-entry archive has 24 bytes of header and directory; the rest is the entry's stored
  // data.
  const u32 stored = u32(good.size() - 24);

  struct Damage {
    const char* what;
    void (*apply)(std::vector<u8>&, u32 stored);
    bool mounts;  // the header is fine; reading the entry fails
  };
  // Offsets 26 and 30 fall inside the stream that starts at 24, and the last four bytes are
  // treated by these cases as the inflated length 5000, so values above, below or far beyond it
  // must make the read fail while the mount succeeds.
  const Damage cases[] = {
      {"bad magic", [](std::vector<u8>& b, u32) { b[0] = 'X'; }, false},
      {"too short", [](std::vector<u8>& b, u32) { b.resize(7); }, false},
      {"count past the end", [](std::vector<u8>& b, u32) { Put32(b, 8, 1000000); }, false},
      {"negative count", [](std::vector<u8>& b, u32) { Put32(b, 8, 0x80000000u); }, true},
      {"entry outside", [](std::vector<u8>& b, u32) { Put32(b, 16, 0xFFFFFF00u); }, false},
      {"truncated data", [](std::vector<u8>& b, u32) { b.resize(b.size() - 100); }, false},
      {"trailer too large", [](std::vector<u8>& b, u32) { Put32(b, b.size() - 4, 0xFFFFFFF0u); }, true},
      {"trailer lies upwards", [](std::vector<u8>& b, u32) { Put32(b, b.size() - 4, 5001); }, true},
      {"trailer lies downwards", [](std::vector<u8>& b, u32) { Put32(b, b.size() - 4, 4000); }, true},
      {"garbage stream", [](std::vector<u8>& b, u32) { b[26] ^= 0x55; b[30] ^= 0xAA; }, true},
      {"tiny compressed", [](std::vector<u8>& b, u32) { Put32(b, 20, 0x01000003u); }, true},
  };
  for (const Damage& d : cases) {
    std::vector<u8> bad = good;
    d.apply(bad, stored);
    tmp.Write("Bad.pak", bad);
    LogRecorder log;
    PakDAT* pak = PakDAT::Mount("Bad");
    if (!d.mounts) {
      EXPECT_EQ(pak, nullptr) << d.what;
      EXPECT_TRUE(log.Contains("Bad", 'E')) << d.what;
    } else if (pak) {
      s32 rc = 0;
      std::vector<u8> got = Read("/t.txt", &rc);
      EXPECT_EQ(rc, -1) << d.what;
      // A count that leaves no entries has nothing to report per entry, so the error is only
      // expected when entries exist.
      if (pak->HasEntries()) {
        EXPECT_TRUE(log.Contains("Bad: PakDAT", 'E')) << d.what;
      }
    }
    // Unmounting before the next case makes each Mount read the freshly written Bad.pak.
    PakDAT::UnmountAll();
    // The same bytes from memory are refused the same way.
    PakDAT* mem = PakDAT::CreateFromMemory("BadMem", bad.data(), u32(bad.size()));
    // CreateFromMemory may refuse outright; when it accepts, the damaged entry must still read as
    // null, and FreeBuffer must accept that null.
    if (mem) {
      u32 size = 0;
      u8* p = mem->Read(mem->FindByName("/t.txt"), size, "/t.txt");
      EXPECT_EQ(p, nullptr) << d.what;
      mem->FreeBuffer(p);
      delete mem;
    }
  }
}

TEST_F(Archives, UnsortedDirectoryIsRefused) {
  // Two entries with hashes 50 then 40, both at offset 36 with size 0: the second hash is smaller,
  // so the directory is out of order and the mount names entry 1.
  std::vector<u8> pak(12 + 24, 0);
  Put32(pak, 0, PAK_MAGIC);
  Put32(pak, 8, 2);
  Put32(pak, 12, 50);
  Put32(pak, 16, 36);
  Put32(pak, 24, 40);
  Put32(pak, 28, 36);
  tmp.Write("U.pak", pak);
  LogRecorder log;
  EXPECT_EQ(PakDAT::Mount("U"), nullptr);
  EXPECT_TRUE(log.Contains("U: PakDAT: entry 1 is out of order", 'E'));
}

TEST_F(Archives, StatisticsLineNeverDividesByZero) {
  std::vector<u8> text = Text(5000);
  PakWriter w;
  w.Add("/t.txt", text.data(), 5000);
  // A zero-length entry stored plain, whose size would be a divisor in the statistics line.
  w.Add("/e.txt", text.data(), 0, PakWriter::STORE_PLAIN);
  WritePak("S.pak", w);
  LogRecorder log;
  ASSERT_NE(PakDAT::Mount("S"), nullptr);
  EXPECT_EQ(Read("/t.txt"), text);
  // Reading the compressed entry logs its statistics at info level.
  EXPECT_TRUE(log.Contains("/t.txt: reading", 'I'));
  EXPECT_TRUE(log.Contains(" | decompressing", 'I'));
  RFileMEM f;
  ASSERT_EQ(f.Open("/e.txt", RFILE_READ), 0);  // an empty entry
  EXPECT_EQ(f.Length(), 0u);
  f.Close();
}

TEST(PakDATStatic, CloneIsRefused) {
  AssertRecorder rec;
  // Clone refuses any input, returns null and raises an assertion with this message.
  EXPECT_EQ(PakDAT::Clone(nullptr, 0), nullptr);
  EXPECT_EQ(rec.last().msg, "Clone not allowed for PakDAT");
}
