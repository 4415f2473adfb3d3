/*
 * Runs a check in a child while a folder cannot be written. The folder is made read-only either by
 * a read-only bind mount in a private mount namespace, or by mode 0555 plus, for root, dropped
 * file capabilities. The chmod changes the real folder, so the parent restores the mode after the
 * child ends.
 */
#include "tests/support/ReadOnlyFolder.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Gives up, for good, the capabilities that let root write past mode bits.
bool DropFileCapabilities() {
  // A version 3 header takes two data words, covering capabilities 0 to 63; pid 0 means the
  // calling thread.
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    // cap / 32 picks the word and cap % 32 the bit, so CAP_FOWNER (3) clears bit 8 of word 0.
    // Clearing the permitted set as well stops the capabilities from being raised again.
    const unsigned bit = 1u << (cap % 32);
    data[cap / 32].effective &= ~bit;
    data[cap / 32].permitted &= ~bit;
    data[cap / 32].inheritable &= ~bit;
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

// In the child: makes the folder read-only; "" when made, otherwise why not.
std::string MakeReadOnly(ReadOnlyKind kind, const std::string& folder) {
  if (kind == READ_ONLY_MOUNT) {
    // A bind mount becomes read-only only through a remount of the bind, which is why there are
    // two mount calls.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return std::strerror(errno);
    return "";
  }
  // The mode is set before the capabilities are dropped, while CAP_FOWNER still lets root change a
  // folder it does not own.
  if (::chmod(folder.c_str(), 0555) != 0 || (::geteuid() == 0 && !DropFileCapabilities())) return std::strerror(errno);
  return "";
}

}  // namespace

ReadOnlyRun RunWithReadOnlyFolder(ReadOnlyKind kind, const std::string& folder,
                                  const std::function<std::string()>& check) {
  const std::string cannotSetUp = "cannot set up the run on " + folder;
  struct stat st;
  // A missing path or one that is not a folder fails the run instead of skipping it.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    ReadOnlyRun run;
    run.available = true;
    run.failure = cannotSetUp;
    return run;
  }
  // The folder's mode goes back once the child has ended.
  return RunCheckInChild([&] { return MakeReadOnly(kind, folder); }, check, cannotSetUp,
                         [&] { ::chmod(folder.c_str(), st.st_mode & 07777); });
}

std::string ReadOnlyReason(ReadOnlyKind kind) { return std::strerror(kind == READ_ONLY_MOUNT ? EROFS : EACCES); }

const char* ReadOnlyName(ReadOnlyKind kind) { return kind == READ_ONLY_MOUNT ? "mount" : "mode"; }
