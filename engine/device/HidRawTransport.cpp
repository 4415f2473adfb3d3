/*
 * Drives HID devices through Linux hidraw nodes: ListNodes orders the nodes, Open probes them by
 * id and keeps one descriptor, Read polls and then reads one report, and Write sends by a method
 * learned once per process. The method sits in a function-local atomic that all instances share,
 * so the first success on any device decides how later writes go until ResetWriteMethod.
 */
#include "engine/device/HidRawTransport.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace {

std::atomic<s32>& WriteMethod() {
  static std::atomic<s32> m{-1};
  return m;
}

bool WriteAll(int fd, const u8* buffer, u32 size) {
  const ssize_t n = ::write(fd, buffer, size);
  // A short write counts as a failure, so an unlearned Write goes on to try the ioctl.
  return n == static_cast<ssize_t>(size);
}

bool WriteOutputReport(int fd, const u8* buffer, u32 size) {
#ifdef HIDIOCSOUTPUT
  std::vector<u8> copy(buffer, buffer + size);  // the ioctl may write back
  return ::ioctl(fd, HIDIOCSOUTPUT(size), copy.data()) >= 0;
#else
  (void)fd;
  (void)buffer;
  (void)size;
  return false;
#endif
}

}  // namespace

HidRawTransport::~HidRawTransport() {
  if (fd >= 0) ::close(fd);
}

std::vector<std::string> HidRawTransport::ListNodes(const char* folder) {
  std::vector<std::pair<long, std::string>> found;
  if (DIR* dir = ::opendir(folder)) {
    while (const dirent* e = ::readdir(dir)) {
      if (std::strncmp(e->d_name, "hidraw", 6) != 0) continue;
      const char* digits = e->d_name + 6;
      if (*digits == '\0') continue;
      char* end = nullptr;
      const long n = std::strtol(digits, &end, 10);
      // Names with anything after the digits, such as "hidraw1x", are skipped, as is a bare
      // "hidraw".
      if (*end != '\0') continue;
      found.emplace_back(n, std::string(folder) + "/" + e->d_name);
    }
    ::closedir(dir);
  }
  // Pairs sort by number first, so hidraw10 comes after hidraw2 rather than before it as in text
  // order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& f : found) names.push_back(f.second);
  return names;
}

bool HidRawTransport::Open(u16 vendor, u16 product, u32 index) {
  if (fd >= 0 && !Close()) return false;
  u32 matches = 0;
  for (const std::string& node : ListNodes("/dev")) {
    const int h = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    // Nodes that cannot be opened, for example for want of permission, are skipped and do not
    // count toward index.
    if (h < 0) continue;
    hidraw_devinfo info = {};
    if (::ioctl(h, HIDIOCGRAWINFO, &info) >= 0 && static_cast<u16>(info.vendor) == vendor &&
        static_cast<u16>(info.product) == product) {
      // index counts matches from 0: with index 1 the first matching device is closed and the
      // second is kept.
      if (matches++ == index) {
        fd = h;
        return true;
      }
    }
    ::close(h);
  }
  return false;
}

bool HidRawTransport::Close() {
  if (fd < 0) return false;
  const int r = ::close(fd);
  fd = -1;
  return r == 0;
}

bool HidRawTransport::Read(u8* buffer, u32 size, u32* bytesRead, u32 timeoutMs) {
  if (bytesRead) *bytesRead = 0;
  if (fd < 0) return false;
  pollfd p = {fd, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, static_cast<int>(timeoutMs));
  } while (r < 0 && errno == EINTR);
  if (r <= 0 || !(p.revents & POLLIN)) return false;
  u8 report[256];
  const ssize_t n = ::read(fd, report, sizeof(report));
  if (n <= 0) return false;
  // A report longer than size is cut, and its remaining bytes are lost because the next read takes
  // the next report.
  const u32 copied = std::min<u32>(static_cast<u32>(n), size);
  std::memcpy(buffer, report, copied);
  if (bytesRead) *bytesRead = copied;
  return true;
}

bool HidRawTransport::Write(const u8* buffer, u32 size) {
  if (fd < 0) return false;
  std::atomic<s32>& method = WriteMethod();
  switch (method.load()) {
    case 0: return WriteAll(fd, buffer, size);
    case 1: return WriteOutputReport(fd, buffer, size);
    default: break;
  }
  // With no method learned, the plain write is tried first and then the ioctl; once one is stored,
  // a failing call returns false at the switch above without probing again.
  if (WriteAll(fd, buffer, size)) {
    method.store(0);
    return true;
  }
  if (WriteOutputReport(fd, buffer, size)) {
    method.store(1);
    return true;
  }
  // When both fail the method stays unlearned, so the next call probes both again.
  method.store(-1);
  return false;
}

s32 HidRawTransport::GetWriteMethod() { return WriteMethod().load(); }
void HidRawTransport::ResetWriteMethod() { WriteMethod().store(-1); }
