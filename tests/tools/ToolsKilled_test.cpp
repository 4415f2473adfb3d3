// The tools that write several files, killed on the way (SIGKILL at a chosen
// system call), then run again:
// - while the second file is written: the first is not named yet (where the
//   file system offers unnamed files), so nothing at all is left;
// - at the first rename, the moment a kill leaves the most behind: every
//   file is ready and named, none has replaced its target; the previous
//   files stay and the named temporary files of all of them are left.
// The next run removes such leftovers before it writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tools/lib/SoundWriter.h"

namespace {

const char kOld[] = "the previous contents\n";

typedef bool (*SyscallMatch)(const __ptrace_syscall_info& call);

bool IsRename(const __ptrace_syscall_info& call) {
  const unsigned long long nr = call.entry.nr;
#ifdef SYS_rename
  if (nr == SYS_rename) return true;
#endif
#ifdef SYS_renameat2
  if (nr == SYS_renameat2) return true;
#endif
  return nr == SYS_renameat;
}

// The open of a new temporary file (every writer asks for an unnamed one
// first).
bool IsTemporaryOpen(const __ptrace_syscall_info& call) {
  return call.entry.nr == SYS_openat && (call.entry.args[2] & O_TMPFILE) == O_TMPFILE;
}

// Whether the file system of folder offers unnamed files.
bool OffersUnnamedFiles(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Runs the program (args[0], a path) traced, and kills it at the entry of
// the nth system call that matches. True when it died there; otherwise false
// with why.
bool KillAt(const std::vector<std::string>& args, SyscallMatch match, int nth, std::string* why) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
    ::raise(SIGSTOP);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    *why = "cannot start it traced";
    return false;
  }
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  int deliver = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, deliver) != 0 || ::waitpid(pid, &status, 0) != pid) {
      *why = "lost it";
      break;
    }
    deliver = 0;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      *why = "it ended on its own";
      return false;
    }
    const int sig = WSTOPSIG(status);
    if (sig == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info = {};
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0 && info.op == PTRACE_SYSCALL_INFO_ENTRY &&
          match(info) && --nth == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return true;
      }
    } else if (sig != SIGTRAP) {  // a plain SIGTRAP is the exec's
      deliver = sig;
    }
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

struct KilledCase {
  const char* name;
  std::vector<std::string> outputs;  // in the folder "out"
  // Makes the inputs in tmp; the tool's words after its name.
  std::vector<std::string> (*prepare)(const TempDir& tmp);
};

std::vector<std::string> Musc(const TempDir& tmp) {
  tmp.Write("a.wav", BuildWav(8363, 1, 8, {0, 8192, 16384, 8192}));
  tmp.Write("b.wav", BuildWav(16000, 1, 16, {100, -100, 50}));
  tmp.WriteText("song.txt",
                "channels 1\nsample 3 a.wav\nsample 7 b.wav\n"
                "pattern p 2\n  row 0 | 0 C-4 s3\n  row 1 | 0 D-4 s7\norders p\n");
  return {"-o", tmp.At("out/song.mus"), tmp.At("song.txt")};
}

std::vector<std::string> Speechc(const TempDir& tmp) {
  tmp.WriteText("words.txt", "apple AE P AH L\nwater W AO T ER\n");
  return {"-o", tmp.At("out"), "English", tmp.At("words.txt")};
}

std::vector<std::string> Fontc(const TempDir& tmp) {
  return {"-s", "12", "-o", tmp.At("out"), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "f_Small"};
}

const KilledCase kCases[] = {
    {"musc", {"song.mus", "3.sfx", "7.sfx"}, Musc},
    {"speechc", {"English.lm", "English.dic"}, Speechc},
    {"fontc", {"f_Small.fnt", "f_Small.tga"}, Fontc},
};

// The names in the folder that begin with '.', sorted.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> hidden;
  const std::string all = FolderListing(folder);
  size_t at = 0;
  while (at < all.size()) {
    const size_t end = std::min(all.find(' ', at), all.size());
    if (all[at] == '.') hidden.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return hidden;
}

}  // namespace

TEST(ToolsKilled, AKilledRunKeepsThePreviousFilesAndTheNextRunLeavesNothingBehind) {
  struct KillPoint {
    const char* when;
    SyscallMatch match;
    int nth;
    bool allNamed;  // every output left as a named temporary file
  };
  const KillPoint points[] = {
      {"while the second file is written", IsTemporaryOpen, 2, false},
      {"at the first rename", IsRename, 1, true},
  };
  for (const KilledCase& c : kCases) {
    for (const KillPoint& point : points) {
      SCOPED_TRACE(std::string(c.name) + " killed " + point.when);
      TempDir tmp;
      tmp.MakeDir("out");
      for (const std::string& o : c.outputs) tmp.WriteText("out/" + o, kOld);
      std::vector<std::string> words = c.prepare(tmp);
      std::vector<std::string> args = {std::string(DVK_TOOLS_DIR) + "/" + c.name};
      args.insert(args.end(), words.begin(), words.end());

      std::string why;
      ASSERT_TRUE(KillAt(args, point.match, point.nth, &why)) << why;
      for (const std::string& o : c.outputs) EXPECT_EQ(tmp.ReadText("out/" + o), kOld) << o;
      const std::vector<std::string> left = Leftovers(tmp.At("out"));
      if (point.allNamed) {
        ASSERT_EQ(left.size(), c.outputs.size()) << FolderListing(tmp.At("out"));
        for (const std::string& o : c.outputs) {
          const std::string prefix = "." + o + ".";
          EXPECT_EQ(std::count_if(left.begin(), left.end(),
                                  [&](const std::string& n) { return n.compare(0, prefix.size(), prefix) == 0; }),
                    1)
              << o;
        }
      } else if (OffersUnnamedFiles(tmp.At("out"))) {
        EXPECT_TRUE(left.empty()) << FolderListing(tmp.At("out"));
      }

      std::string line = c.name;
      for (const std::string& w : words) line += " '" + w + "'";
      const ToolRun again = RunTool(line);
      ASSERT_EQ(again.code, 0) << again.out;
      std::vector<std::string> sorted = c.outputs;
      std::sort(sorted.begin(), sorted.end());
      std::string expected;
      for (const std::string& o : sorted) expected += (expected.empty() ? "" : " ") + o;
      EXPECT_EQ(FolderListing(tmp.At("out")), expected);
      for (const std::string& o : c.outputs) EXPECT_NE(tmp.ReadText("out/" + o), kOld) << o;
    }
  }
}
