/*
 * Works out, on a POSIX desktop, the documents folder and the save folder inside it. The home
 * folder comes from $HOME or else the account's password entry. The user-dirs file may name a
 * documents folder, but it is used only when it exists and differs from home. GetDefaultSaveFolder
 * prefixes the result with the file layer's host marker.
 */
#include "engine/device/SaveFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/HostPath.h"

namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset, and the lookup falls through to the account entry.
  if (home && home[0]) return home;
  if (const passwd* pw = ::getpwuid(::getuid()))
    if (pw->pw_dir && pw->pw_dir[0]) return pw->pw_dir;
  return std::string();
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The value of XDG_DOCUMENTS_DIR in the user-dirs file: a quoted path that
// starts with "$HOME" or '/', a backslash taking the next character as is.
// "" when the file or the line is missing or the value is not of that form.
std::string DocumentsFromUserDirs(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME is used only when it is absolute; otherwise the default location under home is
  // used.
  const std::string folder = config && config[0] == '/' ? config : home + "/.config";
  FILE* f = std::fopen((folder + "/user-dirs.dirs").c_str(), "r");
  if (!f) return std::string();
  static const char kKey[] = "XDG_DOCUMENTS_DIR=\"";
  std::string found;
  char line[4096];
  // Every matching line is parsed, so the last closed one decides. A later line whose value is of
  // the wrong form clears an earlier good one.
  while (std::fgets(line, sizeof line, f)) {
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (std::strncmp(p, kKey, sizeof kKey - 1) != 0) continue;
    p += sizeof kKey - 1;
    std::string value;
    bool closed = false;
    for (; *p && *p != '\n'; ++p) {
      if (*p == '"') {
        closed = true;
        break;
      }
      if (*p == '\\' && p[1]) ++p;
      value += *p;
    }
    if (!closed) continue;
    // "$HOME" counts only as the whole value or when followed by '/'. "$HOME/Docs" becomes home +
    // "/Docs", but "$HOMEX" falls through and clears found.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
      found = home + value.substr(5);
    else if (!value.empty() && value[0] == '/')
      found = value;
    else
      found.clear();
  }
  std::fclose(f);
  return found;
}

}  // namespace

std::string GetDocumentsFolder() {
  const std::string home = WithoutTrailingSlashes(HomeFolder());
  if (home.empty()) return std::string();
  const std::string documents = WithoutTrailingSlashes(DocumentsFromUserDirs(home));
  if (!documents.empty() && documents != home && IsFolder(documents)) return documents;
  return home;
}

std::string GetDefaultSaveFolder() {
  const std::string documents = GetDocumentsFolder();
  if (documents.empty()) return std::string();
  // For a documents folder of "/", the root is left empty so the path does not start with a
  // doubled slash.
  return std::string(HOST_PATH_PREFIX) + (documents == "/" ? "" : documents) + "/DorvelkinSavegame";
}
