/*
 * Runs outside programs through posix_spawnp and reports their exit codes; the svn queries are
 * built on the captured runner, and BinaryWriter's output goes to an outside compressor. One
 * mutex-guarded state holds the svn path and the children StartProcess left running. Every runner
 * first reaps the children that ended. BinaryWriter writes little-endian values into an
 * AtomicFile, and Compress commits the file before the compressor reads it back from disk.
 */
#include "host/ExternalTools.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

extern char** environ;

namespace {

struct ToolsState {
  std::mutex lock;
  std::string svn = "svn";
  std::vector<pid_t> started;  // StartProcess children not yet reaped
};

ToolsState& Tools() {
  static ToolsState s;
  return s;
}

void ReapStarted() {
  std::lock_guard<std::mutex> hold(Tools().lock);
  std::vector<pid_t>& started = Tools().started;
  // The removal swaps in the last pid, and i does not advance, so the moved pid is checked too; a
  // nonzero waitpid (reaped, or an error) drops the pid.
  for (size_t i = 0; i < started.size();) {
    if (::waitpid(started[i], nullptr, WNOHANG) != 0) {
      started[i] = started.back();
      started.pop_back();
    } else {
      ++i;
    }
  }
}

s32 ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by signal 9 gives 137; anything else gives -1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

s32 Wait(pid_t pid) {
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return ExitCode(status);
    if (errno != EINTR) return -1;
  }
}

// Starts argv with its standard input on /dev/null and, when given, its
// standard output and error on the descriptors; errno text in *why on a
// failure. posix_spawnp reports a program that is not found as its result.
pid_t Spawn(const std::vector<std::string>& argv, int out, int err, std::string* why) {
  if (argv.empty() || argv[0].empty()) {
    *why = "no program";
    return -1;
  }
  std::vector<char*> words;
  for (const std::string& w : argv) words.push_back(const_cast<char*>(w.c_str()));
  words.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard input is /dev/null, so a program that reads input sees end of file at
  // once.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
  pid_t pid = -1;
  // posix_spawnp returns its error number instead of setting errno, hence strerror(rc).
  const int rc = posix_spawnp(&pid, words[0], &actions, nullptr, words.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *why = argv[0] + ": " + std::strerror(rc);
    return -1;
  }
  return pid;
}

}  // namespace

s32 RunProcess(const std::vector<std::string>& argv) {
  ReapStarted();
  std::string why;
  const pid_t pid = Spawn(argv, -1, -1, &why);
  if (pid < 0) {
    LogError(LOG_TOOLS, "RunProcess: %s", why.c_str());
    return -1;
  }
  return Wait(pid);
}

s32 StartProcess(const std::vector<std::string>& argv) {
  ReapStarted();
  std::string why;
  const pid_t pid = Spawn(argv, -1, -1, &why);
  if (pid < 0) {
    LogError(LOG_TOOLS, "StartProcess: %s", why.c_str());
    return -1;
  }
  std::lock_guard<std::mutex> hold(Tools().lock);
  Tools().started.push_back(pid);
  return 0;
}

s32 RunCaptured(const std::vector<std::string>& argv, ToolLines* output, ToolLines* errors) {
  ReapStarted();
  int outPipe[2], errPipe[2];
  // O_CLOEXEC keeps the pipe descriptors out of any child; this child gets the write ends only as
  // descriptors 1 and 2, whose duplicates lose the flag.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return -1;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return -1;
  }
  std::string why;
  const pid_t pid = Spawn(argv, outPipe[1], errPipe[1], &why);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  std::string text[2];
  if (pid >= 0) {
    // Both pipes drained until both ends closed: the program never waits on
    // a full pipe.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    // open counts the streams not yet at end of file; a finished stream's fd becomes -1, which
    // poll ignores.
    int open = 2;
    char buf[65536];
    while (open > 0) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          text[i].append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          fds[i].fd = -1;
          --open;
        }
      }
    }
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  if (pid < 0) {
    if (errors) errors->push_back(why);
    return -1;
  }
  const s32 code = Wait(pid);
  if (output) SplitLines(text[0].c_str(), *output);
  if (errors) SplitLines(text[1].c_str(), *errors);
  return code;
}

// "a\r\nb\n\rc" gives "a", "b", "c"; "x\n" gives only "x", because the loop stops when nothing
// follows the last line feed.
void SplitLines(const char* text, ToolLines& lines) {
  if (!text || !*text) return;
  const char* p = text;
  while (*p) {
    const char* lf = std::strchr(p, '\n');
    if (!lf) {
      size_t n = std::strlen(p);
      if (n && p[n - 1] == '\r') --n;
      lines.emplace_back(p, n);
      return;
    }
    size_t n = static_cast<size_t>(lf - p);
    if (n && p[n - 1] == '\r') --n;
    lines.emplace_back(p, n);
    p = lf + 1;
    if (*p == '\r') ++p;
  }
}

void SetSvnPath(const char* path) {
  std::lock_guard<std::mutex> hold(Tools().lock);
  // A null path stores an empty one; SvnRun then hands Spawn an empty program, which gives "no
  // program" as an error line and -1, both logged.
  Tools().svn = path ? path : "";
}

