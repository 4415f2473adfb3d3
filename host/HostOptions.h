#pragma once
// The host window's command line and start-up words, read into plain values
// (no window, no engine state), so that the window only applies them.
//
// Command line: only words beginning with '-' are options, compared
// case-sensitively without the '-'; a word that is no option is skipped, an
// option missing its value word does nothing. Two passes:
// - first: "path" dir (the path base, default "./") and "emulator" (embedded
//   under a parent window; the data root then comes from the environment);
//   the data root is then fixed: embedded, $VANTREL2_DATA as it is, else
//   $VANTREL2 + '/' + "Data/", else empty; otherwise the path base + '/' +
//   "Data/" (a '/' only when the text does not already end in a separator);
// - second, in argument order: "proj" name (appended to the root after a
//   '/'), "title" words, "portrait", "dualscreen", "widescreen",
//   "fullscreen", "musicOff", "sfxOff", "w" (two screens side by side),
//   "useMousePointer", "tools" (the developer tools: a menu, a status bar
//   and a window, never full screen); any other option ("path" and "emulator" included) is
//   read as a platform name, compared without case, and an unknown one is
//   skipped.
// Paths hold at most 259 characters: a path base, environment root or
// "proj" that would make a longer root is refused with one error naming it,
// and the root stays as it was.
//
// Start-up words (the "argv" text of record "PARAMS" of the store
// "params+"): "up" level, "dn" level, "fullscreen", "force_texturefilter";
// the game reads the rest.
#include <string>
#include <vector>

#include "engine/core/Types.h"

enum : u32 { HOST_PATH_MAX = 259 };

struct HostOptions {
  std::string pathBase = "./";
  bool embedded = false;
  std::string dataRoot;
  bool hasTitle = false;
  std::string requestedTitle;
  // The last platform option named, -1 when none (the mode keeps its own).
  s32 platform = -1;
  bool rotated = false;
  bool dualScreen = false;
  bool wideScreen = false;
  bool fullscreen = false;
  bool musicOn = true;
  bool sfxOn = true;
  bool sideBySide = false;
  bool useMousePointer = false;
  bool tools = false;
};

// The value of an environment variable, or null when it is not defined.
typedef const char* (*HostEnvLookup)(const char* name);

// Both passes over argc words of argv (null words are skipped); env null
// reads the process environment.
HostOptions ParseHostOptions(int argc, const char* const* argv, HostEnvLookup env = nullptr);
void HostOptions_FirstPass(int argc, const char* const* argv, HostEnvLookup env, HostOptions* out);
void HostOptions_SecondPass(int argc, const char* const* argv, HostOptions* out);

// The title that begins at argv[first]: a word without a leading '"' whole;
// a word "..." with a closing quote the text between them; else the words
// up to the one holding the closing quote (its text before the quote), joined
// by one blank, or up to the last word. Returns the index of the last word
// taken (first - 1 when first is past the words).
int CollectHostTitle(int argc, const char* const* argv, int first, std::string* title);

// Sets the platform mode as the options say: rotation, dual and wide screen
// from the options (off unless named), the platform when one was named.
void ApplyHostPlatformMode(const HostOptions& options);
// One screen as the host window shows it: the logical screen of the current
// platform mode, but whole in dual-screen mode. The engine splits one
// display in two for a dual mode on a platform other than "ds"; the host
// gives each screen a view of its own, so "pc" shows two 640 x 480 screens.
void GetHostScreenSize(s32* width, s32* height);
// The client size at scale 1 that holds every screen: one host screen,
// doubled in width (side by side) or height (stacked) in dual-screen mode.
void GetHostBaseSize(bool sideBySide, s32* width, s32* height);

// The window scale the size rules use: the nearest half step
// (floor((s + 0.25) x 2) / 2), at least 0.5.
f32 RoundHostScale(f32 scale);

struct HostStartupWords {
  std::string up;  // the start-up level of screen 0, "" when none
  std::string dn;  // of screen 1
  bool fullscreen = false;
  bool forceTextureFilter = false;
};
// Splits the "argv" text at runs of blanks.
std::vector<std::string> SplitStartupText(const char* text);
// The host's start-up words; a level name past 259 characters is refused
// with an error naming it.
HostStartupWords ScanStartupWords(const std::vector<std::string>& words);
