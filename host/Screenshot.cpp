#include "host/Screenshot.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/stream.h>

#include <cerrno>
#include <cstring>

#include "engine/core/FastString.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "host/HostOptions.h"

void StackScreensInto(const u8* first, const u8* second, u32 width, u32 height, std::vector<u8>& out) {
  const size_t picture = static_cast<size_t>(width) * height * 3;
  const size_t band = static_cast<size_t>(width) * SCREENSHOT_BAND_ROWS * 3;
  out.resize(picture * 2 + band);
  if (picture) {
    std::memcpy(out.data(), first, picture);
    std::memcpy(out.data() + picture + band, second, picture);
  }
  std::memset(out.data() + picture, 0, band);
}

std::vector<u8> StackScreens(const u8* first, const u8* second, u32 width, u32 height) {
  std::vector<u8> out;
  StackScreensInto(first, second, width, height, out);
  return out;
}

std::string FreeScreenshotName(const char* folder, const char* base) {
  std::string name = folder && *folder ? std::string(folder) : std::string();
  if (!name.empty() && name.back() != '/') name += '/';
  if (name.empty() || name[0] != '/') name.insert(0, "/");
  if (!name.empty() && name.size() > 1) RFile::MakeDirs(name.substr(0, name.size() - 1).c_str());
  name += base ? base : "";
  name += ".jpg";
  if (name.size() > HOST_PATH_MAX) {
    LogError(LOG_GAME, "Screenshot: the name %s... is too long", name.substr(0, 48).c_str());
    return std::string();
  }
  FastString<260> free;
  RFile::GetFreeFilename(free, name.c_str(), 260);
  return std::string(free.c_str());
}

namespace {

// The encoder's output, gathered in memory and written with one call; the
// block is kept from one shot to the next.
class BlockOutputStream : public wxOutputStream {
 public:
  explicit BlockOutputStream(std::vector<u8>& block) : m_block(block) { m_block.clear(); }

 protected:
  size_t OnSysWrite(const void* data, size_t size) override {
    const u8* bytes = static_cast<const u8*>(data);
    m_block.insert(m_block.end(), bytes, bytes + size);
    return size;
  }
  wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(m_block.size()); }

 private:
  std::vector<u8>& m_block;
};

struct ScreenshotState {
  std::vector<u8> encoded;
};

ScreenshotState& Shots() {
  static ScreenshotState s;
  return s;
}

// Writes the whole block to the descriptor; false with errno on failure.
bool WriteAll(int fd, const u8* data, size_t size) {
  while (size) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A temporary file beside the target, ".<name>.<process>.<n>", made
// exclusively (two writers never share one); -1 with errno on failure.
int CreateTemporary(const std::string& target, std::string* temp) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    *temp = folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter);
    const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool WriteScreenshot(const std::string& name, const u8* rgb, u32 width, u32 height, int quality) {
  if (name.empty() || !rgb || !width || !height) return false;
  std::string host;
  if (!RFile::MapToHost(name.c_str(), host)) {
    LogError(LOG_GAME, "Screenshot %s: the path does not fit", name.c_str());
    return false;
  }
  if (width > 65535 || height > 65535) {
    LogError(LOG_GAME, "Screenshot %s: a picture of %ux%u cannot be encoded", host.c_str(), width, height);
    return false;
  }
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
  std::vector<u8>& encoded = Shots().encoded;
  {
    // The toolkit's own complaint would be a second message: ours is the one.
    wxLogNull quiet;
    BlockOutputStream out(encoded);
    // The image borrows the pixels: nothing is copied.
    wxImage image(static_cast<int>(width), static_cast<int>(height), const_cast<u8*>(rgb), true);
    image.SetOption(wxIMAGE_OPTION_QUALITY, quality);
    if (!image.IsOk() || !image.SaveFile(out, wxBITMAP_TYPE_JPEG) || encoded.empty()) {
      LogError(LOG_GAME, "Screenshot %s: the picture could not be encoded", host.c_str());
      return false;
    }
  }
  // Written into a temporary file, which takes the name only when whole: a
  // reader sees the whole picture or none. A screenshot is not flushed to
  // the disk first (that is for saves).
  std::string temp;
  const int fd = CreateTemporary(host, &temp);
  if (fd < 0) {
    LogError(LOG_GAME, "Screenshot %s: cannot create a temporary file: %s", host.c_str(), std::strerror(errno));
    return false;
  }
  int err = 0;
  bool ok = WriteAll(fd, encoded.data(), encoded.size());
  if (!ok) err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), host.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    LogError(LOG_GAME, "Screenshot %s: cannot write: %s", host.c_str(), std::strerror(err));
    return false;
  }
  return true;
}
