#pragma once
// The tool windows' images. They are carried inside the library (a source
// the build makes from images drawn by cmake/ToolImages.cmake), found by name
// without regard to case: 49 PNG images (AI, ANIMATION, ... TREEEXPAND) and
// one plain bitmap, TB_LOG.
//
// wxPNGResourceHandler is the toolkit's bitmap handler for the type
// wxBITMAP_TYPE_PNG_RESOURCE (16), named "Windows png resource": it loads a
// PNG image of the table by name. A missing name, a plain bitmap (TB_LOG) or
// an image that does not decode gives false and leaves the bitmap as it was;
// nothing is shown. The host adds it with its image handlers and removes it
// when it goes (AddPNGResourceHandler, RemovePNGResourceHandler).
//
// LoadToolBitmap loads through the registered handler (the toolkit's own
// wxBitmap(name, type) does not ask handlers of this type on GTK), or decodes
// the same way while none is registered. LoadToolImageFile reads a PNG file
// below the data root's image folder (the file layer maps the name; the
// process's folder never changes).
#include <wx/bitmap.h>

enum ToolImageKind { TOOL_IMAGE_PNG, TOOL_IMAGE_BITMAP };

struct ToolImage {
  const char* name;
  const unsigned char* bytes;
  unsigned size;
  ToolImageKind kind;
};

extern const ToolImage kToolImages[];
extern const unsigned kToolImageCount;

// The image of that name (case ignored), or null.
const ToolImage* FindToolImage(const char* name);

class wxPNGResourceHandler : public wxBitmapHandler {
 public:
  wxPNGResourceHandler();
  bool LoadFile(wxBitmap* bitmap, const wxString& name, wxBitmapType type, int desiredWidth,
                int desiredHeight) override;

 private:
  wxDECLARE_DYNAMIC_CLASS(wxPNGResourceHandler);
};

// Adds the handler once (the PNG image handler too, which decodes); removes
// it again.
void AddPNGResourceHandler();
void RemovePNGResourceHandler();

// The named image as a bitmap (invalid when it cannot be had).
wxBitmap LoadToolBitmap(const char* name);
// A PNG file (type 15) named relative to folder (an engine path).
wxBitmap LoadToolImageFile(const char* folder, const char* name);
