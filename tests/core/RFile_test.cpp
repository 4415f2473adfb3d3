/*
 * Exercises RFile and RFileMEM: resolving names against the data root and each thread's current
 * directory, the per-thread directory stack, windowed and whole-file reads, buffered writes and
 * their errors, case-insensitive lookup, host paths, folder creation, the open counter and the
 * written byte order. FileLayer tests get a fresh TempDir that a DataRootScope makes the data
 * root, so relative names and leading-slash names land inside it. Recorders collect asserts and
 * error logs so each failure path can be checked by its message.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RMultithreading.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"
#include "tests/support/DataRootScope.h"

namespace {

// One resolution row: data root, current directory set before resolving, the name, the noRoot flag
// and the expected full name.
struct Resolved {
  const char* root;
  const char* current;
  const char* name;
  bool noRoot;
  const char* expected;
};

// Resolves into a 260-byte buffer and returns a copy, so results can be compared after the buffer
// is gone.
std::string Resolve(const char* name, bool noRoot) {
  char out[260];
  RFile::Resolve(out, name, noRoot);
  return out;
}

class FileLayer : public ::testing::Test {
 protected:
  TempDir tmp;
  // Members are built in declaration order, so tmp exists and has its path before dataRoot uses
  // it.
  DataRootScope dataRoot{tmp.path};
};

// Bytes are i*7 plus one for every 512-byte block, kept to 8 bits. For example, i = 512 gives
// 3585, stored as 1, where i = 0 gave 0, so a read from an offset shifted by a multiple of 256
// would mismatch.
std::vector<u8> Pattern(u32 n) {
  std::vector<u8> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = u8(i * 7 + (i >> 9));
  return v;
}

}  // namespace

TEST(FileNames, ResolutionTable) {
  // Root, current directory and name are joined with '/', which gives a double slash when the root
  // ends in '/' ("C:/Data/" + "/levels" + "/x.bin"). A name with a leading slash replaces the
  // current directory but still gets the root. Names or directories with a drive letter or "host:"
  // are used without the root, and noRoot drops the root from the others.
  const Resolved cases[] = {
      {"C:/Data/", "/levels", "x.bin", false, "C:/Data//levels/x.bin"},
      {"C:/Data/", "/levels", "D:/y.bin", false, "D:/y.bin"},
      {"C:/Data/", "/levels", "x.bin", true, "/levels/x.bin"},
      {"C:/Data/", "/database", "DBDefs.bin", false, "C:/Data//database/DBDefs.bin"},
      {"C:/Data/", "/database", "/levels/a.bin", false, "C:/Data//levels/a.bin"},
      {"C:/Data/", "/database", "/levels/a.bin", true, "/levels/a.bin"},
      {"C:/Data/", "", "a.bin", true, "a.bin"},
      {"C:/Data/", "E:/tmp", "a.bin", false, "E:/tmp/a.bin"},
      {"/srv/data", "/levels", "host:/home/u/Game.log", false, "host:/home/u/Game.log"},
      {"/srv/data", "/levels", "host:/home/u/Game.log", true, "host:/home/u/Game.log"},
      {"/srv/data", "host:/shots", "a.jpg", false, "host:/shots/a.jpg"},
      {"/srv/data", "", "/save.bin", false, "/srv/data//save.bin"},
  };
  // One scope is reused, and Set swaps the data root for each row.
  DataRootScope dataRoot("");
  for (const Resolved& c : cases) {
    dataRoot.Set(c.root);
    // false changes the directory without pushing; the DirStack test shows true pushes first.
    RFile::ChangeDir(c.current, false);
    EXPECT_EQ(Resolve(c.name, c.noRoot), c.expected) << c.root << " | " << c.current << " | " << c.name;
  }
}

TEST(FileNames, NullNameIsReportedAndGivesNothing) {
  AssertRecorder rec;
  char out[260] = "junk";
  // A null name returns false, empties the output and raises the "null path?" assert.
  EXPECT_FALSE(RFile::Resolve(out, nullptr, false));
  EXPECT_STREQ(out, "");
  EXPECT_EQ(rec.last().msg, "null path?");
  EXPECT_FALSE(RFile::DirExists(nullptr));
  EXPECT_FALSE(RFile::CheckDir(nullptr, true));
}

TEST(DirStack, ChangePushPop) {
  AssertRecorder rec;
  // Clears this thread's stack; it is called again at the end so later tests start at level 0.
  RFile::InitDirStack();
  RFile::ChangeDir("/levels", false);
  // A relative change is appended to the current directory ("/levels" + "sub"), while an absolute
  // one replaces it.
  RFile::ChangeDir("sub", false);
  EXPECT_STREQ(RFile::GetCurrentDir(), "/levels/sub");
  RFile::ChangeDir("/audio", false);
  EXPECT_STREQ(RFile::GetCurrentDir(), "/audio");
  // The stack holds seven entries. An eighth push is refused with an assert and the level stays 7.
  for (int i = 0; i < 7; ++i) RFile::PushDir(true);
  EXPECT_EQ(RFile::GetDirLevel(), 7);
  EXPECT_TRUE(rec.empty());
  RFile::PushDir(true);
  EXPECT_EQ(RFile::GetDirLevel(), 7);
  EXPECT_EQ(rec.last().msg, "PushDir(): stack full!");
  RFile::ChangeDir("/fonts", false);
  // Seven pops restore "/audio", the directory in effect at the first push, and drop "/fonts". An
  // extra pop asserts and the level stays 0.
  for (int i = 0; i < 7; ++i) RFile::PopDir(true);
  EXPECT_STREQ(RFile::GetCurrentDir(), "/audio");
  RFile::PopDir(true);
  EXPECT_EQ(rec.last().msg, "PopDir(): stack empty!");
  EXPECT_EQ(RFile::GetDirLevel(), 0);
  // With true, ChangeDir pushes before changing, and PopDirAndUnlock undoes that push.
  RFile::ChangeDir("/x", true);
  EXPECT_EQ(RFile::GetDirLevel(), 1);
  RFile::PopDirAndUnlock();
  EXPECT_EQ(RFile::GetDirLevel(), 0);
  EXPECT_STREQ(RFile::GetCurrentDir(), "/audio");
  // An over-long change is refused and keeps the current directory.
  RFile::ChangeDir(std::string(300, 'a').c_str(), false);
  EXPECT_STREQ(RFile::GetCurrentDir(), "/audio");
  RFile::InitDirStack();
}

// Two threads push, change, resolve and pop as the loaders do: each
// resolves every relative name in its own folder, never in the other's, and
// a thread starts in the root whatever folder another thread is in.
TEST(DirStack, EachThreadResolvesInItsOwnFolder) {
  DataRootScope dataRoot("/srv/data");
  RFile::ChangeDir("/main", false);  // the test's own thread stays here throughout
  // Per-thread inputs and results. startLevel begins at -1, so a thread that never ran fails the
  // check against 0.
  struct Worker {
    const char* folder;
    const char* name;
    std::string expected;
    int wrong = 0;
    int startLevel = -1;
    std::string startDir;
  } workers[2] = {{"/fonts", "a.fnt", "", 0, -1, ""}, {"/database", "DBDefs.bin", "", 0, -1, ""}};
  // What each name resolves to in its folder, found on this thread alone.
  for (Worker& w : workers) {
    // Expected names are found with a push, change and pop, so the main thread is back in "/main"
    // afterwards.
    RFile::PushDir(true);
    RFile::ChangeDir(w.folder, false);
    w.expected = Resolve(w.name, false);
    RFile::PopDir(true);
  }
  const std::string mainExpected = Resolve("x.bin", false);
  ASSERT_NE(mainExpected.find("/main/x.bin"), std::string::npos) << mainExpected;
  ASSERT_NE(workers[0].expected.find("/fonts/a.fnt"), std::string::npos) << workers[0].expected;
  // A captureless lambda receives the Worker through the integer argument. It records the starting
  // level and directory before touching the stack, then repeats push, change, resolve and pop.
  auto run = [](uintptr_t arg) -> u32 {
    Worker* w = reinterpret_cast<Worker*>(arg);
    w->startLevel = RFile::GetDirLevel();
    w->startDir = RFile::GetCurrentDir();
    for (int i = 0; i < 20000; ++i) {
      RFile::PushDir(true);
      RFile::ChangeDir(w->folder, false);
      if (Resolve(w->name, false) != w->expected) ++w->wrong;
      RFile::PopDir(true);
    }
    return 0;
  };
  RThread threads[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(threads[i].Create(run, 40, 0, reinterpret_cast<uintptr_t>(&workers[i])));
  }
  for (RThread& t : threads) t.Resume();
  int mainWrong = 0;
  // The main thread keeps resolving in "/main" while the workers change folders, so a shared
  // current directory would show up here as mainWrong.
  for (int i = 0; i < 20000; ++i) {
    if (Resolve("x.bin", false) != mainExpected) ++mainWrong;
  }
  // Join comes before any worker field is read, so every count is final when checked.
  for (RThread& t : threads) ASSERT_TRUE(t.Join());
  for (const Worker& w : workers) {
    EXPECT_EQ(w.wrong, 0) << w.folder;
    EXPECT_EQ(w.startLevel, 0) << w.folder;
    EXPECT_EQ(w.startDir, "") << w.folder;
  }
  EXPECT_EQ(mainWrong, 0);
  EXPECT_STREQ(RFile::GetCurrentDir(), "/main");
  EXPECT_EQ(RFile::GetDirLevel(), 0);
}

// In windowed mode the reader holds 131072 bytes at a time. Reading 300000 bytes one at a time
// moves the window end to 131072, then 262144, then 300000, where it is cut at the file end; each
// new end is recorded once.
TEST_F(FileLayer, WindowReadsRefillAtBoundaries) {
  std::vector<u8> bytes = Pattern(300000);
  tmp.Write("big.dat", bytes);
  RFileMEM f;
  ASSERT_EQ(f.Open("big.dat", RFILE_READ), 0);
  EXPECT_EQ(f.Length(), 300000u);
  // Without RFILE_WHOLE there is no pointer to the whole contents.
  EXPECT_EQ(f.GetData(), nullptr);
  std::vector<u32> fills;
  u32 lastEnd = 0;
  bool same = true;
  for (u32 i = 0; i < 300000; ++i) {
    same = same && f.Read8() == bytes[i];
    if (f.GetWindowEnd() != lastEnd) {
      lastEnd = f.GetWindowEnd();
      fills.push_back(lastEnd);
    }
  }
  EXPECT_TRUE(same);
  EXPECT_EQ(fills, (std::vector<u32>{131072, 262144, 300000}));
  EXPECT_FALSE(f.HasError());
  // Back from 140000 to 10: the window is filled again from offset 0.
  f.Seek(140000);
  EXPECT_EQ(f.Read8(), bytes[140000]);
  f.Seek(10);
  EXPECT_EQ(f.Read8(), bytes[10]);
  // A window end of 131072 after reading offset 10 shows the window was filled again from offset
  // 0.
  EXPECT_EQ(f.GetWindowEnd(), 131072u);
  // A read across a boundary.
  u8 buf[200000];
  f.Seek(100);
  // 200000 bytes from offset 100 cross both window boundaries, and TryRead returns the full count.
  ASSERT_EQ(f.TryRead(buf, sizeof buf), s32(sizeof buf));
  EXPECT_EQ(std::memcmp(buf, bytes.data() + 100, sizeof buf), 0);
  // Past the end.
  f.Seek(300000 - 10);
  // Ten bytes remain, so the first read returns 10 and the next returns 0.
  EXPECT_EQ(f.TryRead(buf, 100), 10);
  EXPECT_EQ(f.TryRead(buf, 100), 0);
  // A relative seek back from 300000 lands at 299995. Seeking far before the start leaves nothing
  // readable.
  f.Seek(-5, SEEKCUR);
  EXPECT_EQ(f.Tell(), 299995u);
  f.Seek(-1000000, SEEKCUR);
  EXPECT_EQ(f.TryRead(buf, 100), 0);
  EXPECT_TRUE(f.Close());
}

TEST_F(FileLayer, WholeFileAndMemoryReads) {
  std::vector<u8> bytes = Pattern(1000);
  tmp.Write("w.dat", bytes);
  RFileMEM f;
  // RFILE_WHOLE loads the file into memory, which GetData exposes until Close releases it.
  ASSERT_EQ(f.Open("/w.dat", RFILE_READ | RFILE_WHOLE), 0);
  ASSERT_NE(f.GetData(), nullptr);
  EXPECT_EQ(std::memcmp(f.GetData(), bytes.data(), 1000), 0);
  f.Seek(-4, SEEKEND);
  // Read32 is expected to assemble the last four bytes with the lowest byte first.
  EXPECT_EQ(f.Read32(), u32(bytes[996] | bytes[997] << 8 | bytes[998] << 16 | bytes[999] << 24));
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(f.GetData(), nullptr);

  const u8 block[] = {1, 2, 3};
  RFileMEM m;
  // A null block is refused; a real block is then read in place, with {1, 2} read as 0x0201.
  EXPECT_EQ(m.OpenMemory(nullptr, 3), -1);
  ASSERT_EQ(m.OpenMemory(block, 3), 0);
  EXPECT_EQ(m.GetFlags(), 0x8001);
  EXPECT_EQ(m.Read16(), 0x0201);
  EXPECT_FALSE(m.HasError());
  m.Close();
  EXPECT_EQ(m.Length(), 0u);
}

TEST_F(FileLayer, ShortReadsGiveZeroAndAStickyError) {
  AssertRecorder rec;
  const u8 block[] = {0xAA, 0xBB, 0xCC};
  RFileMEM m;
  m.OpenMemory(block, 3);
  // With only three bytes, Read32 returns 0, sets the error flag and asserts. The flag stays set
  // through a seek and a good read until ClearError.
  EXPECT_EQ(m.Read32(), 0u);
  EXPECT_TRUE(m.HasError());
  EXPECT_EQ(rec.last().msg, "value is not expected");
  m.Seek(0);
  EXPECT_EQ(m.Read8(), 0xAA);
  EXPECT_TRUE(m.HasError());  // sticky
  m.ClearError();
  EXPECT_EQ(m.Read16(), 0xCCBB);
  EXPECT_FALSE(m.HasError());
  // One byte is left, so Read16 returns 0 and sets the error again.
  EXPECT_EQ(m.Read16(), 0);
  EXPECT_TRUE(m.HasError());
}

TEST_F(FileLayer, FailedOpens) {
  tmp.Write("empty.dat", {});
  RFileMEM f;
  // Each open fails with -1: an empty file, a missing file, an empty name, append mode on
  // RFileMEM, and a directory.
  EXPECT_EQ(f.Open("empty.dat", RFILE_READ), -1);
  EXPECT_EQ(f.Open("missing.dat", RFILE_READ), -1);
  EXPECT_EQ(f.Open("", RFILE_READ), -1);
  EXPECT_EQ(f.Open("x.dat", RFILE_APPEND), -1);  // appending only through RFile
  mkdir((tmp.path + "/adir").c_str(), 0777);
  EXPECT_EQ(f.Open("adir", RFILE_READ), -1);
}

TEST_F(FileLayer, ReadLineAndReadChar) {
  tmp.Write("lines.txt", {'a', 'b', 13, 10, 'c', 'd'});
  tmp.Write("cr.txt", {'a', 13, 'b', 10, 'x', 'y', 'z'});
  // Every check runs twice, once through the window and once with the whole file loaded, so both
  // read paths must split lines the same way.
  for (u32 whole : {0u, u32(RFILE_WHOLE)}) {
    RFileMEM f;
    char line[16];
    ASSERT_EQ(f.Open("lines.txt", RFILE_READ | whole), 0);
    // CR LF is removed. The last line has no terminator but still returns true, and the call after
    // it returns false with an empty line.
    EXPECT_TRUE(f.ReadLine(line, sizeof line));
    EXPECT_STREQ(line, "ab");
    EXPECT_TRUE(f.ReadLine(line, sizeof line));
    EXPECT_STREQ(line, "cd");
    EXPECT_FALSE(f.ReadLine(line, sizeof line));
    EXPECT_STREQ(line, "");
    f.Close();
    ASSERT_EQ(f.Open("cr.txt", RFILE_READ | whole), 0);
    EXPECT_TRUE(f.ReadLine(line, sizeof line));
    // A lone CR stays in the line; only LF ends it.
    EXPECT_STREQ(line, "a\rb");
    // A 3-byte buffer holds two characters and the terminator, so "xyz" is cut to "xy" and the
    // call returns false.
    EXPECT_FALSE(f.ReadLine(line, 3));  // "xyz" does not fit in 2 characters
    EXPECT_STREQ(line, "xy");
    f.Close();
  }
}

TEST_F(FileLayer, WritesAndWriteAt) {
  AssertRecorder rec;
  RFileMEM w;
  ASSERT_EQ(w.Open("out.bin", RFILE_WRITE), 0);
  // These writes fill 7 bytes, and Align(8) pads one zero byte to reach 8.
  EXPECT_TRUE(w.Write32(0x11223344));
  EXPECT_TRUE(w.Write16(0x5566));
  EXPECT_TRUE(w.Write8(0x77));
  EXPECT_TRUE(w.Align(8));
  EXPECT_EQ(w.Tell(), 8u);
  // WriteAt overwrites byte 0 and leaves the position at 8. A 3-byte size is refused with an
  // assert naming the size.
  EXPECT_TRUE(w.WriteAt(0, 0xAB, 1));
  EXPECT_EQ(w.Tell(), 8u);
  EXPECT_FALSE(w.WriteAt(0, 0, 3));
  EXPECT_EQ(rec.last().msg, "3: size not allowed");
  EXPECT_TRUE(w.Close());
  std::vector<u8> got = tmp.Read("out.bin");
  EXPECT_EQ(got, (std::vector<u8>{0xAB, 0x33, 0x22, 0x11, 0x66, 0x55, 0x77, 0}));

  // A seek that fails writes nothing.
  RFile f;
  ASSERT_EQ(f.Open("out.bin", 0), 0);
  EXPECT_FALSE(f.WriteAt(0x80000000u, 0x12345678, 4));
  EXPECT_EQ(f.Length(), 8u);
  f.Close();

  // A closed file reports its failed writes.
  RFile closed;
  // A Write32 on an RFile that was never opened returns 0.
  EXPECT_EQ(closed.Write32(1), 0u);
}

TEST_F(FileLayer, BufferedWritesCrossTheWindow) {
  // Three windows plus 123 bytes, written as one small block, one large block and five single
  // bytes, so the bulk path and the byte path both cross window boundaries.
  std::vector<u8> bytes = Pattern(3 * RFILE_WINDOW + 123);
  RFileMEM w;
  ASSERT_EQ(w.Open("buf.bin", RFILE_WRITE | RFILE_WHOLE), 0);
  EXPECT_TRUE(w.Write(bytes.data(), 1000));
  EXPECT_TRUE(w.Write(bytes.data() + 1000, u32(bytes.size()) - 1000 - 5));
  for (size_t i = bytes.size() - 5; i < bytes.size(); ++i) EXPECT_TRUE(w.Write8(bytes[i]));
  EXPECT_EQ(w.Tell(), bytes.size());
  EXPECT_TRUE(w.Close());
  EXPECT_EQ(tmp.Read("buf.bin"), bytes);
  // A seek flushes the pending bytes and writes go on at the new place.
  ASSERT_EQ(w.Open("buf2.bin", RFILE_WRITE | RFILE_WHOLE), 0);
  EXPECT_TRUE(w.Write(bytes.data(), RFILE_WINDOW + 10));
  // The seek flushes the first RFILE_WINDOW + 10 bytes, 0xEE then overwrites byte 5, and the seek
  // to the end puts 0xDD after the last byte.
  EXPECT_TRUE(w.Seek(5));
  EXPECT_TRUE(w.Write8(0xEE));
  EXPECT_TRUE(w.Seek(0, SEEKEND));
  EXPECT_TRUE(w.Write8(0xDD));
  EXPECT_TRUE(w.Close());
  std::vector<u8> expected(bytes.begin(), bytes.begin() + RFILE_WINDOW + 10);
  expected[5] = 0xEE;
  expected.push_back(0xDD);
  EXPECT_EQ(tmp.Read("buf2.bin"), expected);
}

TEST_F(FileLayer, WriteErrorsAreReported) {
  // /dev/full can be opened but fails every write; the test is skipped where it does not exist.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  AssertRecorder rec;
  LogRecorder log;
  RFileMEM w;
  ASSERT_EQ(w.Open("host:/dev/full", RFILE_WRITE), 0);
  // Without buffering, the write fails at once and sets the error flag. With RFILE_WHOLE the bytes
  // wait in the buffer, so the failure appears at Close, which returns false and logs an error
  // naming RFileMEM::Close.
  EXPECT_FALSE(w.Write32(5));
  EXPECT_TRUE(w.HasError());
  w.Close();
  ASSERT_EQ(w.Open("host:/dev/full", RFILE_WRITE | RFILE_WHOLE), 0);
  EXPECT_TRUE(w.Write32(5));  // held in the buffer
  EXPECT_FALSE(w.Close());
  EXPECT_TRUE(log.Contains("RFileMEM::Close", 'E'));
}

TEST_F(FileLayer, SlashesCaseAndHostForm) {
  tmp.MakeDir("Levels");
  tmp.MakeDir("Levels/Sub");
  tmp.Write("Levels/Sub/Map.BIN", {1, 2, 3, 4});
  // Lookup ignores case and accepts backslashes, so "SUB\map.bin" under "/levels" finds
  // Levels/Sub/Map.BIN.
  RFile::ChangeDir("/levels", false);
  EXPECT_TRUE(RFile::FileExists("SUB\\map.bin"));
  EXPECT_TRUE(RFile::DirExists("sub"));
  RFileMEM f;
  ASSERT_EQ(f.Open("\\LEVELS\\sub\\map.bin", RFILE_READ), 0);
  EXPECT_EQ(f.Read32(), 0x04030201u);
  f.Close();
  // A file created later in a folder whose listing is cached is found too.
  tmp.Write("Levels/Sub/Late.bin", {9});
  EXPECT_TRUE(RFile::FileExists("sub/late.BIN"));
  EXPECT_FALSE(RFile::FileExists("sub/never.bin"));
  // Writing keeps the folder that exists instead of making a second one.
  RFileMEM w;
  // "SUB/new.bin" is written into the existing "Levels/Sub" folder.
  ASSERT_EQ(w.Open("SUB/new.bin", RFILE_WRITE), 0);
  w.Write8(1);
  w.Close();
  EXPECT_TRUE(tmp.Exists("Levels/Sub/new.bin"));
  // Host paths never go below the data root.
  std::string host = "host:" + tmp.path + "/Levels/Sub/Map.BIN";
  EXPECT_TRUE(RFile::FileExists(host.c_str()));
  EXPECT_EQ(RFile::GetFileLength(host.c_str()), 4u);
  std::string mapped;
  // MapToHost removes the "host:" prefix and leaves the rest of the path as it is.
  ASSERT_TRUE(RFile::MapToHost("host:/etc/hostname", mapped));
  EXPECT_EQ(mapped, "/etc/hostname");
}

TEST_F(FileLayer, DirectoriesAndDelete) {
  LogRecorder log;
  // MakeDirs creates each level; a trailing slash and an empty name also succeed.
  EXPECT_TRUE(RFile::MakeDirs("/a/b/c"));
  EXPECT_TRUE(tmp.Exists("a/b/c"));
  EXPECT_TRUE(RFile::MakeDirs("/a/b/c/"));
  EXPECT_TRUE(RFile::MakeDirs(""));
  // CheckDir with false only tests that the folder exists, while true creates the missing "/q/r".
  EXPECT_TRUE(RFile::CheckDir("/a/b", false));
  EXPECT_FALSE(RFile::CheckDir("/q", false));
  EXPECT_TRUE(RFile::CheckDir("/q/r", true));
  tmp.Write("a/f.txt", {1});
  EXPECT_TRUE(RFile::Delete("/a/f.txt"));
  // Deleting a file that is gone returns false and logs an error.
  EXPECT_FALSE(RFile::Delete("/a/f.txt"));
  EXPECT_TRUE(log.Contains("/a/f.txt: cannot delete file!", 'E'));
}

TEST_F(FileLayer, OpenCountAndLoadingIcon) {
  // The counter is static because the hook lambda cannot capture, and it is reset because a static
  // keeps its value between runs.
  static int shown = 0;
  shown = 0;
  RFile::SetLoadingIconHook([](s32 on, f32 delay) {
    if (on == 1 && delay == 0.0f) ++shown;
  });
  tmp.Write("a.bin", {1});
  RFile::ResetOpenCount();
  RFileMEM f;
  f.Open("a.bin", RFILE_READ);
  f.Close();
  f.Open("missing.bin", RFILE_READ);
  // Both opens, the good one and the missing one, show the icon, but only the successful open is
  // counted.
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(RFile::GetOpenCount(), 1u);
  RFile::SetLoadingIconHook(nullptr);
}

TEST_F(FileLayer, WriteByteOrderFollowsThePlatform) {
  struct Order {
    u32 platform;
    bool keepLittle;
    std::vector<u8> expected;
  };
  // Platform 0 writes low byte first, and platform 3 writes high byte first unless keepLittle is
  // set. Read32 still combines the file bytes low byte first, so under platform 3 without
  // keepLittle it returns 0x44332211.
  const Order cases[] = {
      {0, false, {0x44, 0x33, 0x22, 0x11, 0x66, 0x55}},
      {3, false, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {3, true, {0x44, 0x33, 0x22, 0x11, 0x66, 0x55}},
  };
  // Platform and the keep flag are global, so they are saved here and restored after the loop.
  u32 savedPlatform = GetPlatform();
  bool savedKeep = IsKeepLittleEndian();
  for (const Order& c : cases) {
    SetPlatform(c.platform);
    SetKeepLittleEndian(c.keepLittle);
    RFileMEM w;
    ASSERT_EQ(w.Open("order.bin", RFILE_WRITE), 0);
    w.Write32(0x11223344);
    w.Write16(0x5566);
    w.Close();
    EXPECT_EQ(tmp.Read("order.bin"), c.expected) << c.platform << c.keepLittle;
    RFileMEM r;
    ASSERT_EQ(r.Open("order.bin", RFILE_READ), 0);
    EXPECT_EQ(r.Read32(), u32(c.expected[0] | c.expected[1] << 8 | c.expected[2] << 16 | c.expected[3] << 24));
  }
  SetPlatform(savedPlatform);
  SetKeepLittleEndian(savedKeep);
}
