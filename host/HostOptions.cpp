/*
 * Turns the command line into HostOptions in two passes. The first fixes the path base, the
 * embedded flag and the data root, which comes from the environment when embedded. The second
 * appends any project names to that root and reads the title, the flags and the platform. Every
 * root passes through SetRootChecked, which keeps it within HOST_PATH_MAX. The rest sizes the host
 * window from the platform mode, rounds scales, and reads the start-up words from the params text.
 */
#include "host/HostOptions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RString.h"

namespace {

const char* ProcessEnv(const char* name) { return std::getenv(name); }

// The option name of a word, null for a word that is no option.
const char* OptionName(const char* word) { return word && word[0] == '-' ? word + 1 : nullptr; }

bool EndsInSeparator(const std::string& text) {
  return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

// text + '/' (unless it ends in a separator) + tail.
std::string JoinPath(const std::string& text, const char* tail) {
  std::string out = text;
  if (!EndsInSeparator(out)) out += '/';
  out += tail;
  return out;
}

// The candidate becomes the root when it fits; else the root stays and one
// error names what made it too long.
void SetRootChecked(HostOptions* out, const std::string& candidate, const char* what, const char* value) {
  if (candidate.size() > HOST_PATH_MAX) {
    const std::string shown = std::string(value).substr(0, 48);
    LogError(LOG_GAME, "Command line: %s \"%s...\" makes a data root of %u characters (at most %u)", what,
             shown.c_str(), static_cast<u32>(candidate.size()), static_cast<u32>(HOST_PATH_MAX));
    return;
  }
  out->dataRoot = candidate;
}

}  // namespace

// Examples: the words "\"My" and "Game\"" give "My Game" and return the index of the second word;
// the single word "\"Title\"" gives "Title". Because the caller assigns the result to its loop
// index, the words taken are never read as options.
int CollectHostTitle(int argc, const char* const* argv, int first, std::string* title) {
  title->clear();
  // Returning first - 1 makes the caller's loop increment land back on first, which ends that
  // loop.
  if (first >= argc || !argv[first]) return first - 1;
  const char* word = argv[first];
  if (word[0] != '"') {
    *title = word;
    return first;
  }
  // The search starts after the opening quote so it cannot be taken as the closing one; "\"a\"b"
  // gives "a".
  const char* last = std::strrchr(word + 1, '"');
  if (last) {
    title->assign(word + 1, last);
    return first;
  }
  *title = word + 1;
  int i = first + 1;
  for (; i < argc; ++i) {
    const char* next = argv[i] ? argv[i] : "";
    *title += ' ';
    if (const char* quote = std::strchr(next, '"')) {
      title->append(next, quote);
      return i;
    }
    *title += next;
  }
  return i - 1;
}

// Scans every word wherever it appears, so the value after the last "-path" wins.
void HostOptions_FirstPass(int argc, const char* const* argv, HostEnvLookup env, HostOptions* out) {
  if (!env) env = ProcessEnv;
  for (int i = 0; i < argc; ++i) {
    const char* name = OptionName(argv[i]);
    if (!name) continue;
    if (std::strcmp(name, "path") == 0) {
      if (i + 1 < argc && argv[i + 1]) out->pathBase = argv[++i];
    } else if (std::strcmp(name, "emulator") == 0) {
      out->embedded = true;
    }
  }
  out->dataRoot.clear();
  if (out->embedded) {
    // The first variable is used as the root as it is; only when it is absent is "Data/" joined
    // onto the second. With neither, the root stays empty.
    if (const char* data = env("VANTREL2_DATA")) {
      SetRootChecked(out, data, "VANTREL2_DATA", data);
    } else if (const char* base = env("VANTREL2")) {
      SetRootChecked(out, JoinPath(base, "Data/"), "VANTREL2", base);
    }
    return;
  }
  std::string root = JoinPath(out->pathBase, "Data/");
  // Example: a 255-character path base makes a 261-character root. SetRootChecked only logs the
  // error, then the base and root fall back to "./" and "./Data/".
  if (root.size() > HOST_PATH_MAX) {
    SetRootChecked(out, root, "path", out->pathBase.c_str());
    out->pathBase = "./";
    out->dataRoot = "./Data/";
    return;
  }
  out->dataRoot = root;
}

// Each "-proj" is joined onto the root as it stands, so "-proj a -proj b" gives root + "/a/b"
// (with no extra '/' after a root that ends in a separator).
void HostOptions_SecondPass(int argc, const char* const* argv, HostOptions* out) {
  for (int i = 0; i < argc; ++i) {
    const char* name = OptionName(argv[i]);
    if (!name) continue;
    if (std::strcmp(name, "proj") == 0) {
      if (i + 1 < argc && argv[i + 1]) {
        const char* proj = argv[++i];
        SetRootChecked(out, JoinPath(out->dataRoot, proj), "proj", proj);
      }
    } else if (std::strcmp(name, "title") == 0) {
      if (i + 1 < argc) {
        i = CollectHostTitle(argc, argv, i + 1, &out->requestedTitle);
        out->hasTitle = true;
      }
    } else if (std::strcmp(name, "portrait") == 0) {
      out->rotated = true;
    } else if (std::strcmp(name, "dualscreen") == 0) {
      out->dualScreen = true;
    } else if (std::strcmp(name, "widescreen") == 0) {
      out->wideScreen = true;
    } else if (std::strcmp(name, "fullscreen") == 0) {
      out->fullscreen = true;
    } else if (std::strcmp(name, "musicOff") == 0) {
      out->musicOn = false;
    } else if (std::strcmp(name, "sfxOff") == 0) {
      out->sfxOn = false;
    } else if (std::strcmp(name, "w") == 0) {
      out->sideBySide = true;
    } else if (std::strcmp(name, "useMousePointer") == 0) {
      out->useMousePointer = true;
    } else if (std::strcmp(name, "tools") == 0) {
      out->tools = true;
    } else {
      // The value word after "-path" has no leading '-', so this pass skips it.
      u32 platform = FindPlatform(name);
      if (platform < PLATFORM_COUNT) out->platform = static_cast<s32>(platform);
    }
  }
}

HostOptions ParseHostOptions(int argc, const char* const* argv, HostEnvLookup env) {
  HostOptions options;
  // A negative count or a null argv is read as no words at all.
  if (argc < 0 || !argv) argc = 0;
  HostOptions_FirstPass(argc, argv, env, &options);
  HostOptions_SecondPass(argc, argv, &options);
  // The tools' window needs its menu and status bar: it is never full screen.
  if (options.tools) options.fullscreen = false;
  return options;
}

void ApplyHostPlatformMode(const HostOptions& options) {
  SetScreenRotated(options.rotated);
  SetDualScreen(options.dualScreen);
  SetWideScreen(options.wideScreen);
  if (options.platform >= 0) SetPlatform(static_cast<u32>(options.platform));
}

// The whole platform mode is saved and restored around the read, so the dual flag is only off
// while the sizes are read.
void GetHostScreenSize(s32* width, s32* height) {
  // The engine's size without the dual split: read with the dual flag off
  // ("ds" stays dual, and keeps its two whole screens either way).
  const u32 mode = GetPlatformMode();
  SetDualScreen(false);
  *width = GetScreenWidth(GetPlatform());
  *height = GetScreenHeight(GetPlatform());
  SetPlatformMode(mode);
}

// Example: a 320 x 240 host screen in dual-screen mode gives 640 x 240 side by side and 320 x 480
// stacked.
void GetHostBaseSize(bool sideBySide, s32* width, s32* height) {
  s32 w = 0, h = 0;
  GetHostScreenSize(&w, &h);
  if (IsDualScreen()) {
    if (sideBySide)
      w *= 2;
    else
      h *= 2;
  }
  *width = w;
  *height = h;
}

// Examples: 1.2 gives floor(2.9) / 2 = 1.0; 1.3 gives floor(3.1) / 2 = 1.5; 0.1 gives 0 and is
// raised to 0.5. NaN also gives 0.5.
f32 RoundHostScale(f32 scale) {
  f32 s = std::floor((scale + 0.25f) * 2.0f) / 2.0f;
  return s < 0.5f || std::isnan(s) ? 0.5f : s;
}

// The words are copied out before FreeArgv releases the array StringToArgv made; null text gives
// no words.
std::vector<std::string> SplitStartupText(const char* text) {
  std::vector<std::string> words;
  if (!text) return words;
  char** argv = nullptr;
  int n = StringToArgv(text, &argv);
  for (int i = 0; i < n; ++i) words.emplace_back(argv[i]);
  FreeArgv(argv);
  return words;
}

// "up" and "dn" always take the next word as their value, even one starting with '-', and the last
// occurrence wins. A name at the very end is ignored, and a refused value still consumes its word
// while the earlier value stays.
HostStartupWords ScanStartupWords(const std::vector<std::string>& words) {
  HostStartupWords out;
  const size_t n = words.size();
  for (size_t i = 0; i < n; ++i) {
    const char* name = OptionName(words[i].c_str());
    if (!name) continue;
    std::string* level = nullptr;
    if (std::strcmp(name, "up") == 0)
      level = &out.up;
    else if (std::strcmp(name, "dn") == 0)
      level = &out.dn;
    else if (std::strcmp(name, "fullscreen") == 0)
      out.fullscreen = true;
    else if (std::strcmp(name, "force_texturefilter") == 0)
      out.forceTextureFilter = true;
    if (!level || i + 1 >= n) continue;
    const std::string& value = words[++i];
    if (value.size() > HOST_PATH_MAX) {
      LogError(LOG_GAME, "params+: start-up level of \"%s\" has %u characters (at most %u)", name,
               static_cast<u32>(value.size()), static_cast<u32>(HOST_PATH_MAX));
      continue;
    }
    *level = value;
  }
  return out;
}
