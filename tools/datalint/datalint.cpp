// datalint: checks that the game's content holds together, over the data
// root the build made and the sources it was made from.
//
//   datalint [--pending file] [--allow file] [--as-pending] <content sources> <data root>
//
// <content sources> is the source tree of the stores (content/root: levels,
// templates, database tables, languages, params+), read with their lines;
// <data root> is the built root (build/Data): Game.pak is mounted and the
// names the sources give are looked up through the file layer as the game
// looks them up (archive, then loose files); Game.so there is opened for its
// export GetAiList, which names the game's behaviours (the engine's own are
// those this tool registers itself).
//
// The rules, each problem a line "file:line: rule: what" (the file alone, or
// the data root, where no line holds it):
//   parse        every source is a well-formed store
//   link         a link names a table and a row it has
//   template     a level's actor names a template of the sources, and so does a
//                timeline's sound key that starts a sound actor (command 2)
//   scene        a template's "id" and a table's "Gfx 3D" are scenes of /objects;
//                a level's "SceneName" a scene of its own levels_data folder
//   texture      a table's icons ("Shop Icon", "Tools Icon") are images (or
//                scenes) of /menu; the baby's part textures ("Map" of
//                "Enemy_Parts") images of /objects
//   sound        a "Sfx" value ("[screen:]name") is a sample of /audio; a
//                word's sounds ("sound correct", ...) are in every
//                language's folder of /audio (or in /audio itself)
//   music        a level's "Music_%d" is a module of /audio, and so is the
//                name of a "Sfx" value "<n>:name" whose n is a number other
//                than 0 (the nanny's advice plays a music then)
//   flat         a picture of /menu a table names for a menu to show (a
//                "Face", "Shop Icon" or "Tools Icon") is not of one colour:
//                such a square stands in where a picture is meant
//   font         a "Font" value is a font of /fonts
//   level        params+'s "-up"/"-dn", a level's "UsedLevel_%d" and a menu's
//                level actions name levels
//   text         a text key a table or a menu's "OptionList" names is in every
//                language; every key of one language is in the others; the
//                save flow's "WII_" keys and the keys the code names
//   behaviour    every "bhv" (and a level's "BabyBhv", the behaviour it gives
//                its baby) is registered in its class's list; names <= 31
//   unused       every registered behaviour is used by a level or template,
//                except those of the allow file (name, tab, reason); so is
//                every entry of the game's six menu callback tables (items
//                "text 8", "action 33", "confirm 14", "disable 4", "value 11",
//                "change 0"; the tables, with their empty entries, as Game.so's
//                export GetMenuCallbackTables gives them)
//   callback     a menu ("TextParams", "OnAction", "OnActionExtra",
//                "OnConfirmAction", "OnDisable", "OnValue", "OnChangeMe"; -1
//                names none) names an entry its table has and that is not
//                empty; the problem names the level (or template)
//   guard        a menu whose action spends or pages (buy, quantity, shop and
//                inventory pages, use, contest entry) names the checks that
//                refuse it (see kGuards); the problem names the level
//   advice       "NannyAdvices" has the rows of advice ids 1..109
//   anim         "DB_BabyAnims" has the rows of baby animation ids 0..95; a
//                template's timeline event 5 names animations of /objects
//   activity     "Minigames" has no row 17 (activity 17 is "none")
//   load         a menu's load action names four follow-up levels ("|")
//   pointer      on a screen with the pad pointer (a menu of behaviour
//                "AiWiiGamePointer"), no menu has a lower "Priority" (none
//                given: 0) than the pointer's, nor the same one listed after
//                it (the pointer's hider, "AiWiiGamePointerInvisible", aside):
//                a lower number draws in front, and of equal ones the later
//                drawn; either would cover the pointer. Priorities compare as
//                the signed 16-bit keys sprites and texts are sorted by.
//   layout       the screens as a player sees them (LayoutCheck.h): every
//                menu's pictures and models there, its box inside the
//                640 x 480 screen, no two menus taking a touch over each
//                other, each text fitting its box in its font in every
//                language, text on a plain picture at 4.5:1 contrast or more
//                in each of the picture's looks, no menu of the save level
//                where a message box is drawn; the nanny's balloon (change 4)
//                with each face a table names ("Face" of any table) as its
//                picture; the advice balloon (text 19) fitting every advice
//                text, and every mini-game's level showing one, over no
//                other menu; a tilt slider's zone and marker on the screen
//                and clear of the level's other menus wherever they move
// The pending file lists problems known while the content is being made: a
// line "rule<tab>item" (item: the missing name, as in the problem) hides
// the problems of that rule and item; '#' starts a comment. A pending line
// no problem matches any more is reported on the standard error (so it can
// go), without failing the run.
//
// --as-pending prints the problems left as pending lines instead (a start
// for the pending file, each line to be checked by hand).
//
// Exit code 0 when no problem is left, 1 with the list on the standard
// output, 2 on a bad command line or a data root that cannot be opened.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/RImage.h"
#include "engine/core/PakDAT.h"
#include "engine/core/RFile.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/EngineAIs.h"
#include "engine/scene/MenuCallbacks.h"
#include "tools/lib/RDbText.h"
#include "tools/lib/TabPairs.h"
#include "tools/lib/ToolOutput.h"
#include "tools/datalint/LayoutCheck.h"

