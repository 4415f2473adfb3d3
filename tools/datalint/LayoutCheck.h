#pragma once
// datalint's layout rule: the screens as a player sees them, checked from
// the level sources and the data root (mounted by the caller, as the game
// mounts it).
//
// For every menu of every level:
//   - a picture ("MeshName" of an image menu, its animations, a "Picture"
//     of its behaviour's data) is an image of /menu, a model ("MeshName" of
//     a 3D menu) a scene of /objects;
//   - its box (the picture's, centred on its place, and its text box) lies
//     inside the 640 x 480 screen; a menu wholly outside that takes no touch
//     and shows no text is parked there on purpose and passes;
//   - no two menus that take a touch (a hit mask "k_<picture>" and a
//     behaviour) overlap, a menu and the menus below it (its "superID"
//     children, their children...) excepted;
//   - each text it shows (the "OptionList" keys, in every language) fits its
//     text box in its font, measured with the font file's own widths and
//     broken into lines as the engine breaks them;
//   - where its text lies on a picture of one plain colour (its own, or the
//     one of the menu under it), text and picture differ by 4.5:1 in
//     contrast at least.
//   - a menu showing the nanny's advice (text 19) fits every advice text
//     ("ADVICE_" keys without a conversion) in every language.
// A mini-game's level (its behaviour one of the mini-games' processes, the
// quick action's too) shows the advice balloon: a screen menu with a font
// showing text 19, on the screen.
// Every problem names the level and the menu ("Menu_<n>", its behaviour and
// its picture or first text).
#include <map>
#include <string>
#include <vector>

#include "engine/core/Types.h"

struct LayoutKey {
  std::string name, value;  // the value as text, unquoted
  int line = 0;
};

struct LayoutRecord {
  std::string name;
  int line = 0;
  std::vector<LayoutKey> keys;
};

struct LayoutLevel {
  std::string file;  // as problems name it ("levels/<name>.txt")
  std::string name;
  std::vector<LayoutRecord> records;
};

struct LayoutLanguage {
  std::string file;
  std::map<std::string, std::string> texts;  // key -> text (UTF-8)
};

struct LayoutProblem {
  std::string file;
  int line = 0;
  std::string item;  // "<level>/<menu>": the pending list's item
  std::string what;
};

// colours: the colour list's ids and their colours (0xAABBGGRR as the
// engine keeps them: R in the low byte).
std::vector<LayoutProblem> CheckLayout(const std::vector<LayoutLevel>& levels,
                                       const std::vector<LayoutLanguage>& languages,
                                       const std::map<u32, u32>& colours);

// The contrast ratio of two colours (R, G, B bytes), 1 to 21.
double ContrastRatio(const u8 a[3], const u8 b[3]);
