// Images loaded by name as the image list does: the letter before the first
// '_' picks the format and the extension, and a number after the last '_'
// asks for that many numbered frames ("<base>_01", "<base>_02", ...).
//
// Input: one byte of flags (bit 0 expand, bits 1-2 the key mode), the name
// up to the first '\n' (letters, digits and '_', at most 40), then up to
// four file bodies cut by the line "\n--8<--\n". Body k is written in a
// scratch data root as frame k+1 ("<base>_%02u") and body 1 also under the
// name itself, each with every extension a prefix can ask for.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/render/RImage.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/ImageFuzzCheck.h"

namespace {
const char* const kExtensions[] = {".gif", ".bmp", ".tga", ".jpg", ".YCbCr"};

void WriteAll(const std::string& base, const std::string& body) {
  for (const char* ext : kExtensions) fuzz_scratch::Write(base + ext, body);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (4u << 20)) return 0;
  const u8 flagByte = data[0];
  size_t at = 1;
  std::string name;
  while (at < size && data[at] != '\n') {
    const char c = static_cast<char>(data[at++]);
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_') || name.size() >= 40) return 0;
    name += c;
  }
  if (name.empty() || at >= size) return 0;
  ++at;  // the '\n'
  const std::vector<std::string> bodies = fuzz_scratch::Split(data + at, size - at, 4);

  RFile::SetRootDir(fuzz_scratch::Folder().c_str());
  RFile::InitDirStack();
  const size_t sep = name.rfind('_');
  const std::string base = sep == std::string::npos ? name : name.substr(0, sep);
  for (size_t k = 0; k < bodies.size(); ++k) {
    char frame[16];
    std::snprintf(frame, sizeof frame, "_%02u", static_cast<unsigned>(k + 1));
    WriteAll(base + frame, bodies[k]);
  }
  WriteAll(name, bodies[0]);

  u32 flags = static_cast<u32>((flagByte >> 1) & 3) << IMAGE_FLAG_KEY_SHIFT;
  if (flagByte & 1) flags |= IMAGE_FLAG_EXPAND;
  RImage* image = RImage::LoadFrames(name.c_str(), flags);
  if (image && image->GetFrameCount() > 0 && image->GetWidth() > 0) ExerciseLoadedImage(*image);
  delete image;
  fuzz_scratch::Clear();
  return 0;
}