namespace {

constexpr u32 kClassLevel = 11;
constexpr u32 kClassEntity = 0;
constexpr u32 kClassMenu = 5;
constexpr size_t kMaxDisplayName = 31;
// The behaviour of the pad's pointer menu, and of the menu that hides it
// while the screen is touched.
const char kPadPointer[] = "AiWiiGamePointer";
const char kPadPointerHider[] = "AiWiiGamePointerInvisible";

// The save flow's messages (the "WII_" keys every language must have).
const char* const kSaveFlowKeys[] = {
    "WII_NAND_02", "WII_NAND_03", "WII_FIRSTALLOCATION", "WII_REALLOCATION", "WII_LOADING",
    "WII_NAND_09", "WII_DELETING", "WII_NAND_07", "WII_CONFIRM_DELETE", "WII_LOAD_NOT_FOUND",
    "WII_NEW_SAVE", "WII_RETRY_SAVE", "WII_NAND_12", "WII_NAND_11", "WII_NAND_08", "WII_CONT_10"};

// The keys the game's code asks for by name (the contests' notes, the
// default baby name, an empty save slot, the relatives' lines).
const char* const kCodeKeys[] = {"CONTEST_SEND", "CONTEST_PHOTOSENT", "CONTEST_NOTREADY", "CONTEST_WRONGPHASE",
                                 "DEFAULT_NAME", "EMPTY_SLOT", "RELATIVE_PAY_DOCTOR", "RELATIVE_CHECKINV_TOYS",
                                 "RELATIVE_CHECKINV_FOOD", "RELATIVE_CHECKINV_WELLNESS", "RELATIVE_CHECKINV_CLOTHES"};

// The six callback tables as a menu names them: the template key, the
// table's name in problems and allow lines.
struct CallbackKey {
  const char* key;
  MenuTable table;
};
const CallbackKey kCallbackKeys[] = {{"TextParams", MENU_TABLE_TEXT},        {"OnAction", MENU_TABLE_ACTION},
                                     {"OnActionExtra", MENU_TABLE_ACTION},   {"OnConfirmAction", MENU_TABLE_CONFIRM},
                                     {"OnDisable", MENU_TABLE_DISABLE},      {"OnValue", MENU_TABLE_VALUE},
                                     {"OnChangeMe", MENU_TABLE_CHANGE}};
const char* const kTableNames[MENU_TABLE_COUNT] = {"text", "action", "confirm", "disable", "value", "change"};

// Actions that spend the player's money or step past a list's end, and the
// checks a menu running one names so that it cannot: the disable test that
// greys it out and, where money goes, the confirm check that refuses the
// press.
struct Guard {
  s32 action;
  const char* what;
  s32 disable, confirm;  // -1: none wanted
};
const Guard kGuards[] = {
    {21, "turns the shop's page back", 0, -1},     {22, "turns the shop's page on", 1, -1},
    {31, "lowers the quantity", 2, -1},            {32, "raises the quantity", 3, -1},
    {33, "buys", 4, 14},                           {36, "turns the objects' page back", 7, -1},
    {37, "turns the objects' page on", 8, -1},     {38, "uses the selected object", 24, -1},
    {71, "sends the photo to the contest", 23, 13}};

struct Problem {
  std::string where;  // "file:line" or "file"
  std::string rule;
  std::string item;   // the name the pending list matches
  std::string what;
};

struct Source {
  std::string path;      // as found
  std::string relative;  // below the sources' root, '/' separated
  std::vector<std::string> lines;
  RDbText db;
  bool ok = false;
};

struct Lint {
  std::string sourceRoot, dataRoot;
  std::vector<Source*> sources;
  std::vector<Problem> problems;
  // Names by kind, from the sources.
  std::set<std::string> templates;                // template records
  std::map<std::string, int> tables;              // table name -> rows
  std::set<std::string> levels;                   // level names (levels/<name>.txt)
  std::vector<std::map<std::string, int>> texts;  // per language: key -> line
  std::vector<const Source*> languages;
  std::set<std::string> used;                     // behaviour names used
  std::vector<std::set<std::string>> behaviours = std::vector<std::set<std::string>>(12);
  std::map<std::string, int> engineNames;         // engine behaviour -> class
  // The game's callback tables: per table, whether each entry is filled.
  std::vector<std::vector<bool>> callbacks = std::vector<std::vector<bool>>(MENU_TABLE_COUNT);
  std::vector<std::set<s32>> callbacksUsed = std::vector<std::set<s32>>(MENU_TABLE_COUNT);

  void Add(const Source& s, int line, const std::string& rule, const std::string& item, const std::string& what) {
    problems.push_back({s.relative + (line > 0 ? ":" + std::to_string(line) : ""), rule, item, what});
  }
};

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// The value text of a source line "type key = value": unquoted, its comment
// cut.
std::string ValueText(const std::string& line) {
  bool quoted = false;
  size_t eq = std::string::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '=' && !quoted) {
      eq = i;
      break;
    }
  }
  if (eq == std::string::npos) return "";
  std::string v;
  quoted = false;
  for (size_t i = eq + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == ';' && !quoted) break;
    v += c;
  }
  return Trim(v);
}

std::string LineOf(const Source& s, int line) {
  return line >= 1 && static_cast<size_t>(line) <= s.lines.size() ? s.lines[static_cast<size_t>(line) - 1] : "";
}