const char* GetSvnPath() {
  std::lock_guard<std::mutex> hold(Tools().lock);
  return Tools().svn.c_str();
}

s32 SvnRun(const std::vector<std::string>& words, ToolLines* output) {
  std::vector<std::string> argv = {GetSvnPath()};
  argv.insert(argv.end(), words.begin(), words.end());
  ToolLines errors;
  const s32 code = RunCaptured(argv, output, &errors);
  if (code != 0) {
    // A failure logs each captured error line, then a summary such as "svn status: ended with exit
    // code 1".
    for (const std::string& line : errors) LogError(LOG_TOOLS, "%s: %s", argv[0].c_str(), line.c_str());
    LogError(LOG_TOOLS, "%s %s: %s %d", argv[0].c_str(), words.empty() ? "" : words[0].c_str(),
             code < 0 ? "could not be started, code" : "ended with exit code", code);
  }
  return code;
}

namespace {
const char* FileNameOf(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}
}  // namespace

s32 SvnStatusCode(const char* name, const ToolLines& lines) {
  if (!name) return 0;
  const char* wanted = FileNameOf(name);
  for (const std::string& line : lines) {
    if (line.size() < 8) continue;
    // Only file names are compared: asking for "src/A.txt" also matches a line for "other/a.txt",
    // and the first match decides.
    if (strcasecmp(FileNameOf(line.c_str() + 7), wanted) != 0) continue;
    // The sixth column is checked before the first, so "M    K f" gives 5, not 1.
    if (line[5] == 'K') return 5;
    if (line[5] == 'O') return 6;
    switch (line[0]) {
      case 'M': return 1;
      case 'A': return 2;
      case 'C': return 3;
      case '?': return 7;
      default: return 0;
    }
  }
  return 0;
}

s32 SvnStatus(const std::string& path) {
  ToolLines lines;
  if (SvnRun({"status", path}, &lines) != 0) return -1;
  return SvnStatusCode(path.c_str(), lines);
}

bool SvnIsOutOfDate(const std::string& path) {
  ToolLines lines;
  // A client that fails reads as up to date.
  if (SvnRun({"status", "-u", path}, &lines) != 0) return false;
  return !lines.empty() && lines[0].size() > 8 && lines[0][8] == '*';
}

// ---------------------------------------------------------------------------
// BinaryWriter

BinaryWriter::BinaryWriter() = default;
BinaryWriter::~BinaryWriter() = default;

bool BinaryWriter::Open(const char* name) {
  m_size = 0;
  m_buffer.clear();
  m_hasBuffer = false;
  m_name = name ? name : "";
  m_file.reset(new AtomicFile);
  if (m_file->Open(m_name.c_str())) return true;
  // On failure m_file stays null, so later writes return 0 and Close returns true.
  m_file.reset();
  return false;
}

namespace {
u32 WriteLow(AtomicFile* file, u32 value, u32 bytes) {
  if (!file) return 0;
  // The value is laid out least significant byte first: 0x11223344 with bytes 2 writes 0x44, then
  // 0x33.
  const u8 b[4] = {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
                   static_cast<u8>(value >> 24)};
  return file->Write(b, bytes) ? bytes : 0;
}
}  // namespace

u32 BinaryWriter::Write8(u32 value) {
  const u32 n = WriteLow(m_file.get(), value, 1);
  m_size += n;
  return n;
}
u32 BinaryWriter::Write16(u32 value) {
  const u32 n = WriteLow(m_file.get(), value, 2);
  m_size += n;
  return n;
}
u32 BinaryWriter::Write32(u32 value) {
  const u32 n = WriteLow(m_file.get(), value, 4);
  m_size += n;
  return n;
}

bool BinaryWriter::Close() {
  bool ok = true;
  if (m_file) ok = m_file->Commit();
  m_file.reset();
  m_buffer.clear();
  m_hasBuffer = false;
  return ok;
}

const u8* BinaryWriter::Compress(const char* compressor) {
  // The file is committed first because the compressor reads it from disk by name.
  if (!Close()) return nullptr;
  if (!compressor || !*compressor) {
    LogError(LOG_TOOLS, "%s: no compressor given", m_name.c_str());
    return nullptr;
  }
  const std::string packed = m_name + ".lz";
  // For the name "lvl.bin" the arguments are "-b -l 2 -O lvl.bin.lz lvl.bin"; a nonzero exit, or
  // -1 when the compressor cannot start, ends here.
  if (RunProcess({compressor, "-b", "-l", "2", "-O", packed, m_name}) != 0) {
    LogError(LOG_TOOLS, "%s: the compressor %s failed", m_name.c_str(), compressor);
    return nullptr;
  }
  FILE* f = std::fopen(packed.c_str(), "rb");
  if (!f) {
    LogError(LOG_TOOLS, "%s: %s", packed.c_str(), std::strerror(errno));
    return nullptr;
  }
  std::vector<u8> bytes;
  u8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  m_buffer.swap(bytes);
  m_size = static_cast<u32>(m_buffer.size());
  m_hasBuffer = true;
  // An empty packed file still gives a non-null pointer, so null means failure; the buffer lasts
  // until the next Open, Close or Compress.
  return m_buffer.empty() ? reinterpret_cast<const u8*>("") : m_buffer.data();
}
