#pragma once
// Where the player's saves live on this desktop.
//
// The documents folder is the desktop's "documents" user folder
// (XDG_DOCUMENTS_DIR in $XDG_CONFIG_HOME/user-dirs.dirs, by default
// ~/.config/user-dirs.dirs) when that names an existing folder other than
// the home folder itself; otherwise the home folder ($HOME, else the
// account's entry). The save folder is "DorvelkinSavegame" inside it, named
// in the file layer's "host:" form so that names below it never resolve
// under the data root.
#include <string>

// An operating-system path without a trailing '/'; "" when not even a home
// folder is known.
std::string GetDocumentsFolder();
// "host:<documents>/DorvelkinSavegame" ("" when there is no documents folder).
std::string GetDefaultSaveFolder();