bool StartsWith(const std::string& s, const char* p) { return s.compare(0, std::strlen(p), p) == 0; }
bool EndsWith(const std::string& s, const char* p) {
  const size_t n = std::strlen(p);
  return s.size() >= n && s.compare(s.size() - n, n, p) == 0;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

void ListSources(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
  DIR* d = ::opendir((root + "/" + rel).c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    const std::string r = rel.empty() ? n : rel + "/" + n;
    struct stat st;
    if (::stat((root + "/" + r).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      ListSources(root, r, out);
    else if (r.size() > 4 && r.compare(r.size() - 4, 4, ".txt") == 0)
      out.push_back(r);
  }
}

std::string Stem(const std::string& rel) {
  const size_t slash = rel.find_last_of('/');
  std::string n = slash == std::string::npos ? rel : rel.substr(slash + 1);
  return n.substr(0, n.size() - 4);
}

bool Exists(const std::string& name) { return RFile::Exists(name.c_str()); }

// The change callback of the nanny's balloon, which shows the faces the
// tables name on its menu.
constexpr long kNannyBalloonChange = 4;

// A picture of /menu a table names for a menu to show, found: one that is
// all one colour is a stand-in.
void CheckNotFlat(Lint& lint, const Source& s, int line, const std::string& key, const std::string& name);

// A "Table N" link's parts.
bool SplitLink(const std::string& v, std::string& table, long& row) {
  std::istringstream in(v);
  if (!(in >> table >> row)) return false;
  std::string rest;
  return !(in >> rest);
}

// The name of a sound value "[screen:]name".
std::string SoundName(const std::string& v) {
  const size_t colon = v.find(':');
  return colon == std::string::npos ? v : v.substr(colon + 1);
}

// A sound value "<n>:name" whose n is a number other than 0 names a music
// (the nanny's advice); 0, another prefix or none, a sample.
bool IsMusicSound(const std::string& v) {
  const size_t colon = v.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  bool zero = true;
  for (size_t i = 0; i < colon; ++i) {
    if (v[i] < '0' || v[i] > '9') return false;
    zero = zero && v[i] == '0';
  }
  return !zero;
}

bool SoundExists(const Lint& lint, const std::string& name) {
  if (Exists("/audio/" + name + ".sfx")) return true;
  for (const char* folder : {"eng", "fra"})
    if (Exists(std::string("/audio/") + folder + "/" + name + ".sfx")) return true;
  (void)lint;
  return false;
}

// A sound every language plays: in the language's folder or in /audio
// itself. The first language folder lacking it, or empty.
std::string LanguageLackingSound(const std::string& name) {
  if (Exists("/audio/" + name + ".sfx")) return std::string();
  for (const char* folder : {"eng", "fra"})
    if (!Exists(std::string("/audio/") + folder + "/" + name + ".sfx")) return folder;
  return std::string();
}

bool LooksLikeTextKey(const std::string& v) {
  if (v.size() < 3 || v.find('_') == std::string::npos) return false;
  for (char c : v)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return v[0] >= 'A' && v[0] <= 'Z';
}

bool IsLevelFile(const Source& s) { return StartsWith(s.relative, "levels/"); }
bool IsTemplateFile(const Source& s) { return StartsWith(s.relative, "template/"); }
bool IsTableFile(const Source& s) { return StartsWith(s.relative, "database/"); }
// A language's text store: directly in languages/ (its sub-folders hold
// other stores, such as the credits), the group list "Languages" aside.
bool IsLanguageFile(const Source& s) {
  return StartsWith(s.relative, "languages/") && s.relative.find('/', std::strlen("languages/")) == std::string::npos &&
         Stem(s.relative) != "Languages";
}

// The class of a template file by its folder (template/<Class>/...).
int TemplateClass(const Source& s) {
  const std::string rest = s.relative.substr(std::strlen("template/"));
  const std::string folder = rest.substr(0, rest.find('/'));
  if (folder == "Entity") return kClassEntity;
  if (folder == "Menu") return kClassMenu;
  return -1;
}

void CollectNames(Lint& lint) {
  for (const Source* s : lint.sources) {
    if (!s->ok) continue;
    if (IsLevelFile(*s)) lint.levels.insert(Stem(s->relative));
    if (IsTemplateFile(*s))
      for (const RDbTextRecord& r : s->db.Records()) lint.templates.insert(r.name);
    if (IsTableFile(*s))
      for (const RDbTextRecord& r : s->db.Records())
        for (const RDbTextKey& k : r.keys)
          if (k.name == "N_Rows") lint.tables[r.name] = std::atoi(ValueText(LineOf(*s, k.line)).c_str());
    if (IsLanguageFile(*s)) {
      lint.languages.push_back(s);
      lint.texts.emplace_back();
      for (const RDbTextRecord& r : s->db.Records())
        if (r.name == "Texts")
          for (const RDbTextKey& k : r.keys) lint.texts.back()[k.name] = k.line;
    }
  }
}

bool HasText(const Lint& lint, size_t language, const std::string& key) { return lint.texts[language].count(key) != 0; }

void CheckTextKey(Lint& lint, const Source& s, int line, const std::string& key) {
  for (size_t l = 0; l < lint.languages.size(); ++l)
    if (!HasText(lint, l, key))
      lint.Add(s, line, "text", key, "text key " + key + " is not in " + lint.languages[l]->relative);
}

void CheckLevelName(Lint& lint, const Source& s, int line, const std::string& level, const char* by) {
  if (!lint.levels.count(level)) lint.Add(s, line, "level", level, std::string(by) + " names level " + level + ", which is not in levels/");
}

void CheckBehaviour(Lint& lint, const Source& s, int line, const std::string& name, int classId) {
  lint.used.insert(name);
  if (classId >= 0 && lint.behaviours[static_cast<size_t>(classId)].count(name)) return;
  if (classId < 0)
    for (const auto& list : lint.behaviours)
      if (list.count(name)) return;
  lint.Add(s, line, "behaviour", name,
           "behaviour \"" + name + "\" is not registered" +
               (classId >= 0 ? " in the list of class " + std::to_string(classId) : std::string()));
}

// "level Menu_Shop" or "template Menu_Load": whose menu names a callback.
std::string Owner(const Source& s) { return (IsLevelFile(s) ? "level " : "template ") + Stem(s.relative); }

// A callback key of a level's or template's menu: its index is an entry of
// its table that is not empty (-1 names none), and counts as used. True
// when the key is one of the callback keys.
bool CheckCallbackKey(Lint& lint, const Source& s, int line, const std::string& key, const std::string& v,
                      s32* named) {
  const CallbackKey* ck = nullptr;
  for (const CallbackKey& c : kCallbackKeys)
    if (key == c.key) ck = &c;
  if (!ck) return false;
  char* end = nullptr;
  const long index = std::strtol(v.c_str(), &end, 0);
  const std::vector<bool>& table = lint.callbacks[ck->table];
  const std::string name = kTableNames[ck->table];
  if (!end || *end || end == v.c_str()) {
    lint.Add(s, line, "callback", Stem(s.relative), Owner(s) + " names " + name + " \"" + v + "\", not a number");
    return true;
  }
  if (index == -1) return true;
  if (key != "OnActionExtra") named[ck->table] = static_cast<s32>(index);
  const std::string entry = name + " " + std::to_string(index);
  if (index < 0 || static_cast<size_t>(index) >= table.size()) {
    lint.Add(s, line, "callback", Stem(s.relative),
             Owner(s) + " names " + entry + ", outside the " + name + " table (entries 0.." +
                 std::to_string(static_cast<long>(table.size()) - 1) + ")");
    return true;
  }
  lint.callbacksUsed[ck->table].insert(static_cast<s32>(index));
  if (!table[static_cast<size_t>(index)])
    lint.Add(s, line, "callback", Stem(s.relative), Owner(s) + " names " + entry + ", an empty entry of the " + name + " table");
  return true;
}

// A menu whose action spends or pages names the checks that refuse it.
void CheckGuards(Lint& lint, const Source& s, int line, const std::string& menu, const s32* named) {
  for (const Guard& g : kGuards) {
    if (named[MENU_TABLE_ACTION] != g.action) continue;
    const std::string head = Owner(s) + ": menu " + menu + " " + g.what + " (action " + std::to_string(g.action) + ")";
    if (named[MENU_TABLE_DISABLE] != g.disable)
      lint.Add(s, line, "guard", Stem(s.relative), head + " without its disable test " + std::to_string(g.disable));
    if (g.confirm >= 0 && named[MENU_TABLE_CONFIRM] != g.confirm)
      lint.Add(s, line, "guard", Stem(s.relative), head + " without its confirm check " + std::to_string(g.confirm));
  }
}

void CheckKeys(Lint& lint, const Source& s) {
  const bool level = IsLevelFile(s), templ = IsTemplateFile(s), table = IsTableFile(s);
  for (const RDbTextRecord& r : s.db.Records()) {
    int onAction = -1, onActionExtra = -1, paramsLine = 0, extraLine = 0, eventType = -1, actionLine = 0;
    // The record's callback indexes by table (-1: none), for its guards.
    s32 named[MENU_TABLE_COUNT] = {-1, -1, -1, -1, -1, -1};
    std::string params, extra;
    std::vector<std::pair<std::string, int>> keyNames;  // an event's "key_<n>_name" values
    // A sound event's "key_<n>_SoundID" values (name, line) and commands.
    std::map<std::string, std::pair<std::string, int>> soundIds;
    std::map<std::string, int> soundCmds;
    for (const RDbTextKey& k : r.keys) {
      const std::string v = ValueText(LineOf(s, k.line));
      if (templ && k.name == "eventType") eventType = std::atoi(v.c_str());
      if (templ && StartsWith(k.name, "key_") && k.name.size() > 9 && k.name.compare(k.name.size() - 5, 5, "_name") == 0)
        keyNames.push_back({v, k.line});
      if (templ && StartsWith(k.name, "key_") && EndsWith(k.name, "_SoundID")) soundIds[k.name] = {v, k.line};
      if (templ && StartsWith(k.name, "key_") && EndsWith(k.name, "_SoundCmd")) soundCmds[k.name] = std::atoi(v.c_str());
      const std::string key = k.name;
      if (k.type == 34) {
        std::string t;
        long row = -1;
        if (!SplitLink(v, t, row)) {
          lint.Add(s, k.line, "link", v, "link \"" + v + "\" is not \"Table row\"");
        } else if (!lint.tables.count(t)) {
          lint.Add(s, k.line, "link", t, "link names table " + t + ", which no table of database/ is");
        } else if (row < 0 || row >= lint.tables[t]) {
          lint.Add(s, k.line, "link", t + " " + std::to_string(row),
                   "link names row " + std::to_string(row) + " of " + t + ", which has " + std::to_string(lint.tables[t]) + " rows");
        }
        continue;
      }
      if (v.empty()) continue;
      if ((level || templ) && CheckCallbackKey(lint, s, k.line, key, v, named)) {
        if (key == "OnAction") actionLine = k.line;
      }
      if (key == "bhv") {
        CheckBehaviour(lint, s, k.line, v, level && r.name == "LEVEL" ? static_cast<int>(kClassLevel) : templ ? TemplateClass(s) : -1);
      } else if (key == "BabyBhv" && level) {
        // The behaviour the game gives the level's baby in place of its
        // phase's (the baby keeps its template).
        CheckBehaviour(lint, s, k.line, v, static_cast<int>(kClassEntity));
      } else if (key == "Template" && level) {
        if (!lint.templates.count(v)) lint.Add(s, k.line, "template", v, "template " + v + " is not in template/");
      } else if (key == "id" && templ && TemplateClass(s) == static_cast<int>(kClassEntity)) {
        if (!Exists("/objects/" + v + ".r")) lint.Add(s, k.line, "scene", v, "scene " + v + " is not in /objects");
      } else if (key == "Gfx 3D" && table) {
        if (!Exists("/objects/" + v + ".r")) lint.Add(s, k.line, "scene", v, "scene " + v + " is not in /objects");
      } else if (key == "SceneName" && level) {
        // The level loads its scene from the scene's own folder, which
        // levels showing the same room share.
        if (!Exists("/levels_data/" + v + "/" + v + ".r"))
          lint.Add(s, k.line, "scene", v, "scene " + v + " is not in /levels_data/" + v);
      } else if (key == "Face" && table) {
        // A menu shows it: the file the engine looks for has the extension
        // its prefix asks for (none: a TGA).
        if (v.size() < 2 || v[1] != '_' || v[0] != 'f') {
          if (!RImage::IsPresentInAssets(("/menu/" + v).c_str()))
            lint.Add(s, k.line, "texture", v, "picture " + v + " is not in /menu as a menu looks for it");
          else
            CheckNotFlat(lint, s, k.line, key, v);
        }
      } else if (key == "Map" && table && r.name.compare(0, 12, "Enemy_Parts_") == 0) {
        // The baby's part textures, put on its materials from /objects.
        if (!RImage::IsPresentInAssets(("/objects/" + v).c_str()))
          lint.Add(s, k.line, "texture", v, "part texture " + v + " is not in /objects");
      } else if (key == "OptionList" && level) {
        // A menu's texts: keys of the text tables, ';' between them.
        std::string part;
        std::istringstream in(v);
        while (std::getline(in, part, ';'))
          if (LooksLikeTextKey(Trim(part))) CheckTextKey(lint, s, k.line, Trim(part));
      } else if ((key == "Shop Icon" || key == "Tools Icon") && table) {
        bool found = false;
        for (const char* ext : {".bmp", ".tga", ".gif", ".jpg", ".r"}) found |= Exists("/menu/" + v + ext);
        if (!found)
          lint.Add(s, k.line, "texture", v, "icon " + v + " (image or scene) is not in /menu");
        else if (RImage::IsPresentInAssets(("/menu/" + v).c_str()))
          CheckNotFlat(lint, s, k.line, key, v);
      } else if (table && StartsWith(key, "sound ")) {
        // The baby's word sounds, said in the current language.
        const std::string lacking = LanguageLackingSound(v);
        if (!lacking.empty()) lint.Add(s, k.line, "sound", v, "sample " + v + " is not in /audio/" + lacking + " nor /audio");
      } else if (Lower(key) == "sfx" || StartsWith(Lower(key), "sfx ")) {
        const std::string name = SoundName(v);
        if (IsMusicSound(v)) {
          if (!Exists("/audio/" + name + ".mus")) lint.Add(s, k.line, "music", name, "module " + name + " is not in /audio");
        } else if (!name.empty() && !SoundExists(lint, name)) {
          lint.Add(s, k.line, "sound", name, "sample " + name + " is not in /audio");
        }
      } else if (StartsWith(key, "Music_") && key != "Music_N" && level) {
        if (!Exists("/audio/" + v + ".mus")) lint.Add(s, k.line, "music", v, "module " + v + " is not in /audio");
      } else if (key == "Font") {
        if (!Exists("/fonts/" + v + ".fnt")) lint.Add(s, k.line, "font", v, "font " + v + " is not in /fonts");
      } else if (StartsWith(key, "UsedLevel_") && level) {
        CheckLevelName(lint, s, k.line, v, "UsedLevel");
      } else if (key == "OnAction") {
        onAction = std::atoi(v.c_str());
      } else if (key == "OnActionExtra") {
        onActionExtra = std::atoi(v.c_str());
      } else if (key == "ActionParams") {
        params = v, paramsLine = k.line;
      } else if (key == "ActionParamsExtra") {
        extra = v, extraLine = k.line;
      } else if (table && k.type == 35 && LooksLikeTextKey(v)) {
        CheckTextKey(lint, s, k.line, v);
      } else if (key == "argv" && r.name == "PARAMS") {
        std::istringstream words(v);
        std::string w, level;
        while (words >> w)
          if ((w == "-up" || w == "-dn") && (words >> level)) CheckLevelName(lint, s, k.line, level, w.c_str());
      }
    }
    // A timeline's event 5 plays the scene animations its keys name, read
    // from the template's folder (/objects).
    // A timeline's event 3 plays samples (command 0) and starts sound actors
    // made from the Sound templates its keys name (command 2).
    if (eventType == 3)
      for (const auto& id : soundIds) {
        const std::string prefix = id.first.substr(0, id.first.size() - 8);
        const auto cmd = soundCmds.find(prefix + "_SoundCmd");
        const int c = cmd == soundCmds.end() ? 0 : cmd->second;
        const std::string& name = id.second.first;
        if (name.empty()) continue;
        if (c == 2 && !lint.templates.count(name))
          lint.Add(s, id.second.second, "template", name, "sound key starts template " + name + ", which is not in template/");
        else if (c == 0 && !SoundExists(lint, name))
          lint.Add(s, id.second.second, "sound", name, "sample " + name + " is not in /audio");
      }
    if (eventType == 5)
      for (const auto& n : keyNames)
        if (!n.first.empty() && !Exists("/objects/" + n.first + ".ran"))
          lint.Add(s, n.second, "anim", n.first, "animation " + n.first + " is not in /objects");
    if (level || templ) CheckGuards(lint, s, actionLine ? actionLine : r.line, r.name, named);
    // A menu's actions: 0 and 2 go to a level; 6, 7 and 8 load a slot and
    // go on by a list of four follow-up levels.
    const std::pair<int, std::pair<std::string, int>> actions[] = {{onAction, {params, paramsLine}},
                                                                   {onActionExtra, {extra, extraLine}}};
    for (const auto& a : actions) {
      const std::string& p = a.second.first;
      const int line = a.second.second ? a.second.second : r.line;
      if ((a.first == 0 || a.first == 2) && !p.empty() && p != " ") CheckLevelName(lint, s, line, p, "the menu's go-to action");
      if (a.first >= 6 && a.first <= 8) {
        std::vector<std::string> names;
        std::string part;
        std::istringstream in(p);
        while (std::getline(in, part, '|')) names.push_back(Trim(part));
        if (names.size() < 4)
          lint.Add(s, line, "load", r.name, "load action of " + r.name + " names " + std::to_string(names.size()) + " follow-up levels, not four");
        for (const std::string& n : names) CheckLevelName(lint, s, line, n, "the load's follow-up list");
      }
    }
  }
}

void CheckNotFlat(Lint& lint, const Source& s, int line, const std::string& key, const std::string& name) {
  const MenuPictureLook look = LookAtMenuPicture(name);
  if (!look.found || !look.plain) return;
  char colour[8];
  std::snprintf(colour, sizeof colour, "%02X%02X%02X", look.rgb[0], look.rgb[1], look.rgb[2]);
  lint.Add(s, line, "flat", name,
           "picture " + name + " (\"" + key + "\") is " + std::to_string(look.width) + " x " +
               std::to_string(look.height) + " pixels of one colour, " + colour + ": a stand-in, not a picture");
}

// The menus of a level file against its pad pointer's priority.
void CheckPointerPriority(Lint& lint, const Source& s) {
  struct MenuPriority {
    const RDbTextRecord* record;
    int priority, line;
    bool pointer, hider;
  };
  std::vector<MenuPriority> menus;
  for (const RDbTextRecord& r : s.db.Records()) {
    if (!StartsWith(r.name, "Menu_")) continue;
    MenuPriority m{&r, 0, r.line, false, false};
    for (const RDbTextKey& k : r.keys) {
      const std::string v = ValueText(LineOf(s, k.line));
      if (k.name == "bhv") {
        m.pointer = v == kPadPointer;
        m.hider = v == kPadPointerHider;
      }
      if (k.name == "Priority") {
        m.priority = static_cast<s16>(static_cast<u16>(std::strtoul(v.c_str(), nullptr, 0)));
        m.line = k.line;
      }
    }
    menus.push_back(m);
  }
  for (size_t i = 0; i < menus.size(); ++i) {
    const MenuPriority& p = menus[i];
    if (!p.pointer) continue;
    for (size_t j = 0; j < menus.size(); ++j) {
      const MenuPriority& m = menus[j];
      if (m.pointer || m.hider) continue;
      const bool lower = m.priority < p.priority, later = m.priority == p.priority && j > i;
      if (lower || later)
        lint.Add(s, m.line, "pointer", Stem(s.relative),
                 "menu " + m.record->name + " (priority " + std::to_string(m.priority) + ") covers the pad pointer " +
                     p.record->name + " (priority " + std::to_string(p.priority) + "): " +
                     (lower ? "a lower number draws in front" : "listed after it, it draws later"));
    }
  }
}

// The layout rule over the levels (LayoutCheck.h), fed from the sources: the
// levels' records, the languages' texts, the colour list.
void CheckLayouts(Lint& lint) {
  std::vector<LayoutLevel> levels;
  std::vector<LayoutLanguage> languages;
  std::map<u32, u32> colours;
  std::map<long, std::vector<std::string>> shownByChange;
  std::set<std::string> faces;
  for (const Source* s : lint.sources) {
    if (!s->ok) continue;
    if (IsTableFile(*s))
      for (const RDbTextRecord& r : s->db.Records())
        for (const RDbTextKey& k : r.keys)
          if (k.name == "Face") {
            const std::string v = ValueText(LineOf(*s, k.line));
            if (!v.empty() && faces.insert(v).second) shownByChange[kNannyBalloonChange].push_back(v);
          }
    if (IsLevelFile(*s)) {
      levels.push_back({s->relative, Stem(s->relative), {}});
      for (const RDbTextRecord& r : s->db.Records()) {
        levels.back().records.push_back({r.name, r.line, {}});
        for (const RDbTextKey& k : r.keys) levels.back().records.back().keys.push_back({k.name, ValueText(LineOf(*s, k.line)), k.line});
      }
    } else if (IsLanguageFile(*s)) {
      languages.push_back({s->relative, {}});
      for (const RDbTextRecord& r : s->db.Records())
        if (r.name == "Texts")
          for (const RDbTextKey& k : r.keys) languages.back().texts[k.name] = ValueText(LineOf(*s, k.line));
    } else if (s->relative == "database/ColorList.txt") {
      for (const RDbTextRecord& r : s->db.Records()) {
        long id = -1;
        u32 colour = 0xFFFFFFu;
        for (const RDbTextKey& k : r.keys) {
          const std::string v = ValueText(LineOf(*s, k.line));
          if (k.name == "Id") id = std::strtol(v.c_str(), nullptr, 0);
          if (k.name == "Color") {
            std::istringstream in(v);
            unsigned red = 255, green = 255, blue = 255;
            in >> red >> green >> blue;
            colour = (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
          }
        }
        if (id >= 0) colours[u32(id)] = colour;
      }
    }
  }
  for (const LayoutProblem& p : CheckLayout(levels, languages, colours, shownByChange))
    lint.problems.push_back({p.file + (p.line > 0 ? ":" + std::to_string(p.line) : ""), "layout", p.item, p.what});
}

void CheckTables(Lint& lint) {
  const Source* anyTable = nullptr;
  for (const Source* s : lint.sources)
    if (IsTableFile(*s)) anyTable = s;
  struct Rows {
    const char* table;
    int from, to;
    const char* rule;
  } wanted[] = {{"NannyAdvices", 1, 109, "advice"}, {"DB_BabyAnims", 0, 95, "anim"}};
  for (const Rows& w : wanted) {
    const auto it = lint.tables.find(w.table);
    const int rows = it == lint.tables.end() ? 0 : it->second;
    if (rows <= w.to) {
      Problem p{std::string("database/") + w.table + ".txt", w.rule, w.table,
                std::string(w.table) + " has " + std::to_string(rows) + " rows, ids " + std::to_string(w.from) + ".." +
                    std::to_string(w.to) + " want " + std::to_string(w.to + 1)};
      lint.problems.push_back(p);
    }
  }
  const auto mg = lint.tables.find("Minigames");
  if (mg != lint.tables.end() && mg->second > 17)
    lint.problems.push_back({"database/Minigames.txt", "activity", "Minigames",
                             "Minigames has " + std::to_string(mg->second) + " rows: row 17 would be taken as no activity"});
  (void)anyTable;
}

void CheckLanguages(Lint& lint) {
  for (size_t a = 0; a < lint.languages.size(); ++a) {
    for (const char* key : kSaveFlowKeys)
      if (!HasText(lint, a, key))
        lint.problems.push_back({lint.languages[a]->relative, "text", key, std::string("save flow key ") + key + " is missing"});
    for (const char* key : kCodeKeys)
      if (!HasText(lint, a, key))
        lint.problems.push_back({lint.languages[a]->relative, "text", key, std::string("the game's key ") + key + " is missing"});
    for (size_t b = 0; b < lint.languages.size(); ++b) {
      if (a == b) continue;
      for (const auto& kv : lint.texts[a])
        if (!HasText(lint, b, kv.first))
          lint.Add(*lint.languages[a], kv.second, "text", kv.first, "text key " + kv.first + " is not in " + lint.languages[b]->relative);
    }
  }
}

void CheckBehaviourNames(Lint& lint, const std::map<std::string, std::string>& allowed) {
  std::set<std::string> all;
  for (size_t c = 0; c < lint.behaviours.size(); ++c)
    for (const std::string& n : lint.behaviours[c]) {
      all.insert(n);
      if (n.size() > kMaxDisplayName)
        lint.problems.push_back({"Game.so", "behaviour", n, "display name \"" + n + "\" is longer than 31 characters"});
    }
  for (const std::string& n : all)
    if (!lint.used.count(n) && !allowed.count(n))
      lint.problems.push_back({"Game.so", "unused", n, "behaviour \"" + n + "\" is used by no level or template"});
}

// Every filled entry of the callback tables is named by a level or
// template, or allowed to stay unnamed ("action 5", tab, why).
void CheckCallbacksUsed(Lint& lint, const std::map<std::string, std::string>& allowed) {
  for (size_t t = 0; t < lint.callbacks.size(); ++t)
    for (size_t i = 0; i < lint.callbacks[t].size(); ++i) {
      if (!lint.callbacks[t][i] || lint.callbacksUsed[t].count(static_cast<s32>(i))) continue;
      const std::string entry = std::string(kTableNames[t]) + " " + std::to_string(i);
      if (!allowed.count(entry))
        lint.problems.push_back({"Game.so", "unused", entry, "callback " + entry + " is named by no level or template"});
    }
}

// A list file of pairs (TabPairs.h).
bool ReadPairs(const std::string& path, std::vector<std::pair<std::string, std::string>>& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = path + ": cannot be read";
    return false;
  }
  std::stringstream text;
  text << f.rdbuf();
  return ParseTabPairs(text.str(), path, out, error);
}

bool LoadGameBehaviours(Lint& lint, std::string& error) {
  const std::string so = lint.dataRoot + "/Game.so";
  void* lib = ::dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    error = so + ": cannot be opened: " + ::dlerror();
    return false;
  }
  using GetAiListFn = AiList* (*)();
  const auto get = reinterpret_cast<GetAiListFn>(::dlsym(lib, "GetAiList"));
  if (!get) {
    error = so + ": no export GetAiList";
    return false;
  }
  const AiList* lists = get();
  if (!lists) {
    error = so + ": GetAiList answered no lists";
    return false;
  }
  for (u32 c = 0; c < 12; ++c)
    for (const AiListNode* n = lists[c].head; n; n = n->next) lint.behaviours[c].insert(n->name.GetName());
  // The menu callback tables the game installs.
  using GetTablesFn = const MenuCallbackTables* (*)();
  const auto getTables = reinterpret_cast<GetTablesFn>(::dlsym(lib, "GetMenuCallbackTables"));
  const MenuCallbackTables* t = getTables ? getTables() : nullptr;
  if (!t) {
    error = so + (getTables ? ": GetMenuCallbackTables answered no tables" : ": no export GetMenuCallbackTables");
    return false;
  }
  auto take = [&lint](MenuTable table, const auto* entries, u16 count) {
    for (u16 i = 0; i < count; ++i) lint.callbacks[table].push_back(entries && entries[i] != nullptr);
  };
  take(MENU_TABLE_TEXT, t->text, t->textCount);
  take(MENU_TABLE_ACTION, t->action, t->actionCount);
  take(MENU_TABLE_CONFIRM, t->confirm, t->confirmCount);
  take(MENU_TABLE_DISABLE, t->disable, t->disableCount);
  take(MENU_TABLE_VALUE, t->value, t->valueCount);
  take(MENU_TABLE_CHANGE, t->change, t->changeCount);
  // The library stays loaded: its nodes are read until the end.
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: datalint [--pending file] [--allow file] [--as-pending] <content sources> <data root>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  std::string pendingFile, allowFile;
  std::vector<std::string> args;
  bool asPending = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--as-pending")) {
      asPending = true;
    } else if (!std::strcmp(argv[i], "--pending") || !std::strcmp(argv[i], "--allow")) {
      if (i + 1 >= argc) return Usage();
      (argv[i][2] == 'p' ? pendingFile : allowFile) = argv[i + 1];
      ++i;
    } else if (argv[i][0] == '-' && argv[i][1]) {
      std::fprintf(stderr, "datalint: unknown option '%s'\n", argv[i]);
      return Usage();
    } else {
      args.push_back(argv[i]);
    }
  }
  if (args.size() != 2) return Usage();
  Lint lint;
  lint.sourceRoot = args[0];
  lint.dataRoot = args[1];

  std::vector<std::pair<std::string, std::string>> pending, allowPairs;
  std::string error;
  if ((!pendingFile.empty() && !ReadPairs(pendingFile, pending, error)) ||
      (!allowFile.empty() && !ReadPairs(allowFile, allowPairs, error))) {
    std::fprintf(stderr, "datalint: %s\n", error.c_str());
    return 2;
  }
  std::map<std::string, std::string> allowed(allowPairs.begin(), allowPairs.end());

  RFile::SetRootDir((lint.dataRoot + "/").c_str());
  RFile::InitDirStack();
  if (!PakDAT::Mount("Game")) {
    std::fprintf(stderr, "datalint: %s/Game.pak cannot be mounted\n", lint.dataRoot.c_str());
    return 2;
  }
  struct Unmount {
    ~Unmount() { PakDAT::UnmountAll(); }
  } unmount;
  // The engine's behaviours, registered here; the game's from the library.
  RegisterEngineAIs();
  for (u32 c = 0; c < 12; ++c)
    for (const AiListNode* n = GetAiLists()[c].head; n; n = n->next) lint.behaviours[c].insert(n->name.GetName());
  if (!LoadGameBehaviours(lint, error)) {
    std::fprintf(stderr, "datalint: %s\n", error.c_str());
    return 2;
  }

  std::vector<std::string> files;
  ListSources(lint.sourceRoot, "", files);
  if (files.empty()) {
    std::fprintf(stderr, "datalint: %s: no source\n", lint.sourceRoot.c_str());
    return 2;
  }
  std::vector<std::unique_ptr<Source>> owned;
  for (const std::string& rel : files) {
    owned.push_back(std::make_unique<Source>());
    Source& s = *owned.back();
    s.relative = rel;
    s.path = lint.sourceRoot + "/" + rel;
    std::ifstream f(s.path, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    const std::string all = text.str();
    std::istringstream lines(all);
    std::string line;
    while (std::getline(lines, line)) s.lines.push_back(line);
    s.ok = s.db.Parse(all.data(), all.size(), rel.c_str());
    for (const std::string& e : s.db.Errors()) {
      // "file:line: reason" as the store reader words it.
      const size_t colon = e.find(':', rel.size() + 1);
      if (e.compare(0, rel.size(), rel) == 0 && colon != std::string::npos && colon + 2 <= e.size())
        lint.problems.push_back({e.substr(0, colon), "parse", rel, e.substr(std::min(colon + 2, e.size()))});
      else
        lint.problems.push_back({rel, "parse", rel, e});
    }
    lint.sources.push_back(&s);
  }
  CollectNames(lint);
  for (const Source* s : lint.sources)
    if (s->ok && !IsLanguageFile(*s)) CheckKeys(lint, *s);
  for (const Source* s : lint.sources)
    if (s->ok && IsLevelFile(*s)) CheckPointerPriority(lint, *s);
  CheckLayouts(lint);
  CheckTables(lint);
  CheckLanguages(lint);
  CheckBehaviourNames(lint, allowed);
  CheckCallbacksUsed(lint, allowed);

  std::set<std::pair<std::string, std::string>> pendingSet(pending.begin(), pending.end()), matched;
  int shown = 0;
  for (const Problem& p : lint.problems) {
    if (pendingSet.count({p.rule, p.item})) {
      matched.insert({p.rule, p.item});
      continue;
    }
    if (asPending)
      std::printf("%s\t%s\n", p.rule.c_str(), p.item.c_str());
    else
      std::printf("%s%s%s: %s\n", p.where.c_str(), p.where.empty() ? "" : ": ", p.rule.c_str(), p.what.c_str());
    ++shown;
  }
  for (const auto& p : pendingSet)
    if (!matched.count(p))
      std::fprintf(stderr, "datalint: pending \"%s\t%s\" holds now: take it off the pending list\n", p.first.c_str(), p.second.c_str());
  if (!FlushToolStandardOutput("datalint")) return 1;
  if (shown) {
    std::fprintf(stderr, "datalint: %d problem%s\n", shown, shown == 1 ? "" : "s");
    return 1;
  }
  return 0;
}
