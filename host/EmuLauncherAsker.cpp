/*
 * The default asker and the switch that replaces it. DialogAsker answers each question with a
 * modal toolkit dialog, converting texts to and from UTF-8. One function-local state holds it
 * beside an installed asker, so GetEmuLauncherAsker returns the installed one while it is set and
 * the dialogs otherwise.
 */
#include "host/EmuLauncherAsker.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

namespace {

class DialogAsker : public EmuLauncherAsker {
 public:
  void ShowMessage(wxWindow* parent, const std::string& text, const std::string& caption) override {
    wxMessageBox(wxString::FromUTF8(text.c_str()), wxString::FromUTF8(caption.c_str()), wxOK | wxCENTRE,
                 parent);
  }
  bool AskText(wxWindow* parent, const std::string& message, const std::string& caption,
               std::string* answer) override {
    wxTextEntryDialog dialog(parent, wxString::FromUTF8(message.c_str()), wxString::FromUTF8(caption.c_str()),
                             wxEmptyString, wxOK | wxCANCEL | wxCENTRE);
    // Any result other than OK, including closing the dialog, counts as Cancel and leaves answer
    // untouched.
    if (dialog.ShowModal() != wxID_OK) return false;
    *answer = dialog.GetValue().utf8_str().data();
    return true;
  }
  bool AskSaveFile(wxWindow* parent, const std::string& message, const std::string& wildcard,
                   std::string* path) override {
    // The process's folder stays: the data root may be relative to it.
    wxFileDialog dialog(parent, wxString::FromUTF8(message.c_str()), wxEmptyString, wxEmptyString,
                        wxString::FromUTF8(wildcard.c_str()), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return false;
    *path = dialog.GetPath().utf8_str().data();
    // An OK on an empty path still gives false, with path left empty.
    return !path->empty();
  }
};

struct AskerState {
  DialogAsker dialogs;
  EmuLauncherAsker* installed = nullptr;
};

AskerState& Askers() {
  // The state is a function-local static, so it is built on first use whatever order other files'
  // statics start in.
  static AskerState s;
  return s;
}

}  // namespace

EmuLauncherAsker& GetEmuLauncherAsker() {
  AskerState& s = Askers();
  return s.installed ? *s.installed : s.dialogs;
}

EmuLauncherAsker* SetEmuLauncherAsker(EmuLauncherAsker* asker) {
  EmuLauncherAsker* previous = Askers().installed;
  Askers().installed = asker;
  return previous;
}
