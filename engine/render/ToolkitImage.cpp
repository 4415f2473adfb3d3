/*
 * Encodes an in-memory RGB picture into PNG or JPEG bytes through wxWidgets' image handlers,
 * registering the handler a type needs on its first use, and passes whole-file writes on to
 * AtomicFile.
 */
#include "engine/render/ToolkitImage.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <cstring>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

namespace {

// Every value other than TOOLKIT_PNG maps to JPEG.
wxBitmapType BitmapType(ToolkitImageType type) { return type == TOOLKIT_PNG ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG; }

// The handler for the type, added on first use.
bool EnsureHandler(ToolkitImageType type) {
  // Registration happens once per process; later calls find the handler and return at once.
  if (wxImage::FindHandler(BitmapType(type))) return true;
  if (type == TOOLKIT_PNG) wxImage::AddHandler(new wxPNGHandler);
  else wxImage::AddHandler(new wxJPEGHandler);
  return wxImage::FindHandler(BitmapType(type)) != nullptr;
}

}  // namespace

bool EncodeToolkitImage(const u8* rgb, u32 width, u32 height, ToolkitImageType type, int quality,
                        std::vector<u8>& out) {
  // Cleared first, so every failure path leaves out empty.
  out.clear();
  // The 65535 limit keeps both sizes exact through the (int) casts the wxImage constructor needs.
  if (!rgb || width == 0 || height == 0 || width > 65535 || height > 65535) {
    LogError(LOG_IMAGES, "cannot encode a picture of %ux%u", width, height);
    return false;
  }
  if (!EnsureHandler(type)) {
    LogError(LOG_IMAGES, "no toolkit image handler for %s", type == TOOLKIT_PNG ? "PNG" : "JPEG");
    return false;
  }
  // The image borrows the pixels (static data): nothing is copied or freed.
  wxImage image((int)width, (int)height, const_cast<u8*>(rgb), true);
  if (!image.IsOk()) return false;
  image.SetOption(wxIMAGE_OPTION_QUALITY, quality);
  wxMemoryOutputStream stream;
  if (!image.SaveFile(stream, BitmapType(type))) {
    LogError(LOG_IMAGES, "the toolkit could not encode a %ux%u %s picture", width, height,
             type == TOOLKIT_PNG ? "PNG" : "JPEG");
    return false;
  }
  // An encoder that reports success but writes no bytes still yields false.
  const size_t size = (size_t)stream.GetLength();
  out.resize(size);
  if (size) stream.CopyTo(out.data(), size);
  return size != 0;
}

bool WriteHostFile(const char* path, const void* data, size_t size) {
  return AtomicFile::WriteFile(path, data, size);
}
