/*
 * Keeps one settings file, opened lazily, for the tool programs and window geometry; every reader
 * and writer here goes through GetToolConfig. On first use it opens either the override path or a
 * file in the user's configuration directory. SetToolConfigFile flushes and drops the open file,
 * so the next GetToolConfig reopens at the new path.
 */
#include "host/ToolPrograms.h"

#include <wx/fileconf.h>
#include <wx/gdicmn.h>
#include <wx/stdpaths.h>

#include <memory>

namespace {

struct ToolConfigState {
  std::unique_ptr<wxFileConfig> config;
  std::string path;
};

// Function-local static, built on the first call, so it does not depend on the start-up order of
// other statics.
ToolConfigState& Config() {
  static ToolConfigState s;
  return s;
}

// kKeys and kDefaults are indexed by ToolProgramKind, so both must keep its order and its count of
// four.
const char* const kKeys[] = {"Tools/VersionControl", "Tools/CharMap", "Tools/Browser", "Tools/BugTracker"};
const char* const kDefaults[] = {"rabbitvcs", "gucharmap", "xdg-open", ""};

}  // namespace

const char* GetToolProgramKey(ToolProgramKind kind) { return kKeys[kind]; }

wxConfigBase* GetToolConfig() {
  ToolConfigState& s = Config();
  if (!s.config) {
    std::string path = s.path;
    // An empty override path selects the user's own file.
    if (path.empty()) path = std::string(wxStandardPaths::Get().GetUserConfigDir().utf8_str().data()) + "/.dorvelkin-tools";
    s.config.reset(new wxFileConfig("Dorvelkin", wxEmptyString, wxString::FromUTF8(path.c_str()), wxEmptyString,
                                    wxCONFIG_USE_LOCAL_FILE));
  }
  return s.config.get();
}

void SetToolConfigFile(const std::string& path) {
  ToolConfigState& s = Config();
  // Flushed before it is dropped, so pending writes reach the old file and not the new one.
  if (s.config) s.config->Flush();
  s.config.reset();
  s.path = path;
}

std::string GetToolProgram(ToolProgramKind kind) {
  wxString value;
  // A stored empty value counts as unset, so the default is returned for it too.
  if (!GetToolConfig()->Read(kKeys[kind], &value) || value.empty()) return kDefaults[kind];
  return std::string(value.utf8_str().data());
}

void SaveWindowGeometry(const wxRect& rect, bool maximized, const char* group, const char* prefix) {
  wxConfigBase* config = GetToolConfig();
  const wxString base = wxString::FromUTF8(group) + "/" + wxString::FromUTF8(prefix);
  config->Write(base + ".x", static_cast<long>(rect.x));
  config->Write(base + ".y", static_cast<long>(rect.y));
  config->Write(base + ".w", static_cast<long>(rect.width));
  config->Write(base + ".h", static_cast<long>(rect.height));
  config->Write(base + ".maximized", maximized ? 1L : 0L);
  // Flushed on every save, so the geometry is on disk even if the process ends without closing the
  // file.
  config->Flush();
}

bool LoadWindowGeometry(wxRect* rect, bool* maximized, const char* group, const char* prefix) {
  wxConfigBase* config = GetToolConfig();
  const wxString base = wxString::FromUTF8(group) + "/" + wxString::FromUTF8(prefix);
  long x = 0, y = 0, w = 0, h = 0, m = 0;
  // Only ".x" decides whether geometry was saved; any other key that is missing stays 0.
  if (!config->Read(base + ".x", &x)) return false;
  config->Read(base + ".y", &y);
  config->Read(base + ".w", &w);
  config->Read(base + ".h", &h);
  config->Read(base + ".maximized", &m);
  if (rect) *rect = wxRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
  if (maximized) *maximized = m != 0;
  return true;
}
