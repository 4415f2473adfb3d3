/*
 * Tests the RFile directory helpers: scanning with name filters and an abort question, mirroring,
 * counting, copying, file times, free folder names, deleting trees, and zipping and unzipping. The
 * fixture points the data root at a fresh temporary folder, so names starting with "/" in these
 * tests resolve below it. It also clears the shared collectors, resets the abort answer, and saves
 * the abort question to restore it afterwards. Collect and CollectPair record their calls into
 * globals under one mutex, so calls may come from more than one thread. ZipWith builds archives in
 * memory with chosen entry names, so the tests can feed unzip hostile paths.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include "engine/core/DirTools.h"
#include "engine/core/RFile.h"
#include "engine/core/RFileName.h"
#include "tests/support/TempDir.h"
#include "tests/support/Recorders.h"
#include "tests/support/DataRootScope.h"

namespace {

std::mutex g_seenLock;
std::vector<std::string> g_seen;

// Returns true only for a path containing "b.txt"; the scan tests read ScanDir's result as whether
// such a call happened, which is true only when recursion reached sub/b.txt.
bool Collect(const char* path, void*) {
  std::lock_guard<std::mutex> guard(g_seenLock);
  g_seen.push_back(path);
  return std::string(path).find("b.txt") != std::string::npos;
}

// Source and destination pairs handed over by MirrorDir, guarded by the same lock as g_seen.
std::vector<std::pair<std::string, std::string>> g_pairs;
void CollectPair(const char* a, const char* b) {
  std::lock_guard<std::mutex> guard(g_seenLock);
  g_pairs.emplace_back(a, b);
}

// The answer of a test's abort question.
std::atomic<u8> g_abort{0};
// A plain function serves as the abort question; the atomic lets other threads read the answer a
// test sets.
u8 AbortAsked() { return g_abort.load(); }

class DirTools : public ::testing::Test {
 protected:
  // The globals outlive each test, so they are emptied here, and the current question is kept for
  // TearDown.
  void SetUp() override {
    g_seen.clear();
    g_pairs.clear();
    g_abort = 0;
    savedQuestion_ = GetDirToolsAbortQuestion();
  }
  // Restoring the question keeps AbortAsked from being asked in later tests that never set it.
  void TearDown() override { SetDirToolsAbortQuestion(savedQuestion_); }
  DirToolsAbortQuestion savedQuestion_ = nullptr;
  TempDir tmp;
  // Members are built in order, so tmp exists before dataRoot takes its path; on teardown the data
  // root is restored before the folder is removed.
  DataRootScope dataRoot{tmp.path};
};

}  // namespace

TEST_F(DirTools, ScanSkipsHiddenPlusAndAtNames) {
  tmp.MakeDir("s");
  tmp.MakeDir("s/sub");
  tmp.MakeDir("s/.git");
  for (const char* n : {"s/a.txt", "s/.hidden.txt", "s/b+c.txt", "s/d.bmp", "s/e@f.txt",
                        "s/sub/b.txt", "s/.git/x.txt"})
    tmp.WriteText(n, "x");
  std::string dir = tmp.At("s");
  // Non-recursive "*.txt" returns only a.txt: names with a leading dot, "+" or "@" are skipped,
  // and sub is not entered.
  EXPECT_FALSE(RFile::ScanDir(dir.c_str(), "*.txt", Collect, nullptr, false));
  EXPECT_EQ(g_seen, std::vector<std::string>{dir + "/a.txt"});
  g_seen.clear();
  EXPECT_TRUE(RFile::ScanDir(dir.c_str(), "*.txt", Collect, nullptr, true));
  std::sort(g_seen.begin(), g_seen.end());
  EXPECT_EQ(g_seen, (std::vector<std::string>{dir + "/a.txt", dir + "/sub/b.txt"}));
  g_seen.clear();
  RFile::ScanDir(dir.c_str(), "*.*", Collect, nullptr, false);
  EXPECT_EQ(g_seen.size(), 2u);  // a.txt and d.bmp

  // An abort stops the scan before any callback.
  SetDirToolsAbortQuestion(&AbortAsked);
  g_seen.clear();
  RFile::ScanDir(dir.c_str(), "*.txt", Collect, nullptr, true);
  // With the question set but answering 0, the recursive scan still reports a.txt and sub/b.txt;
  // answering 1 yields no callback at all.
  EXPECT_EQ(g_seen.size(), 2u);  // asked, no abort
  g_abort = 1;
  g_seen.clear();
  RFile::ScanDir(dir.c_str(), "*.txt", Collect, nullptr, true);
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(DirTools, ScanManyFilesInParallel) {
  tmp.MakeDir("m");
  for (int i = 0; i < 300; ++i) tmp.WriteText("m/f" + std::to_string(i) + ".dat", "x");
  std::string dir = tmp.At("m");
  RFile::ScanDir(dir.c_str(), "*.dat", Collect, nullptr, false);
  // Each of the 300 files must arrive exactly once, however the calls are spread across threads.
  EXPECT_EQ(g_seen.size(), 300u);
}

TEST_F(DirTools, MirrorCountAndCopy) {
  tmp.MakeDir("src");
  tmp.MakeDir("src/deep");
  tmp.WriteText("src/a.tga", "a");
  tmp.WriteText("src/b.bmp", "b");
  tmp.WriteText("src/deep/c.tga", "c");
  std::string src = tmp.At("src"), dst = tmp.At("dst");
  // Only files matching "tga" are handed on; the b.bmp source is left out, while dst/deep is still
  // created for the nested match.
  RFile::MirrorDir(src.c_str(), dst.c_str(), "tga", CollectPair, true);
  std::sort(g_pairs.begin(), g_pairs.end());
  ASSERT_EQ(g_pairs.size(), 2u);
  EXPECT_EQ(g_pairs[0], std::make_pair(src + "/a.tga", dst + "/a.tga"));
  EXPECT_EQ(g_pairs[1], std::make_pair(src + "/deep/c.tga", dst + "/deep/c.tga"));
  EXPECT_TRUE(tmp.Exists("dst/deep"));

  // CountFiles counts from the working folder, so the test enters src and goes back; a failed
  // ASSERT in between would leave the process in src.
  std::string cwd(4096, 0);
  ASSERT_NE(getcwd(&cwd[0], cwd.size()), nullptr);
  ASSERT_EQ(chdir(src.c_str()), 0);
  // The counts are 1 for a.tga alone, 2 when deep/c.tga is included, and 3 for every file.
  EXPECT_EQ(RFile::CountFiles("*.tga", false), 1u);
  EXPECT_EQ(RFile::CountFiles("*.tga", true), 2u);
  EXPECT_EQ(RFile::CountFiles("*.*", true), 3u);
  ASSERT_EQ(chdir(cwd.c_str()), 0);

  EXPECT_TRUE(RFile::CopyToDir((src + "/b.bmp").c_str(), dst.c_str()));
  EXPECT_EQ(tmp.ReadText("dst/b.bmp"), "b");
  EXPECT_FALSE(RFile::CopyToDir((src + "/none").c_str(), dst.c_str()));
}

TEST_F(DirTools, FileTimes) {
  tmp.WriteText("old.txt", "o");
  tmp.WriteText("new.txt", "n");
  // Setting both times of old.txt to 1000000 seconds after the epoch makes it older than new.txt,
  // which was written just now.
  struct timespec past[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, tmp.At("old.txt").c_str(), past, 0), 0);
  EXPECT_EQ(RFile::CompareFileTimes("/old.txt", "/new.txt"), -1);
  EXPECT_EQ(RFile::CompareFileTimes("/new.txt", "/old.txt"), 1);
  EXPECT_EQ(RFile::CompareFileTimes("/new.txt", "/new.txt"), 0);
  // Two missing files compare as -1, and an existing file against a missing one compares as 1.
  EXPECT_EQ(RFile::CompareFileTimes("/missing", "/missing2"), -1);
  EXPECT_EQ(RFile::CompareFileTimes("/new.txt", "/missing"), 1);
  EXPECT_TRUE(RFile::CopyFileTimes("/old.txt", "/new.txt"));
  EXPECT_EQ(RFile::CompareFileTimes("/old.txt", "/new.txt"), 0);
}

TEST_F(DirTools, FreeDirnames) {
  FastString<260> out;
  // A free name comes back unchanged. With "out" and "out_00" taken, the next free suffix is
  // "_01". For "v.d" the suffix goes in as "/v.d_00.d".
  EXPECT_STREQ(RFile::GetFreeDirname(out, "/out"), "/out");
  tmp.MakeDir("out");
  tmp.MakeDir("out_00");
  EXPECT_STREQ(RFile::GetFreeDirname(out, "/out"), "/out_01");
  tmp.MakeDir("v.d");
  EXPECT_STREQ(RFile::GetFreeDirname(out, "/v.d"), "/v.d_00.d");
}

TEST_F(DirTools, DeleteTreeKeepsWhatLinksPointTo) {
  tmp.MakeDir("keep");
  tmp.WriteText("keep/precious.txt", "p");
  tmp.MakeDir("tree");
  tmp.MakeDir("tree/sub");
  tmp.WriteText("tree/a.txt", "a");
  tmp.WriteText("tree/sub/b.txt", "b");
  // One link points to a folder and one to a file outside the tree; deleting the tree must remove
  // the links, not their targets.
  ASSERT_EQ(symlink(tmp.At("keep").c_str(), tmp.At("tree/link").c_str()), 0);
  ASSERT_EQ(symlink(tmp.At("keep/precious.txt").c_str(), tmp.At("tree/sub/flink").c_str()), 0);
  EXPECT_TRUE(RFile::DeleteTree("/tree"));
  EXPECT_FALSE(tmp.Exists("tree"));
  EXPECT_EQ(tmp.ReadText("keep/precious.txt"), "p");
  EXPECT_FALSE(RFile::DeleteTree("/tree"));
  // A relative name is the same folder below the data root for listing and
  // deleting.
  tmp.MakeDir("rel");
  tmp.WriteText("rel/x", "x");
  // After ChangeDir("/"), the relative "rel" names the same folder below the data root.
  RFile::ChangeDir("/", false);
  EXPECT_TRUE(RFile::DeleteTree("rel"));
  EXPECT_FALSE(tmp.Exists("rel"));
}

TEST_F(DirTools, ZipAndUnzipRoundTrip) {
  tmp.MakeDir("pack");
  tmp.MakeDir("pack/sub");
  tmp.MakeDir("pack/empty");
  // The byte 0xE9 makes an ISO 8859-1 name that must survive the round trip.
  std::string odd = "pack/sub/caf\xE9.txt";  // an 8-bit name
  tmp.WriteText("pack/a.txt", std::string(5000, 'a'));
  tmp.WriteText(odd, "latin");
  std::string zip = "host:" + tmp.At("p.zip");
  std::string cwd(4096, 0);
  ASSERT_NE(getcwd(&cwd[0], cwd.size()), nullptr);
  ASSERT_TRUE(RFile::ZipDir(zip.c_str(), tmp.At("pack").c_str()));
  ASSERT_TRUE(RFile::Unzip(zip.c_str(), tmp.At("out/x").c_str()));
  std::string after(4096, 0);
  ASSERT_NE(getcwd(&after[0], after.size()), nullptr);
  // Zipping and unzipping must leave the process's working folder where it was.
  EXPECT_EQ(after, cwd);  // the working folder stays
  EXPECT_EQ(tmp.ReadText("out/x/pack/a.txt"), std::string(5000, 'a'));
  EXPECT_EQ(tmp.ReadText("out/x/pack/sub/caf\xE9.txt"), "latin");
  EXPECT_TRUE(tmp.Exists("out/x/pack/empty"));

  LogRecorder log;
  EXPECT_FALSE(RFile::ZipDir(tmp.At("no/such/z.zip").c_str(), tmp.At("pack").c_str()));
  // The failure message carries the archive path followed by the system's reason text.
  EXPECT_TRUE(log.Contains(tmp.At("no/such/z.zip") + ": ", 'E'));  // the file and the reason
  EXPECT_TRUE(log.Contains(std::strerror(ENOENT), 'E'));
  EXPECT_FALSE(RFile::Unzip(tmp.At("missing.zip").c_str(), tmp.At("o2").c_str()));
  tmp.WriteText("junk.zip", "this is not a zip file at all");
  EXPECT_FALSE(RFile::Unzip(tmp.At("junk.zip").c_str(), tmp.At("o3").c_str()));
}

namespace {
// Every entry holds "evil". Names pass through ISO 8859-1 as raw bytes, so backslashes and drive
// letters reach the unzip code unchanged.
std::vector<u8> ZipWith(const std::vector<std::string>& names) {
  wxMemoryOutputStream mem;
  {
    wxZipOutputStream zip(mem, -1, wxConvISO8859_1);
    for (const std::string& n : names) {
      wxZipEntry* e = new wxZipEntry(wxString::From8BitData(n.c_str()));
      zip.PutNextEntry(e);
      zip.Write("evil", 4);
    }
    // Closing inside the scope writes the archive's directory into mem before the bytes are copied
    // out.
    zip.Close();
  }
  std::vector<u8> out(mem.GetSize());
  mem.CopyTo(out.data(), out.size());
  return out;
}
}  // namespace

TEST_F(DirTools, UnzipRefusesNamesOutsideTheTarget) {
  // Each name climbs out of the target with "/" or "\" parent steps, or names a drive.
  const char* bad[] = {"../escape.txt", "a/../../escape.txt", "a\\..\\..\\escape.txt", "C:/escape.txt"};
  for (const char* name : bad) {
    std::vector<u8> zip = ZipWith({"ok.txt", name});
    LogRecorder log;
    EXPECT_FALSE(RFile::UnzipMemory(zip.data(), u32(zip.size()), tmp.At("t/u").c_str(), "evil.zip"))
        << name;
    EXPECT_TRUE(log.Contains("evil.zip", 'E')) << name;
    EXPECT_FALSE(tmp.Exists("escape.txt")) << name;
    EXPECT_FALSE(tmp.Exists("t/escape.txt")) << name;
  }
  // A name that merely contains dots is fine.
  std::vector<u8> zip = ZipWith({"a..b/c..txt"});
  EXPECT_TRUE(RFile::UnzipMemory(zip.data(), u32(zip.size()), tmp.At("t/v").c_str(), "ok.zip"));
  EXPECT_TRUE(tmp.Exists("t/v/a..b/c..txt"));
  // An entry may not write through a link planted in the target.
  tmp.MakeDir("t/w");
  // The link points at a file that does not exist yet; extracting ok.txt through it would create
  // outside.txt.
  ASSERT_EQ(symlink(tmp.At("outside.txt").c_str(), tmp.At("t/w/ok.txt").c_str()), 0);
  zip = ZipWith({"ok.txt"});
  EXPECT_FALSE(RFile::UnzipMemory(zip.data(), u32(zip.size()), tmp.At("t/w").c_str(), "link.zip"));
  EXPECT_FALSE(tmp.Exists("outside.txt"));
}

// A folder link already in the target ("pre" pointing outside) is refused as
// a step of an entry's path, not only as its last part; whatever the archive
// held before the refused entry is gone too.
TEST_F(DirTools, UnzipRefusesLinkedFoldersAndLeavesNothingOnRefusal) {
  tmp.MakeDir("outside");
  tmp.MakeDir("t");
  ASSERT_EQ(symlink(tmp.At("outside").c_str(), tmp.At("t/pre").c_str()), 0);
  for (const char* name : {"pre/x", "pre/deeper/x"}) {
    // Two good entries come before the linked path, so the test also checks that nothing extracted
    // earlier is left behind.
    std::vector<u8> zip = ZipWith({"first.txt", "sub/second.txt", name});
    LogRecorder log;
    EXPECT_FALSE(RFile::UnzipMemory(zip.data(), u32(zip.size()), tmp.At("t").c_str(), "link.zip")) << name;
    EXPECT_TRUE(log.Contains("link.zip: cannot extract " + tmp.At("t/pre") + " (a symbolic link in the way)", 'E'))
        << name;
    EXPECT_FALSE(tmp.Exists("outside/x")) << name;
    EXPECT_FALSE(tmp.Exists("outside/deeper")) << name;
    EXPECT_FALSE(tmp.Exists("t/first.txt")) << name;
    EXPECT_FALSE(tmp.Exists("t/sub")) << name;
  }
  // Refused by name after good entries: the good ones are not left behind,
  // and no working folder stays in the target.
  tmp.MakeDir("u");
  tmp.WriteText("u/keep.txt", "old");
  std::vector<u8> zip = ZipWith({"keep.txt", "new/a.txt", "../escape.txt"});
  EXPECT_FALSE(RFile::UnzipMemory(zip.data(), u32(zip.size()), tmp.At("u").c_str(), "bad.zip"));
  EXPECT_EQ(tmp.ReadText("u/keep.txt"), "old");
  EXPECT_FALSE(tmp.Exists("u/new"));
  // Lists the target after the refusal; only the earlier keep.txt may remain, with no leftover
  // working folder.
  std::vector<std::string> left;
  if (DIR* d = opendir(tmp.At("u").c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") left.push_back(e->d_name);
    closedir(d);
  }
  EXPECT_EQ(left, std::vector<std::string>{"keep.txt"});
  // An accepted archive merges into existing folders and replaces files.
  tmp.MakeDir("u/new");
  tmp.WriteText("u/new/b.txt", "b");
  // The accepted archive overwrites keep.txt and adds new/a.txt, while new/b.txt from before
  // survives.
  zip = ZipWith({"keep.txt", "new/a.txt"});
  EXPECT_TRUE(RFile::UnzipMemory(zip.data(), u32(zip.size()), tmp.At("u").c_str(), "good.zip"));
  EXPECT_EQ(tmp.ReadText("u/keep.txt"), "evil");
  EXPECT_EQ(tmp.ReadText("u/new/a.txt"), "evil");
  EXPECT_EQ(tmp.ReadText("u/new/b.txt"), "b");
}

// A write that fails part-way (the file size limit standing in for a full
// disk) leaves no partial output, and the message names the path and the reason.
TEST_F(DirTools, UnzipWriteErrorNamesThePathAndLeavesNothing) {
  std::vector<u8> zip;
  {
    wxMemoryOutputStream mem;
    {
      wxZipOutputStream z(mem, -1, wxConvISO8859_1);
      z.PutNextEntry("small.txt");
      z.Write("s", 1);
      z.PutNextEntry("big.bin");
      const std::string big(200000, 'b');
      z.Write(big.data(), big.size());
      z.Close();
    }
    zip.resize(mem.GetSize());
    mem.CopyTo(zip.data(), zip.size());
  }
  tmp.MakeDir("w");
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ is ignored so that passing the limit fails the write with "File too large" instead of
  // ending the process.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim = old;
  // The 100000-byte limit lies below the 200000-byte big.bin entry but above small.txt.
  lim.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  LogRecorder log;
  const bool ok = RFile::UnzipMemory(zip.data(), u32(zip.size()), tmp.At("w").c_str(), "big.zip");
  // The limit and handler are restored before any expectation, so a failing check cannot leave
  // them in force.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.Contains("big.zip: cannot write " + tmp.At("w/big.bin") + " (File too large)", 'E'));
  // small.txt was written before the failure, yet it must be gone as well.
  EXPECT_FALSE(tmp.Exists("w/small.txt"));
  EXPECT_FALSE(tmp.Exists("w/big.bin"));
}

TEST_F(DirTools, DeleteTreeRemovesHiddenNames) {
  tmp.MakeDir("h");
  tmp.MakeDir("h/.git");
  tmp.MakeDir("h/sub");
  tmp.WriteText("h/.hidden", "x");
  tmp.WriteText("h/.git/config", "x");
  // "..odd" starts with dots but is an ordinary name, and it must be deleted like the hidden
  // entries.
  tmp.WriteText("h/sub/..odd", "x");
  tmp.WriteText("h/sub/a.txt", "x");
  EXPECT_TRUE(RFile::DeleteTree("/h"));
  EXPECT_FALSE(tmp.Exists("h"));
}
