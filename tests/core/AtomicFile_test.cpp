// Whole-or-nothing writes: AtomicFile itself, and the core's writers on a
// full disk (the previous file stays, nothing else is left, and the error
// names the file and the reason).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/LogFile.h"
#include "tools/lib/PakWriter.h"
#include "engine/core/RFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Recorders.h"

namespace {

// Bytes that do not compress (so a zip of them is as large as they are).
std::vector<u8> Noise(size_t n, u32 seed) {
  std::vector<u8> out(n);
  for (u8& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = (u8)(seed >> 24);
  }
  return out;
}

std::string Text(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }

}  // namespace

TEST(AtomicFile, ReplacesWholeKeepsPermissionsAndLeavesNothingBehind) {
  TempDir tmp;
  const std::string target = tmp.At("save.bin");
  tmp.WriteText("save.bin", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

  AtomicFile f;
  ASSERT_TRUE(f.Open(target.c_str()));
  ASSERT_TRUE(f.Write("0123456789", 10));
  EXPECT_EQ(tmp.ReadText("save.bin"), "old");  // nothing shows before the commit
  ASSERT_TRUE(f.WriteAt(2, "ab", 2));
  ASSERT_TRUE(f.Seek(8));
  ASSERT_TRUE(f.Write("XYZ", 3));
  EXPECT_EQ(f.Tell(), 11u);
  ASSERT_TRUE(f.Commit());
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(tmp.ReadText("save.bin"), "01ab4567XYZ");
  EXPECT_EQ(FolderListing(tmp.path), "save.bin");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A new file gets 0666 less the umask, as a plain create would.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(AtomicFile::WriteFile(tmp.At("new.bin").c_str(), "n", 1));
  ::umask(mask);
  ASSERT_EQ(::stat(tmp.At("new.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(FolderListing(tmp.path), "new.bin save.bin");
}

TEST(AtomicFile, DiscardedOrAbandonedWritesKeepTheOldFile) {
  TempDir tmp;
  const std::string target = tmp.At("a.txt");
  tmp.WriteText("a.txt", "old");
  {
    AtomicFile first, second;  // two writers of one target never share a temporary file
    ASSERT_TRUE(first.Open(target.c_str()));
    ASSERT_TRUE(second.Open(target.c_str()));
    ASSERT_TRUE(first.Write("first", 5));
    ASSERT_TRUE(second.Write("second", 6));
    ASSERT_TRUE(first.Finish());
    ASSERT_TRUE(first.Finish());  // repeatable
    ASSERT_TRUE(second.Finish());
    // Finished files wait beside the target under names of their own.
    const std::string listing = FolderListing(tmp.path);
    EXPECT_EQ(listing.size(), 2 * std::string(".a.txt.123456 ").size() + 5) << listing;
    EXPECT_EQ(listing.rfind(".a.txt.", 0), 0u) << listing;
    EXPECT_FALSE(first.Write("x", 1));  // finished: no more bytes
    second.Discard();
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(second.Failed());
    // first goes away uncommitted
  }
  EXPECT_EQ(tmp.ReadText("a.txt"), "old");
  EXPECT_EQ(FolderListing(tmp.path), "a.txt");
}

TEST(AtomicFile, AProcessKilledWhileWritingLeavesNothing) {
  TempDir tmp;
  const int probe = ::open(tmp.path.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "no unnamed files on this file system: " << std::strerror(errno);
  ::close(probe);
  tmp.WriteText("save.bin", "old");
  const pid_t pid = ::fork();
  if (pid == 0) {
    AtomicFile f;
    const std::vector<u8> bytes = Noise(100000, 7);
    if (f.Open(tmp.At("save.bin").c_str()) && f.Write(bytes.data(), bytes.size())) ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(FolderListing(tmp.path), "save.bin");
  EXPECT_EQ(tmp.ReadText("save.bin"), "old");
}

// Killed after its file was named but before the rename, a writer leaves a
// temporary file; RemoveLeftovers finds exactly those of the target.
TEST(AtomicFile, LeftoversOfAKilledWriterAreRemoved) {
  TempDir tmp;
  tmp.WriteText("save.bin", "old");
  const pid_t pid = ::fork();
  if (pid == 0) {
    AtomicFile f;
    if (f.Open(tmp.At("save.bin").c_str()) && f.Write("new", 3) && f.Finish()) ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  const std::string left = FolderListing(tmp.path);
  ASSERT_EQ(left.size(), std::string(".save.bin.abcdef save.bin").size()) << left;

  for (const char* other : {".save.bin.abcde", ".save.bin.ABCDEF", ".save.bin.abcdefg", ".other.bin.abcdef",
                            "save.bin.abcdef"})
    tmp.WriteText(other, "not a leftover of save.bin");
  tmp.MakeDir(".save.bin.zzzzzz");
  EXPECT_EQ(AtomicFile::RemoveLeftovers(tmp.At("save.bin").c_str()), 1u);
  EXPECT_EQ(FolderListing(tmp.path),
            ".other.bin.abcdef .save.bin.ABCDEF .save.bin.abcde .save.bin.abcdefg .save.bin.zzzzzz save.bin "
            "save.bin.abcdef");
  EXPECT_EQ(tmp.ReadText("save.bin"), "old");
  EXPECT_EQ(AtomicFile::RemoveLeftovers(tmp.At("save.bin").c_str()), 0u);
}

TEST(AtomicFile, ErrorsNameTheFileAndTheReasonOnce) {
  TempDir tmp;
  LogRecorder log;
  const std::string missing = tmp.At("no/such/folder/x.bin");
  std::string error;
  EXPECT_FALSE(AtomicFile::WriteFile(missing.c_str(), "x", 1, &error));
  EXPECT_EQ(error.rfind(missing + ": ", 0), 0u) << error;
  EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
  EXPECT_TRUE(log.Contains(error, 'E'));

  // Replacing a folder fails at the rename; the folder and nothing else stays.
  tmp.MakeDir("dir");
  log.clear();
  AtomicFile f;
  ASSERT_TRUE(f.Open(tmp.At("dir").c_str()));
  ASSERT_TRUE(f.Write("x", 1));
  EXPECT_FALSE(f.Commit());
  EXPECT_EQ(f.GetError().rfind(tmp.At("dir") + ": cannot replace: ", 0), 0u) << f.GetError();
  EXPECT_FALSE(f.Write("y", 1));
  EXPECT_EQ(log.records().size(), 1u);  // the first failure only
  EXPECT_EQ(FolderListing(tmp.path), "dir");

  AtomicFile quiet(false);
  log.clear();
  EXPECT_FALSE(quiet.Open(""));
  EXPECT_EQ(quiet.GetError(), ": no file name");
  EXPECT_TRUE(log.records().empty());
}

// ---------------------------------------------------------------------------
// The core's writers against a full disk

namespace {

constexpr u64 kDiskBytes = 64 * 1024;
constexpr size_t kBig = 200 * 1024;  // more than the disk holds
const char kOld[] = "the previous contents\n";

struct WriterCase {
  const char* name;
  const char* target;  // the file in the full folder that the writer replaces
  // Makes the writer's inputs in the scratch folder (null: none).
  void (*setup)(const std::string& scratch);
  // Writes more than the disk holds; false on failure, with the error text
  // (log lines or the writer's own) in error.
  std::function<bool(const std::string& full, const std::string& scratch, std::string& error)> write;
};

std::string Joined(const LogRecorder& log) {
  std::string out;
  for (const LogRecord& r : log.records()) out += r.text + "\n";
  return out;
}

const WriterCase kWriters[] = {
    {"AtomicFile", "data.bin", nullptr,
     [](const std::string& full, const std::string&, std::string& error) {
       const std::vector<u8> bytes = Noise(kBig, 1);
       return AtomicFile::WriteFile((full + "/data.bin").c_str(), bytes.data(), bytes.size(), &error);
     }},
    {"PakWriter", "Game.pak", nullptr,
     [](const std::string& full, const std::string&, std::string& error) {
       PakWriter pak;
       const std::vector<u8> bytes = Noise(kBig, 2);
       if (!pak.Add("/big.bin", bytes.data(), (u32)bytes.size())) return true;
       const bool ok = pak.WriteFile((full + "/Game.pak").c_str());
       error = pak.GetError();
       return ok;
     }},
    {"CopyToDir", "big.bin",
     [](const std::string& scratch) { WriteText(scratch + "/big.bin", Text(Noise(kBig, 3))); },
     [](const std::string& full, const std::string& scratch, std::string& error) {
       LogRecorder log;
       const bool ok = RFile::CopyToDir((scratch + "/big.bin").c_str(), full.c_str());
       error = Joined(log);
       return ok;
     }},
    {"ZipDir", "tree.zip",
     [](const std::string& scratch) {
       ::mkdir((scratch + "/tree").c_str(), 0777);
       WriteText(scratch + "/tree/a.bin", Text(Noise(kBig / 2, 4)));
       WriteText(scratch + "/tree/b.bin", Text(Noise(kBig / 2, 5)));
     },
     [](const std::string& full, const std::string& scratch, std::string& error) {
       LogRecorder log;
       const bool ok = RFile::ZipDir(("host:" + full + "/tree.zip").c_str(), (scratch + "/tree").c_str());
       error = Joined(log);
       return ok;
     }},
};

// Old file in place, the writer fails, the old file and only it remains, and
// the error names the file and says why.
std::string CheckWriter(const WriterCase& c, FullDiskKind kind, const std::string& full,
                        const std::string& scratch) {
  const std::string target = full + "/" + c.target;
  if (!WriteText(target, kOld)) return "cannot write the previous file";
  std::string error;
  if (c.write(full, scratch, error)) return "the write reported success";
  std::string out;
  if (ReadAll(target) != kOld) out += "the previous file changed; ";
  if (FolderListing(full) != c.target) out += "left in the folder: " + FolderListing(full) + "; ";
  if (error.find(target) == std::string::npos) out += "the error does not name " + target + "; ";
  if (error.find(FullDiskReason(kind)) == std::string::npos) out += "the error gives no reason; ";
  return out.empty() ? out : out + "error: " + error;
}

class FullDisk : public ::testing::TestWithParam<FullDiskKind> {};

}  // namespace

TEST_P(FullDisk, CoreWritersKeepThePreviousFile) {
  for (const WriterCase& c : kWriters) {
    const FullDiskRun run =
        RunOnFullDisk(GetParam(), kDiskBytes, [&](const std::string& full, const std::string& scratch) {
          return CheckWriter(c, GetParam(), full, scratch);
        }, c.setup);
    if (!run.available) GTEST_SKIP() << FullDiskName(GetParam()) << " is not available here: " << run.failure;
    EXPECT_EQ(run.failure, "") << c.name;
  }
}

TEST_P(FullDisk, LogFileFailureIsToldOnceAndAppendsNothing) {
  const FullDiskRun run = RunOnFullDisk(GetParam(), kDiskBytes, [&](const std::string& full,
                                                                    const std::string& scratch) -> std::string {
    const std::string log = full + "/Game.log";
    if (!WriteText(log, kOld)) return "cannot write the previous log";
    // stderr goes to a file with room.
    const std::string errPath = scratch + "/stderr.txt";
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (errFd < 0 || ::dup2(errFd, 2) < 0) return "cannot catch stderr";
    InitLogFile(("host:" + log).c_str());  // the banner fits
    const std::string withBanner = ReadAll(log);
    LogRecorder sinks;
    const std::string big(kBig, 'x');
    LogToFile("%s", big.c_str());
    LogToFile("%s", big.c_str());
    // A full log takes nothing more, not even a line that would fit.
    LogToFile("%s", "x");
    LogError(LOG_FILES, "the other outputs still get %d", 1);
    std::string out;
    if (ReadAll(log) != withBanner) out += "the log file took part of a message or more after it was full; ";
    if (withBanner.rfind(kOld, 0) != 0) out += "the previous log changed; ";
    if (!sinks.Contains("the other outputs still get 1", 'E')) out += "the other outputs stopped; ";
    const std::string said = ReadAll(errPath);
    const std::string name = "host:" + log;
    if (said.find(name + ": cannot write the log file: " + FullDiskReason(GetParam())) != 0)
      out += "stderr: '" + said + "'; ";
    if (said.find('\n') + 1 != said.size()) out += "not told exactly once: '" + said + "'; ";
    InitLogFile("");
    return out;
  });
  if (!run.available) GTEST_SKIP() << FullDiskName(GetParam()) << " is not available here: " << run.failure;
  EXPECT_EQ(run.failure, "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullDisk, ::testing::Values(FULL_DISK_FSIZE, FULL_DISK_TMPFS),
                         [](const ::testing::TestParamInfo<FullDiskKind>& i) {
                           return std::string(FullDiskName(i.param));
                         });
