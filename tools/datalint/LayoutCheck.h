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
//     one of the menu under the text box's middle), text and picture differ
//     by 4.5:1 in contrast at least, in every look the run time may give the
//     picture (kMenuLookSuffix: selected "_s", disabled "_d"): on its own
//     picture with the text colour of the same look ("Color_Text_s",
//     "Color_Text_d"), on another's with its own colour;
//   - a menu whose change callback gives it other pictures while the game
//     runs (the nanny's balloon its faces) shows each of them inside the
//     screen, holding its text box on a part of one colour that differs from
//     the text by 4.5:1 at least;
//   - a menu showing the nanny's advice (text 19) fits every advice text
//     ("ADVICE_" keys without a conversion) in every language.
// For every screen that message boxes open on (the save level, by its level
// behaviour): no menu it shows lies where a box's menu is drawn (any
// "MsgBox_" level).
// A mini-game's level (its behaviour one of the mini-games' processes, the
// quick action's too) shows the advice balloon: a screen menu with a font
// showing text 19, on the screen, over no other menu its screen draws nor
// the way a bar it slides goes.
// A tilt slider ("MG-Lull-Slider", "MG-Swing-Slider": its marker the menu
// five links up its chain of parents; "MG-Biberon-Slider": the topmost of
// its chain) has its marker, and the ways its zone (the menu, 100 either
// side of its place) and its marker (as far either side of the zone's
// place) sweep lie on the screen and reach no other menu of the level.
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
// engine keeps them: R in the low byte). shownByChange: by change callback
// ("OnChangeMe"), the pictures of /menu it may give its menu.
std::vector<LayoutProblem> CheckLayout(const std::vector<LayoutLevel>& levels,
                                       const std::vector<LayoutLanguage>& languages,
                                       const std::map<u32, u32>& colours,
                                       const std::map<long, std::vector<std::string>>& shownByChange = {});

// What the data root holds of a picture of /menu (its file found as a menu
// looks for it, by the letter before its first '_'): its size and, when
// every pixel has one colour, that colour (R, G, B).
struct MenuPictureLook {
  bool found = false;
  int width = 0, height = 0;
  bool plain = false;
  u8 rgb[3] = {0, 0, 0};
};
MenuPictureLook LookAtMenuPicture(const std::string& name);

// The contrast ratio of two colours (R, G, B bytes), 1 to 21.
double ContrastRatio(const u8 a[3], const u8 b[3]);
