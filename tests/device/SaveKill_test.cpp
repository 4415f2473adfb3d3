// A game killed at any moment of a save loses nothing: a child process
// saves the three files in turn, one save per go-ahead from the parent, and
// reports each finished save on a pipe; after a random number of saves the
// parent lets it start one more and kills it with SIGKILL a random moment
// (up to one and a half saves' time) later, then starts
// afresh (Init, check, verified load of every file) and requires each file
// to hold either the version last reported for it or the one being saved,
// with a good checksum, and the folder to hold the card alone.
//
// A killed process leaves the page cache behind, so flushing to the disk
// plays no part here: the card lives on a memory file system when there is
// one (/dev/shm), which keeps 200 saves to a fraction of a second.
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>

#include "tests/device/SaveFixture.h"
#include "tests/support/FullDisk.h"

using namespace save_test;

namespace {

class SaveKill : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    char templ[] = "/dev/shm/dvksave.XXXXXX";
    if (const char* made = ::mkdtemp(templ)) shm_ = made;
    folder_ = shm_.empty() ? tmp_.path : shm_;
    SetCardAt(folder_ + "/Dorvelkin.sav");
  }
  void TearDown() override {
    if (!shm_.empty()) TempDir::Remove(shm_);
    SaveTest::TearDown();
  }
  std::string shm_, folder_;
};

constexpr u32 kSavesWanted = 200;

using Clock = std::chrono::steady_clock;

// What the child tells: a save of version began, or ended after micros.
struct Report {
  u32 version;
  u32 micros;  // 0 for "began"
};

// The child: for each byte from go, saves the next of versions first,
// first + 1, ... into file version % 3, telling done when it begins and
// when it ends.
[[noreturn]] void SaveUntilKilled(u32 first, int go, int done) {
  GameSave save;
  for (u32 v = first;; ++v) {
    char c;
    if (::read(go, &c, 1) != 1) _exit(5);
    const auto start = Clock::now();
    Report r{v, 0};
    if (::write(done, &r, sizeof r) != (ssize_t)sizeof r) _exit(4);
    if (save.Save((u8)(v % 3), Pattern(v, kData)) != 0) _exit(3);
    r.micros = (u32)std::max<s64>(1, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    if (::write(done, &r, sizeof r) != (ssize_t)sizeof r) _exit(4);
  }
}

// Reads one report from a non-blocking pipe, spinning (a sleeping reader
// would wake long after the child moved on). False when the child is gone.
bool NextReport(int fd, Report& r) {
  size_t got = 0;
  while (got < sizeof r) {
    const ssize_t n = ::read(fd, reinterpret_cast<char*>(&r) + got, sizeof r - got);
    if (n > 0) got += (size_t)n;
    else if (n == 0 || (errno != EAGAIN && errno != EINTR)) return false;
  }
  return true;
}

// Waits without sleeping.
void Spin(std::chrono::microseconds d) {
  const auto until = Clock::now() + d;
  while (Clock::now() < until) {
  }
}

// Whether a loaded file holds one whole version; version receives its word.
bool VersionOf(const std::vector<u8>& buffer, u32& version) {
  version = (u32)buffer[0] | (u32)buffer[1] << 8 | (u32)buffer[2] << 16 | (u32)buffer[3] << 24;
  const std::vector<u8> expected = Pattern(version, kData);
  return std::equal(expected.begin(), expected.end(), buffer.begin());
}

}  // namespace

TEST_F(SaveKill, EveryFileKeepsAWholeVersionAcrossKills) {
  // Versions 0..2 to start from, and a first guess at the length of a
  // save; then the shortest of the child's own saves (they vary widely
  // with the machine's load, and the short ones are the common case). Each
  // kill falls in the first 1.2 save lengths after a save began.
  u32 last[3];
  int length;
  {
    GameSave save;
    const auto start = Clock::now();
    for (u32 v = 0; v < 3; ++v) ASSERT_EQ(save.Save((u8)v, Pattern(v, kData)), 0);
    length = std::max(20, (int)std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() / 3);
    for (u32 v = 0; v < 3; ++v) last[v] = v;
  }
  std::mt19937 random(20261213);
  u32 next = 3, saves = 0, rounds = 0, finished = 0;
  while (saves < kSavesWanted) {
    ++rounds;
    EEPROM_File::Shutdown();
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      ::close(done[0]);
      SaveUntilKilled(next, go[0], done[1]);
    }
    ::close(go[0]);
    ::close(done[1]);
    ::fcntl(done[0], F_SETFL, O_NONBLOCK);
    const int whole = std::uniform_int_distribution<int>(0, 2)(random);
    Report r;
    for (int k = 0; k < whole; ++k) {
      ASSERT_EQ(::write(go[1], "s", 1), 1);
      ASSERT_TRUE(NextReport(done[0], r) && NextReport(done[0], r)) << "the child stopped saving";
      ASSERT_EQ(r.version, next);
      length = std::min(length, (int)r.micros);
      last[next++ % 3] = r.version;
      ++saves;
    }
    ASSERT_EQ(::write(go[1], "s", 1), 1);
    ASSERT_TRUE(NextReport(done[0], r)) << "the child did not begin its save";
    Spin(std::chrono::microseconds(std::uniform_int_distribution<int>(0, length * 6 / 5)(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
    ::close(go[1]);
    ::close(done[0]);
    ++saves;  // begun, and maybe finished

    // A fresh start: version "next" may or may not have reached its file.
    GameSave save;
    ASSERT_EQ(FolderListing(folder_), "Dorvelkin.sav") << "round " << rounds;
    for (u8 i = 0; i < 3; ++i) {
      SCOPED_TRACE("round " + std::to_string(rounds) + ", file " + std::to_string(i));
      ASSERT_EQ(save.Flags(i), SAVEFILE_ALLOCATED | SAVEFILE_HAS_DATA);
      ASSERT_EQ(save.Load(i), 0);
      u32 version;
      ASSERT_TRUE(VersionOf(save.buffer, version)) << "a torn save of version " << version;
      if (version == next && next % 3 == i) {
        last[i] = next++;  // the kill came after the rename
        ++finished;
      } else {
        ASSERT_EQ(version, last[i]);
      }
    }
  }
  std::printf("%u saves, %u kills (%u after the save was done), a save takes %d us\n", saves, rounds, finished, length);
}
