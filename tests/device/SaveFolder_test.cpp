// The documents folder the saves go to: the desktop's documents user folder
// when it is set and exists, else the home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/device/SaveFolder.h"
#include "tests/support/TempDir.h"

namespace {

// Sets an environment variable for a scope (unset when value is null).
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string rather than kept as getenv's pointer, which a later
    // setenv may invalidate; an empty optional means the variable was unset and the destructor
    // unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvScope() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // Copying is deleted so that exactly one object restores the variable; a copy would restore it a
  // second time when destroyed.
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the scope; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(SaveFolder, DocumentsFolderComesFromTheUserDirsElseHome) {
  TempDir home;
  // Every folder a case expects is made first, because a named folder that does not exist falls
  // back to home, as the "missing folder" case shows.
  home.MakeDir(".config");
  home.MakeDir("Dokumente");
  home.MakeDir("My Docs");
  home.MakeDir("elsewhere");
  const struct {
    const char* what;
    std::string userDirs;  // "": no file
    std::string expected;
  } cases[] = {
      {"no user-dirs file", "", home.path},
      {"relative to home", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       home.At("Dokumente")},
      {"absolute, escaped, indented", "# comment\n  XDG_DOCUMENTS_DIR=\"" + home.path + "/My\\ Docs/\"\n",
       home.At("My Docs")},
      {"the last line counts", "XDG_DOCUMENTS_DIR=\"$HOME/nowhere\"\nXDG_DOCUMENTS_DIR=\"$HOME/elsewhere\"\n",
       home.At("elsewhere")},
      {"missing folder", "XDG_DOCUMENTS_DIR=\"$HOME/nowhere\"\n", home.path},
      {"home itself (turned off)", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home.path},
      {"not a path", "XDG_DOCUMENTS_DIR=\"Dokumente\"\n", home.path},
      {"unterminated", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\n", home.path},
      {"commented out", "#XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home.path},
  };
  // HOME ends in a slash while every expected path is built from home.path without one, so the
  // returned folder never carries a trailing or doubled slash.
  EnvScope homeVar("HOME", (home.path + "/").c_str());
  // With XDG_CONFIG_HOME unset, the file is looked for under $HOME/.config, where the cases write
  // it.
  EnvScope config("XDG_CONFIG_HOME", nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is removed before each case, so a case with an empty userDirs sees no file left by
    // the one before.
    TempDir::Remove(home.At(".config/user-dirs.dirs"));
    if (!c.userDirs.empty()) home.WriteText(".config/user-dirs.dirs", c.userDirs);
    EXPECT_EQ(GetDocumentsFolder(), c.expected);
  }
  // After the last case the documents folder is home itself, so the save folder is a host path
  // directly under home.
  EXPECT_EQ(GetDefaultSaveFolder(), "host:" + home.path + "/DorvelkinSavegame");

  // $XDG_CONFIG_HOME moves the file.
  TempDir config2;
  config2.WriteText("user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/elsewhere\"\n");
  EnvScope moved("XDG_CONFIG_HOME", config2.path.c_str());
  // $HOME/.config/user-dirs.dirs still holds the commented-out line, so finding "elsewhere" shows
  // the file under XDG_CONFIG_HOME is the one read.
  EXPECT_EQ(GetDocumentsFolder(), home.At("elsewhere"));
}
