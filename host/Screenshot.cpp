#include "host/Screenshot.h"

#include <cstring>

#include "engine/core/FastString.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/render/ToolkitImage.h"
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

bool WriteScreenshot(const std::string& name, const u8* rgb, u32 width, u32 height, int quality) {
  if (name.empty() || !rgb || !width || !height) return false;
  std::vector<u8> jpeg;
  if (!EncodeToolkitImage(rgb, width, height, TOOLKIT_JPEG, quality, jpeg)) return false;
  std::string host;
  if (!RFile::MapToHost(name.c_str(), host)) {
    LogError(LOG_GAME, "Screenshot %s: the path does not fit", name.c_str());
    return false;
  }
  return WriteHostFile(host.c_str(), jpeg.data(), jpeg.size());
}
