#pragma once
// The boot game object: the game object the Game library makes while no game
// model installs its own (LaunchEmulator.h). It starts input as the game
// does (one pad from the keyboard, the mouse as pointer and touch point, no
// remote link), reads the language list "LangSets" and selects the language
// the start-up words name with "-lang" (a language prefix, compared without
// case; none or an unknown one: the first language), and registers the level
// behaviour "Boot Title", which prints the text "BOOT_TITLE" of the current
// language centred on the screen in the font "f_title" (the key itself when
// the language lacks it). The behaviour is listed for the object's life: the
// object takes back at its end the registration it made.
#include <cstdint>

#include "engine/scene/GameInfo.h"

class BootGame : public GameInfo {
 public:
  // The input flags and pad count the game starts input with.
  enum : u32 { INPUT_FLAGS = 0x60800, INPUT_PADS = 1 };

  BootGame();
  ~BootGame() override;

  // GameInfo::Init, then the languages. count and words are the start-up
  // words (an int and a char** as the host passes them).
  void Init(uintptr_t count, uintptr_t words) override;

 private:
  bool m_registered = false;  // the behaviour is listed by this object
};

// Adds "Boot Title" to the level behaviours unless it is listed already;
// true when this call listed it.
bool RegisterBootBehaviours();
// Takes "Boot Title" out of the level behaviours again; false when it was
// not listed.
bool UnregisterBootBehaviours();

// The language prefix the start-up words name ("-lang" followed by a word),
// or null; the first "-lang" ends the scan.
const char* FindStartupLanguage(int count, const char* const* words);
