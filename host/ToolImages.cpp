/*
 * Looks up tool images by name in the built-in table and turns their PNG bytes into bitmaps. It
 * decodes through the registered PNG-resource bitmap handler, or directly while none is
 * registered. LoadToolImageFile instead reads a PNG from disk once the file layer has mapped an
 * engine path to a host path. Each decoding path adds the toolkit's PNG image handler on demand,
 * so callers do not need AddPNGResourceHandler first.
 */
#include "host/ToolImages.h"

#include <strings.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <string>

#include "engine/core/RFile.h"

wxIMPLEMENT_DYNAMIC_CLASS(wxPNGResourceHandler, wxBitmapHandler);

namespace {

bool DecodeToolImage(wxBitmap* bitmap, const char* name) {
  const ToolImage* image = FindToolImage(name);
  // Only PNG entries that have bytes are decoded; a plain-bitmap entry or an empty one fails here
  // and leaves *bitmap untouched.
  if (!image || image->kind != TOOL_IMAGE_PNG || !image->size) return false;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream stream(image->bytes, image->size);
  wxImage decoded;
  {
    // wxLogNull silences the toolkit's error reports for a bad image, but only within this block.
    wxLogNull quiet;
    if (!decoded.LoadFile(stream, wxBITMAP_TYPE_PNG, 0) || !decoded.IsOk()) return false;
  }
  *bitmap = wxBitmap(decoded);
  return bitmap->IsOk();
}

}  // namespace

const ToolImage* FindToolImage(const char* name) {
  if (!name) return nullptr;
  // Linear, case-insensitive search; if two names differ only in case, the first in the table
  // wins.
  for (unsigned i = 0; i < kToolImageCount; ++i)
    if (strcasecmp(kToolImages[i].name, name) == 0) return &kToolImages[i];
  return nullptr;
}

wxPNGResourceHandler::wxPNGResourceHandler() {
  SetName("Windows png resource");
  SetExtension("");
  SetType(wxBITMAP_TYPE_PNG_RESOURCE);
}

// The size hints are ignored, so the image keeps its stored size.
bool wxPNGResourceHandler::LoadFile(wxBitmap* bitmap, const wxString& name, wxBitmapType, int, int) {
  if (!bitmap) return false;
  return DecodeToolImage(bitmap, name.utf8_str().data());
}

void AddPNGResourceHandler() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxBitmap::FindHandler(wxBITMAP_TYPE_PNG_RESOURCE)) wxBitmap::AddHandler(new wxPNGResourceHandler);
}

// Removal goes by the name the constructor sets; renaming one without the other leaves the handler
// registered.
void RemovePNGResourceHandler() { wxBitmap::RemoveHandler("Windows png resource"); }

wxBitmap LoadToolBitmap(const char* name) {
  wxBitmap bitmap;
  if (wxBitmapHandler* handler = wxBitmap::FindHandler(wxBITMAP_TYPE_PNG_RESOURCE)) {
    // A null name is passed on as an empty name. The handler's result is dropped, so a failure
    // shows only as an invalid bitmap.
    handler->LoadFile(&bitmap, wxString::FromUTF8(name ? name : ""), wxBITMAP_TYPE_PNG_RESOURCE, -1, -1);
    return bitmap;
  }
  DecodeToolImage(&bitmap, name);
  return bitmap;
}

wxBitmap LoadToolImageFile(const char* folder, const char* name) {
  std::string engineName = folder ? folder : "";
  // Joins with exactly one slash: "img" and "a.png" give "img/a.png", as does "img/". An empty
  // folder leaves the name bare.
  if (!engineName.empty() && engineName.back() != '/') engineName += '/';
  engineName += name ? name : "";
  std::string host;
  if (!RFile::MapToHost(engineName.c_str(), host)) return wxBitmap();
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxLogNull quiet;
  wxImage image;
  if (!image.LoadFile(wxString::FromUTF8(host.c_str()), wxBITMAP_TYPE_PNG)) return wxBitmap();
  return wxBitmap(image);
}
