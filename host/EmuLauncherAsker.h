#pragma once
// The questions and messages of the host window (the bug note, the movie
// file, a data root that cannot be played) go through one replaceable
// asker, so that tests answer them without modal dialogs. The default asker
// shows the toolkit's dialogs.
#include <string>

class wxWindow;

class EmuLauncherAsker {
 public:
  virtual ~EmuLauncherAsker() = default;
  // A message box with an OK button.
  virtual void ShowMessage(wxWindow* parent, const std::string& text, const std::string& caption) = 0;
  // A one-line text entry: true with the text on OK, false on Cancel.
  virtual bool AskText(wxWindow* parent, const std::string& message, const std::string& caption,
                       std::string* answer) = 0;
  // A file to save to: true with an absolute path, false on Cancel.
  virtual bool AskSaveFile(wxWindow* parent, const std::string& message, const std::string& wildcard,
                           std::string* path) = 0;
};

// The asker in use: the installed one, else the toolkit's dialogs.
EmuLauncherAsker& GetEmuLauncherAsker();
// Installs an asker (borrowed; null returns to the dialogs); returns the
// previous installed one (null when none was).
EmuLauncherAsker* SetEmuLauncherAsker(EmuLauncherAsker* asker);
