#pragma once
// The Game library's entry: the export LaunchEmulator, which the launcher
// calls once with its application object (or, embedded, a parent window) as
// the owner and the argument vector. It
//   1. runs the engine's start-up chain (InstallEngineHooks, EngineHooks.h):
//      every hook a lower layer asks a higher one through is in place
//      before anything of the game exists;
//   2. makes the one game object through the installed game factory (the
//      Game library installs the game's as it loads, cmake/GameLibrary.cpp;
//      the boot game object, BootGame.h, while none is installed);
//   3. fixes the save folder: the desktop's documents folder (the toolkit's
//      documents folder: XDG_DOCUMENTS_DIR when that folder exists, else the
//      home folder) + "/DorvelkinSavegame", made with its parents; a folder
//      that cannot be made is reported (standard error and a message box)
//      and play goes on without saves;
//   4. names the save card "Dorvelkin.sav" and the log file "Game.log" in
//      it (the log file gets its dated banner); warnings and errors are
//      echoed on the standard error from here on;
//   5. creates the host window EmuLauncher with (owner, count, vector, game
//      object) and the player's words of the vector as start-up words (they
//      follow those of "params+", so they win: "launcher -lang fr" plays in
//      French), shows it and returns it. The host reads its own options from
//      the whole vector, the player's words included.
// A data root that refuses the game ends the launch (EmuLauncher.h): the
// window hides and closes, and as it goes the owner gets a
// command event (wxEVT_MENU, id LAUNCH_ENDED_ID) whose int is the exit code
// the process should end with, LAUNCH_EXIT_REFUSED; then, as always, the
// owner's client data becomes null. An embedding parent window is not sent
// the event.
// The library starts no toolkit of its own: it runs in the launcher's.
#include <string>
#include <vector>

class GameInfo;

enum : int {
  // The launcher's vector: "Data/Game.so", "-fullscreen", "-title", the
  // quoted title; the player's own words follow.
  LAUNCHER_FIXED_WORDS = 4,
  LAUNCH_ENDED_ID = 6000,
  LAUNCH_EXIT_REFUSED = 1
};

// The player's words of the launcher's vector: those after its fixed four
// (null words skipped).
std::vector<std::string> LauncherPlayerWords(int argc, const char* const* argv);

// Makes the game object. The Game library installs the game's factory from
// a static initialiser of its own unit, which sees every layer (the game
// layer cannot call up into the host); a program that links the host alone
// (the host's tests) installs none and gets the boot game.
typedef GameInfo* (*GameFactory)();
void SetGameFactory(GameFactory factory);
// The installed factory's object, or a new BootGame when none is installed.
GameInfo* MakeGameObject();

// How a failure of the start is told to the player: the text goes to the
// standard error and into a message box. Tests replace it; null restores the
// default. Returns the previous one.
typedef void (*LaunchReporter)(const char* message);
LaunchReporter SetLaunchReporter(LaunchReporter reporter);

// Steps 3 and 4 above: the save folder's operating-system path ("" when no
// documents folder is known). The folder is made when missing, and a file
// is made and removed in it to see that it takes writes; a folder that
// cannot be made or written is reported (naming it and the reason) and the
// game goes on without saves; the card and the log file are named in any
// case.
std::string PrepareSaveFolder();

extern "C" void* LaunchEmulator(void* owner, int argc, char** argv);
