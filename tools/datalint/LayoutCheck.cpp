// datalint's layout rule (LayoutCheck.h).
#include "tools/datalint/LayoutCheck.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "engine/core/RFile.h"
#include "engine/core/TextEncoding.h"
#include "engine/render/FontPrint.h"
#include "engine/render/RImage.h"
#include "engine/scene/Menu.h"

namespace {

constexpr int kScreenHalfWidth = 320, kScreenHalfHeight = 240;
constexpr double kLeastContrast = 4.5;
constexpr u32 kScreenSpace = 0x80;  // "flag": a menu placed in screen pixels
// The message boxes are the levels named so (the game's layouts, opened by
// name over the running screen)...
constexpr char kBoxLayoutPrefix[] = "MsgBox_";
// ...over the screens of these level behaviours: the save flow opens every
// one of its boxes on the save level.
const char* const kBoxScreens[] = {"Menu For Load-Save"};
// The nanny's advice balloon: a menu showing text 19 (the advice shown).
constexpr long kAdviceText = 19;
// The level behaviours of the mini-games (and of the quick action the baby
// starts by itself): their levels show the advice balloon.
const char* const kMiniGameProcesses[] = {"MG-Clean Room", "MG-Change Nappy", "MG-Bath Fill", "MG-Feed Biberon",
                                          "MG-Cook Biberon", "MG-Cook Bib9-12", "MG-Dish", "MG-Crawl Teach",
                                          "MG-Lull", "MG-Swing", "MG-Balance", "MG-Walk Teach", "Quick Action"};
// The bars a level slides while its game runs: each goes from its own place
// to its parent's (the engine's timer bar and the cooking's progress bars),
// drawn all along the way.
const char* const kSlidingBars[] = {"AiSlideBar", "MG-Slidebar Cook", "MG-Slidebar Cook912"};
// The tilt sliders: the menu is the zone, which the game moves up to
// kSliderTravel either side of its place, and the marker, which follows the
// tilt, goes as far either side of the zone's place. The lullaby's and the
// swing's marker is the menu five links up the zone's chain of parents
// (links), the bottle's the topmost of its chain (links 0).
struct TiltSlider {
  const char* behaviour;
  int links;
};
const TiltSlider kTiltSliders[] = {{"MG-Lull-Slider", 5}, {"MG-Swing-Slider", 5}, {"MG-Biberon-Slider", 0}};
constexpr int kSliderTravel = 100;

struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // left, bottom, right, top (y up)
  bool empty = true;
  void Add(int a0, int b0, int a1, int b1) {
    if (empty) {
      x0 = a0, y0 = b0, x1 = a1, y1 = b1;
      empty = false;
      return;
    }
    x0 = std::min(x0, a0), y0 = std::min(y0, b0), x1 = std::max(x1, a1), y1 = std::max(y1, b1);
  }
  bool Overlaps(const Box& o) const { return !empty && !o.empty && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool Contains(const Box& o) const { return !empty && !o.empty && x0 <= o.x0 && o.x1 <= x1 && y0 <= o.y0 && o.y1 <= y1; }
  bool OnScreen() const {
    return x0 >= -kScreenHalfWidth && x1 <= kScreenHalfWidth && y0 >= -kScreenHalfHeight && y1 <= kScreenHalfHeight;
  }
  bool Off() const {
    return x1 <= -kScreenHalfWidth || x0 >= kScreenHalfWidth || y1 <= -kScreenHalfHeight || y0 >= kScreenHalfHeight;
  }
  std::string Text() const {
    char b[96];
    std::snprintf(b, sizeof b, "x %d..%d, y %d..%d", x0, x1, y0, y1);
    return b;
  }
};

// What the data root holds of a picture: its size and, when every pixel has
// one colour, that colour; its pixels (R, G, B, rows from the bottom) to
// look at a part of it.
struct Picture {
  bool found = false;
  int width = 0, height = 0;
  bool plain = false;
  u8 rgb[3] = {0, 0, 0};
  std::vector<u8> pixels;

  // Whether the part x0..x1, y0..y1 (pixels from the left and the bottom,
  // the ends excluded) lies in the picture and has one colour, put in
  // `colour`.
  bool PlainPart(int x0, int y0, int x1, int y1, u8 colour[3]) const {
    if (x0 < 0 || y0 < 0 || x1 > width || y1 > height || x0 >= x1 || y0 >= y1 || pixels.empty()) return false;
    const u8* first = &pixels[(size_t(y0) * size_t(width) + size_t(x0)) * 3];
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const u8* q = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
        if (q[0] != first[0] || q[1] != first[1] || q[2] != first[2]) return false;
      }
    std::memcpy(colour, first, 3);
    return true;
  }
};

Picture LoadPicture(const std::string& name) {
  Picture p;
  const std::string path = "/menu/" + name;
  if (!RImage::IsPresentInAssets(path.c_str())) return p;
  RImage image;
  if (!image.Load(path.c_str(), true, IMAGE_KEY_NONE)) return p;
  p.found = true;
  p.width = image.width;
  p.height = image.height;
  const u8* px = image.GetFrameCount() ? image.GetFramePixels(0) : nullptr;
  if (px && image.bpp == 32 && image.width && image.height) {
    const size_t stride = size_t(image.canvasWidth ? image.canvasWidth : image.width) * 4;
    p.pixels.resize(size_t(image.width) * size_t(image.height) * 3);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        std::memcpy(&p.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 3], px + size_t(y) * stride + size_t(x) * 4, 3);
    p.plain = p.PlainPart(0, 0, p.width, p.height, p.rgb);
  }
  return p;
}

struct Pictures {
  std::map<std::string, Picture> known;
  const Picture& Get(const std::string& name) {
    auto it = known.find(name);
    if (it != known.end()) return it->second;
    return known[name] = LoadPicture(name);
  }
};

struct Fonts {
  std::map<std::string, std::unique_ptr<FontPrint>> known;
  FontPrint* Get(const std::string& name) {
    auto it = known.find(name);
    if (it != known.end()) return it->second.get();
    std::unique_ptr<FontPrint>& font = known[name];
    RFileMEM f;
    const std::string file = "/fonts/" + name + ".fnt";
    if (f.Open(file.c_str(), RFILE_READ | RFILE_WHOLE) != 0) return nullptr;
    const u32 size = f.Length();
    std::vector<u8> bytes(size ? size : 1);
    const bool read = f.ReadExact(bytes.data(), size);
    f.Close();
    FontData* data = read ? FontData::Parse(bytes.data(), size, file.c_str()) : nullptr;
    if (!data) return nullptr;
    font = std::make_unique<FontPrint>();
    font->data = data;
    return font.get();
  }
};

struct MenuOf {
  const LayoutRecord* record = nullptr;
  std::map<std::string, LayoutKey> keys;
  u32 id = 0, parent = 0, coordParent = 0;
  int x = 0, y = 0;
  bool screen = false, touch = false, hasText = false;
  std::string picture, label;
  Box box, pictureBox, textBox;
  const Picture* look = nullptr;
  // The picture of each look the run time may show (kMenuLookSuffix); null
  // where there is none (the menu then keeps its own).
  const Picture* looks[N_MENUSTATE] = {nullptr, nullptr, nullptr};

  std::string Value(const char* key, const char* otherwise = "") const {
    auto it = keys.find(key);
    return it == keys.end() ? otherwise : it->second.value;
  }
  bool Has(const char* key) const { return keys.count(key) != 0; }
  int Line(const char* key) const {
    auto it = keys.find(key);
    return it == keys.end() ? record->line : it->second.line;
  }
  long Number(const char* key, long otherwise) const {
    auto it = keys.find(key);
    return it == keys.end() ? otherwise : std::strtol(it->second.value.c_str(), nullptr, 0);
  }
};

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  for (char c : s) {
    if (c == sep) {
      out.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  out.push_back(part);
  return out;
}

std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

double Luminance(const u8 c[3]) {
  double sum = 0;
  const double weight[3] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double v = c[i] / 255.0;
    sum += weight[i] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return sum;
}

// The widths of the lines of the text as the engine's box layout breaks it
// (a line takes words while they end inside the box; the first word of a
// line always), in a box of the width and as many lines as a layout holds.
std::vector<int> LineWidths(const FontPrint& font, const char* text, int boxWidth, int interline) {
  TextState& state = GetTextState();
  const TextState saved = state;
  const int step = font.GetLineHeight() + interline;
  state.lineSpacing = static_cast<s8>(interline);
  state.box[0] = 0;
  state.box[1] = 0;
  state.box[2] = static_cast<s16>(boxWidth);
  state.box[3] = static_cast<s16>(-step * static_cast<int>(FONT_BOX_LINES) - interline);
  // One layout serves every text (Layout starts it afresh): a new one each
  // time zeroed 16 KiB for a few words: a fifth of a run under AddressSanitizer.
  static TextLayout layout;
  font.Layout(layout, text, static_cast<s32>(std::strlen(text)));
  state = saved;
  std::vector<int> widths;
  for (s32 i = 0; i < layout.held; ++i) {
    const TextLine& line = layout.Held(i);
    widths.push_back(line.width + (line.wordCount > 1 ? (line.wordCount - 1) * font.data->spaceWidth : 0));
  }
  return widths;
}

class Checker {
 public:
  Checker(const std::vector<LayoutLanguage>& languages, const std::map<u32, u32>& colours,
          const std::map<long, std::vector<std::string>>& shownByChange)
      : languages_(languages), colours_(colours), shownByChange_(shownByChange) {}

  void Level(const LayoutLevel& level) {
    std::vector<MenuOf> menus;
    std::map<std::string, std::string> behaviourData;  // "AI_DATA_<hex id>" -> its Picture
    std::map<u32, const LayoutRecord*> dataOf;
    for (const LayoutRecord& r : level.records) {
      if (r.name.compare(0, 8, "AI_DATA_") == 0) dataOf[u32(std::strtoul(r.name.c_str() + 8, nullptr, 16))] = &r;
      if (r.name.compare(0, 5, "Menu_") != 0) continue;
      MenuOf m;
      m.record = &r;
      for (const LayoutKey& k : r.keys) m.keys[k.name] = k;
      menus.push_back(std::move(m));
    }
    std::map<u32, MenuOf*> byId;
    for (MenuOf& m : menus) {
      m.id = u32(m.Number("_id", 0));
      m.parent = u32(m.Number("superID", 0));
      m.coordParent = u32(m.Number("Coord_Super_id", 0));
      m.screen = (u32(m.Number("flag", 0)) & kScreenSpace) != 0;
      const std::vector<std::string> pos = Split(Trimmed(m.Value("Pos", "0 0 0")), ' ');
      m.x = pos.size() > 0 ? int(std::lround(std::atof(pos[0].c_str()))) : 0;
      m.y = pos.size() > 1 ? int(std::lround(std::atof(pos[1].c_str()))) : 0;
      if (m.id) byId[m.id] = &m;
    }
    for (MenuOf& m : menus) {
      // A menu carried by another's node sits at its place from there.
      std::set<u32> seen;
      for (u32 c = m.coordParent; c && byId.count(c) && seen.insert(c).second; c = byId[c]->coordParent) {
        m.x += byId[c]->x;
        m.y += byId[c]->y;
      }
    }
    for (MenuOf& m : menus) Describe(level, m, dataOf);
    for (MenuOf& m : menus) Texts(level, m, menus);
    Touches(level, menus, byId);
    AdviceBalloon(level, menus);
    BalloonClear(level, menus, byId);
    SliderSweeps(level, menus, byId);
    Shown& shown = level.name.compare(0, sizeof kBoxLayoutPrefix - 1, kBoxLayoutPrefix) == 0 ? boxes_[level.name]
                                                                                            : screens_[level.name];
    shown.file = level.file;
    for (const LayoutRecord& r : level.records)
      if (r.name == "LEVEL")
        for (const LayoutKey& k : r.keys)
          for (const char* b : kBoxScreens) shown.showsBoxes |= k.name == "bhv" && k.value == b;
    for (const MenuOf& m : menus)
      if (m.screen && !m.box.empty && !m.box.Off() && (m.look || m.hasText))
        shown.menus.push_back({m.record->name, Name(level, m), m.Line("Pos"), m.box});
  }

  // Across the levels: no menu of a screen lies where a message box opened
  // on it is drawn.
  void Boxes() {
    for (const auto& screen : screens_) {
      if (!screen.second.showsBoxes) continue;
      for (const ShownMenu& m : screen.second.menus)
        for (const auto& layout : boxes_)
          for (const ShownMenu& b : layout.second.menus) {
            if (!m.box.Overlaps(b.box)) continue;
            problems.push_back({screen.second.file, m.line, screen.first + "/" + m.record,
                                m.name + ": its box (" + m.box.Text() + ") lies over message box " + layout.first +
                                    " (" + b.record + ", " + b.box.Text() + "), which opens on this screen"});
          }
    }
  }

  std::vector<LayoutProblem> problems;

 private:
  std::string Name(const LayoutLevel& level, const MenuOf& m) const {
    std::string n = level.name + ", menu " + m.record->name + " (" + m.Value("bhv", "no behaviour");
    if (!m.label.empty()) n += ", \"" + m.label + "\"";
    else if (!m.picture.empty()) n += ", " + m.picture;
    return n + ")";
  }
  void Add(const LayoutLevel& level, const MenuOf& m, int line, const std::string& what) {
    problems.push_back({level.file, line, level.name + "/" + m.record->name, Name(level, m) + ": " + what});
  }

  // Pictures, boxes, the screen's edges.
  void Describe(const LayoutLevel& level, MenuOf& m, const std::map<u32, const LayoutRecord*>& dataOf) {
    const std::string mesh = m.Value("MeshName");
    const bool image = m.Number("bImage", 0) != 0;
    m.picture = mesh;
    const std::vector<std::string> texts = Split(m.Value("OptionList"), ';');
    if (m.Number("OptNum", 0) > 0 && !texts.empty()) m.label = Trimmed(texts[0]);
    if (!mesh.empty() && !image) {
      if (!RFile::Exists(("/objects/" + mesh + ".r").c_str()))
        Add(level, m, m.Line("MeshName"), "model " + mesh + " is not in /objects");
    } else if (!mesh.empty()) {
      const Picture& p = pictures_.Get(mesh);
      if (!p.found) {
        Add(level, m, m.Line("MeshName"), "picture " + mesh + " is not in /menu");
      } else {
        m.look = &p;
        m.looks[MENU_LOOK_NORMAL] = &p;
        for (s32 look = MENU_LOOK_SELECTED; look < N_MENUSTATE; ++look) {
          const Picture& other = pictures_.Get(mesh + kMenuLookSuffix[look]);
          if (other.found) m.looks[look] = &other;
        }
        m.pictureBox.Add(m.x - p.width / 2, m.y - (p.height - p.height / 2), m.x + (p.width - p.width / 2),
                         m.y + p.height / 2);
        m.box = m.pictureBox;
        m.touch = m.Value("bhv", "NONE") != "NONE" && RImage::IsPresentInAssets(("/menu/k_" + mesh).c_str());
      }
    }
    for (const auto& kv : m.keys)
      if (kv.first.compare(0, 5, "Anim_") == 0 && !kv.second.value.empty() &&
          !pictures_.Get(kv.second.value).found)
        Add(level, m, kv.second.line, "animation picture " + kv.second.value + " is not in /menu");
    const auto data = dataOf.find(m.id);
    if (data != dataOf.end())
      for (const LayoutKey& k : data->second->keys)
        if (k.name == "Picture" && !k.value.empty() && !pictures_.Get(k.value).found)
          problems.push_back({level.file, k.line, level.name + "/" + m.record->name,
                              Name(level, m) + ": picture " + k.value + " its behaviour shows is not in /menu"});
    m.hasText = !m.Value("FontID").empty() && (m.Number("OptNum", 0) > 0 || m.Number("TextParams", -1) >= 0);
    if (m.hasText) {
      const int x0 = s16(u16(m.Number("Rect_x0", 0))), y0 = s16(u16(m.Number("Rect_y0", 0)));
      const int x1 = s16(u16(m.Number("Rect_x1", 100))), y1 = s16(u16(m.Number("Rect_y1", 100)));
      m.textBox.Add(m.x + x0, m.y + y0, m.x + x1, m.y + y1);
      m.box.Add(m.textBox.x0, m.textBox.y0, m.textBox.x1, m.textBox.y1);
    }
    if (!m.screen || m.box.empty) return;
    if (m.box.Off() && !m.touch && !m.hasText) return;  // parked out of sight
    if (!m.box.OnScreen())
      Add(level, m, m.Line("Pos"), "its box (" + m.box.Text() + ") is not inside the 640 x 480 screen");
  }

  // The texts in every language: their fit and their contrast.
  void Texts(const LayoutLevel& level, const MenuOf& m, const std::vector<MenuOf>& menus) {
    if (!m.hasText) return;
    const std::string fontName = m.Value("FontID");
    FontPrint* font = fonts_.Get(fontName);
    if (!font) {
      Add(level, m, m.Line("FontID"), "font " + fontName + " is not in /fonts");
      return;
    }
    // The colour against a plain picture under the text, in every look the
    // run time may give it: the menu's own picture in each of its looks
    // with the text colour of that look; another menu's picture in each of
    // its looks with the text's own colour.
    const auto ink = [&](s32 look, u8 rgb[3]) {
      const std::string key = std::string("Color_Text") + kMenuLookSuffix[look];
      const u32 colourId = u32(m.Number(key.c_str(), m.Number("Color_Text", MENU_NO_COLOUR)));
      const auto c = colours_.find(colourId);
      const u32 packed = c == colours_.end() ? 0xFFFFFFu : c->second;
      rgb[0] = u8(packed), rgb[1] = u8(packed >> 8), rgb[2] = u8(packed >> 16);
      return m.Has(key.c_str()) ? key : std::string("Color_Text");
    };
    // The picture under the text: the menu's own where its text box lies on
    // it, else one of another menu whose picture holds the text box's middle
    // (where a centred text lies).
    const MenuOf* under = m.look && m.pictureBox.Overlaps(m.textBox) ? &m : nullptr;
    Box middle;
    const int mx = (m.textBox.x0 + m.textBox.x1) / 2, my = (m.textBox.y0 + m.textBox.y1) / 2;
    middle.Add(mx, my, mx + 1, my + 1);
    if (!under)
      for (const MenuOf& o : menus)
        if (&o != &m && o.look && o.screen && o.pictureBox.Contains(middle)) under = &o;
    for (s32 look = MENU_LOOK_NORMAL; under && look < N_MENUSTATE; ++look) {
      const Picture* picture = under->looks[look];
      if (!picture || !picture->plain) continue;
      u8 rgb[3];
      const std::string key = ink(under == &m ? look : MENU_LOOK_NORMAL, rgb);
      const double ratio = ContrastRatio(rgb, picture->rgb);
      if (ratio >= kLeastContrast) continue;
      char b[200];
      std::snprintf(b, sizeof b, "text colour %02X%02X%02X on %s %s %02X%02X%02X: contrast %.2f:1, below 4.5:1",
                    rgb[0], rgb[1], rgb[2], under == &m ? "its plain picture" : "the plain picture",
                    (under->picture + kMenuLookSuffix[look]).c_str(), picture->rgb[0], picture->rgb[1],
                    picture->rgb[2], ratio);
      Add(level, m, m.Line(key.c_str()), b);
    }
    u8 normalInk[3];
    ink(MENU_LOOK_NORMAL, normalInk);
    ShownPictures(level, m, normalInk);
    const bool provided = m.Number("TextParams", -1) >= 0;
    if (m.Number("TextParams", -1) == kAdviceText) {
      // The advice balloon shows the advice texts as written (those the
      // game completes, with a conversion, aside). Laid out a space
      // narrower than its box: the engine breaks a line once its words,
      // without the last space, pass the box, so a line it lays out may run
      // past its box by less than a space; a text that fits so fits
      // wherever the engine breaks it (and takes no fewer lines).
      for (const LayoutLanguage& language : languages_)
        for (const auto& t : language.texts)
          if (t.first.compare(0, 7, "ADVICE_") == 0 && t.second.find('%') == std::string::npos)
            Fit(level, m, *font, fontName, t.first, t.second, language, m.Line("TextParams"),
                font->data->spaceWidth);
    }
    if (m.Number("OptNum", 0) <= 0) return;
    for (const std::string& raw : Split(m.Value("OptionList"), ';')) {
      const std::string key = Trimmed(raw);
      if (key.empty()) continue;
      for (const LayoutLanguage& language : languages_) {
        const auto t = language.texts.find(key);
        if (t == language.texts.end()) continue;  // the text rule says so
        // A provider's text goes in place of "%s": its length is the game's.
        if (provided && t->second.find("%s") != std::string::npos) continue;
        Fit(level, m, *font, fontName, key, t->second, language, m.Line("OptionList"));
      }
    }
  }

  // The pictures the menu's change callback gives it while the game runs:
  // each inside the screen, its text box on a part of one colour that
  // contrasts with the text. (Those not in /menu the texture rule names.)
  void ShownPictures(const LayoutLevel& level, const MenuOf& m, const u8 ink[3]) {
    const auto shown = shownByChange_.find(m.Number("OnChangeMe", -1));
    if (shown == shownByChange_.end() || !m.screen) return;
    const std::string change = "change " + std::to_string(shown->first);
    for (const std::string& name : shown->second) {
      const Picture& p = pictures_.Get(name);
      if (!p.found) continue;
      Box box;
      box.Add(m.x - p.width / 2, m.y - (p.height - p.height / 2), m.x + (p.width - p.width / 2), m.y + p.height / 2);
      const std::string head = "picture " + name + " (" + change + " shows it, " + box.Text() + ")";
      if (!box.OnScreen()) {
        Add(level, m, m.Line("Pos"), head + " is not inside the 640 x 480 screen");
        continue;
      }
      if (!box.Contains(m.textBox)) {
        Add(level, m, m.Line("Rect_x0"), head + " does not hold its text box (" + m.textBox.Text() + ")");
        continue;
      }
      u8 colour[3];
      if (!p.PlainPart(m.textBox.x0 - box.x0, m.textBox.y0 - box.y0, m.textBox.x1 - box.x0, m.textBox.y1 - box.y0,
                       colour)) {
        Add(level, m, m.Line("Rect_x0"), head + " is not of one colour under its text box (" + m.textBox.Text() + ")");
        continue;
      }
      const double ratio = ContrastRatio(ink, colour);
      if (ratio < kLeastContrast) {
        char b[200];
        std::snprintf(b, sizeof b, ": text colour %02X%02X%02X on its part %02X%02X%02X: contrast %.2f:1, below 4.5:1",
                      ink[0], ink[1], ink[2], colour[0], colour[1], colour[2], ratio);
        Add(level, m, m.Line("Color_Text"), head + b);
      }
    }
  }

  // A text (UTF-8, as the language gives it) in the menu's text box: no line
  // wider than the box, no more lines than its height holds; laid out in a
  // box narrower by the pixels given.
  void Fit(const LayoutLevel& level, const MenuOf& m, const FontPrint& font, const std::string& fontName,
           const std::string& key, const std::string& text, const LayoutLanguage& language, int line,
           int narrower = 0) {
    const int boxWidth = m.textBox.x1 - m.textBox.x0, boxHeight = m.textBox.y1 - m.textBox.y0;
    const int step = font.GetLineHeight() + int(m.Number("Interline", 0));
    std::vector<char> ascii(text.begin(), text.end());
    ascii.push_back(0);
    UTF8ToASCII(ascii.data());
    std::string shown = ascii.data();
    for (size_t at = shown.find("%%"); at != std::string::npos; at = shown.find("%%", at + 1)) shown.erase(at, 1);
    const std::vector<int> widths =
        LineWidths(font, shown.c_str(), boxWidth - narrower, int(m.Number("Interline", 0)));
    const int widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    const int lines = int(widths.size());
    const int height = lines ? font.GetLineHeight() + (lines - 1) * step : 0;
    std::string what;
    if (widest > boxWidth)
      what = "is " + std::to_string(widest) + " pixels wide in " + fontName + ", its box " + std::to_string(boxWidth);
    else if (height > boxHeight)
      what = "takes " + std::to_string(lines) + " line" + (lines == 1 ? "" : "s") + ", " + std::to_string(height) +
             " pixels high in " + fontName + ", its box " + std::to_string(boxHeight);
    if (!what.empty())
      Add(level, m, line,
          "text " + key + " (" + language.file + ") \"" + shown + "\" " + what + ": it does not fit its box");
  }

  // A mini-game's level shows the advice the game gives: a screen menu with
  // a font showing text 19, on the screen.
  void AdviceBalloon(const LayoutLevel& level, const std::vector<MenuOf>& menus) {
    const LayoutRecord* head = nullptr;
    std::string process;
    for (const LayoutRecord& r : level.records)
      if (r.name == "LEVEL") {
        head = &r;
        for (const LayoutKey& k : r.keys)
          if (k.name == "bhv") process = k.value;
      }
    if (!head || std::find(std::begin(kMiniGameProcesses), std::end(kMiniGameProcesses), process) ==
                     std::end(kMiniGameProcesses))
      return;
    for (const MenuOf& m : menus)
      if (m.screen && m.hasText && m.Number("TextParams", -1) == kAdviceText && m.box.OnScreen()) return;
    problems.push_back({level.file, head->line, level.name + "/advice balloon",
                        level.name + " (" + process +
                            "): no advice balloon: a mini-game's level shows the advice it gives in a screen menu "
                            "with a font and text 19, on the screen"});
  }

  // A mini-game's advice balloon lies over nothing else its screen draws:
  // no other menu's picture or text, nor the way a bar the level slides
  // goes (from its place to its parent's), so that neither hides the other.
  void BalloonClear(const LayoutLevel& level, const std::vector<MenuOf>& menus, std::map<u32, MenuOf*>& byId) {
    std::string process;
    for (const LayoutRecord& r : level.records)
      if (r.name == "LEVEL")
        for (const LayoutKey& k : r.keys)
          if (k.name == "bhv") process = k.value;
    if (std::find(std::begin(kMiniGameProcesses), std::end(kMiniGameProcesses), process) ==
        std::end(kMiniGameProcesses))
      return;
    for (const MenuOf& balloon : menus) {
      if (!balloon.screen || !balloon.hasText || balloon.Number("TextParams", -1) != kAdviceText) continue;
      if (balloon.box.empty || !balloon.box.OnScreen()) continue;
      for (const MenuOf& m : menus) {
        if (&m == &balloon) continue;
        Box drawn;
        std::string what;
        if (!Drawn(m, byId, drawn, what)) continue;
        if (!balloon.box.Overlaps(drawn)) continue;
        Add(level, balloon, balloon.Line("Pos"),
            "the advice balloon (" + balloon.box.Text() + ") lies over " + what + " (" + Look(m) + ", " +
                drawn.Text() + ")");
      }
    }
  }

  // Where a screen menu is drawn while its level runs: its box, or for a bar
  // the level slides the whole way it goes (from its place to its parent's).
  // False for a menu that draws nothing on the screen (none, a 3D one, one
  // parked out of sight).
  static bool Drawn(const MenuOf& m, std::map<u32, MenuOf*>& byId, Box& drawn, std::string& what) {
    if (!m.screen || m.box.empty || !(m.look || m.hasText)) return false;
    drawn = m.box;
    what = "menu " + m.record->name;
    const std::string bhv = m.Value("bhv");
    const bool slides = std::find(std::begin(kSlidingBars), std::end(kSlidingBars), bhv) != std::end(kSlidingBars);
    if (slides && m.parent && byId.count(m.parent)) {
      const MenuOf& to = *byId[m.parent];
      drawn.Add(m.box.x0 + to.x - m.x, m.box.y0 + to.y - m.y, m.box.x1 + to.x - m.x, m.box.y1 + to.y - m.y);
      what = "the way menu " + m.record->name + " slides to its parent " + to.record->name;
      return true;
    }
    return !m.box.Off();  // else parked out of sight
  }
  // A menu's behaviour and its look, as problems name them.
  static std::string Look(const MenuOf& m) {
    const std::string bhv = m.Value("bhv");
    return (bhv.empty() ? "no behaviour" : bhv) + ", " + (m.label.empty() ? m.picture : "\"" + m.label + "\"");
  }

  // A tilt slider's zone and marker, wherever the game moves them, lie on
  // the screen and over no other menu the level draws (nor the way a bar
  // slides), so that neither hides the other. The zone sweeps its box
  // kSliderTravel either side of its place; the marker its box, centred on
  // the zone's place, as far. The slider without its marker is named too:
  // its game can never be won.
  void SliderSweeps(const LayoutLevel& level, const std::vector<MenuOf>& menus, std::map<u32, MenuOf*>& byId) {
    for (const MenuOf& zone : menus) {
      const std::string bhv = zone.Value("bhv");
      const TiltSlider* slider = nullptr;
      for (const TiltSlider& s : kTiltSliders)
        if (bhv == s.behaviour) slider = &s;
      if (!slider || !zone.screen) continue;
      // The zone's chain up to the marker: the slider's own menus.
      std::set<const MenuOf*> own = {&zone};
      const MenuOf* marker = &zone;
      for (int link = 0; slider->links == 0 || link < slider->links; ++link) {
        const auto up = byId.find(marker->parent);
        if (!marker->parent || up == byId.end() || own.count(up->second)) {
          if (slider->links) marker = nullptr;
          break;
        }
        marker = up->second;
        own.insert(marker);
      }
      if (!marker || marker == &zone) {
        const std::string where = slider->links ? "five links up its chain of parents" : "up its chain of parents";
        Add(level, zone, zone.Line("superID"), "the slider has no marker " + where + ": its marker never moves");
        continue;
      }
      struct Sweep {
        std::string what;
        Box box;
      } sweeps[2];
      sweeps[0].what = "the way it sweeps as the zone";
      sweeps[1].what = "the way its marker " + marker->record->name + " (" + Look(*marker) + ") sweeps";
      if (!zone.pictureBox.empty)
        sweeps[0].box.Add(zone.pictureBox.x0 - kSliderTravel, zone.pictureBox.y0, zone.pictureBox.x1 + kSliderTravel,
                          zone.pictureBox.y1);
      if (!marker->pictureBox.empty) {
        const int shift = zone.x - marker->x;
        sweeps[1].box.Add(marker->pictureBox.x0 + shift - kSliderTravel, marker->pictureBox.y0,
                          marker->pictureBox.x1 + shift + kSliderTravel, marker->pictureBox.y1);
      }
      for (const Sweep& sweep : sweeps) {
        if (sweep.box.empty) continue;
        if (!sweep.box.OnScreen()) {
          Add(level, zone, zone.Line("Pos"),
              sweep.what + " (" + sweep.box.Text() + ") is not inside the 640 x 480 screen");
          continue;
        }
        for (const MenuOf& m : menus) {
          if (own.count(&m)) continue;
          Box drawn;
          std::string what;
          if (!Drawn(m, byId, drawn, what) || !sweep.box.Overlaps(drawn)) continue;
          Add(level, zone, zone.Line("Pos"),
              sweep.what + " (" + sweep.box.Text() + ") reaches " + what + " (" + Look(m) + ", " + drawn.Text() + ")");
        }
      }
    }
  }

  // Two menus that take a touch on one screen never overlap (a menu and
  // those below it aside).
  void Touches(const LayoutLevel& level, const std::vector<MenuOf>& menus, std::map<u32, MenuOf*>& byId) {
    auto below = [&](const MenuOf& child, u32 ancestor) {
      std::set<u32> seen;
      for (u32 p = child.parent; p && seen.insert(p).second; p = byId.count(p) ? byId[p]->parent : 0)
        if (p == ancestor) return true;
      return false;
    };
    for (size_t i = 0; i < menus.size(); ++i)
      for (size_t j = i + 1; j < menus.size(); ++j) {
        const MenuOf& a = menus[i];
        const MenuOf& b = menus[j];
        if (!a.touch || !b.touch || !a.screen || !b.screen) continue;
        if (!a.pictureBox.Overlaps(b.pictureBox)) continue;
        if ((a.id && below(b, a.id)) || (b.id && below(a, b.id))) continue;
        Add(level, b, b.Line("Pos"),
            "it takes a touch over " + a.record->name + " (" + a.Value("bhv") + ", " +
                (a.label.empty() ? a.picture : "\"" + a.label + "\"") + ", " + a.pictureBox.Text() +
                "), which takes one too: its box " + b.pictureBox.Text());
      }
  }

  // What a level shows: the boxes of its menus on the screen.
  struct ShownMenu {
    std::string record, name;
    int line = 0;
    Box box;
  };
  struct Shown {
    std::string file;
    bool showsBoxes = false;
    std::vector<ShownMenu> menus;
  };

  const std::vector<LayoutLanguage>& languages_;
  const std::map<u32, u32>& colours_;
  const std::map<long, std::vector<std::string>>& shownByChange_;
  Pictures pictures_;
  Fonts fonts_;
  std::map<std::string, Shown> screens_, boxes_;
};

}  // namespace

double ContrastRatio(const u8 a[3], const u8 b[3]) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

MenuPictureLook LookAtMenuPicture(const std::string& name) {
  const Picture p = LoadPicture(name);
  MenuPictureLook look;
  look.found = p.found;
  look.width = p.width;
  look.height = p.height;
  look.plain = p.plain;
  std::memcpy(look.rgb, p.rgb, 3);
  return look;
}

std::vector<LayoutProblem> CheckLayout(const std::vector<LayoutLevel>& levels,
                                       const std::vector<LayoutLanguage>& languages,
                                       const std::map<u32, u32>& colours,
                                       const std::map<long, std::vector<std::string>>& shownByChange) {
  Checker checker(languages, colours, shownByChange);
  for (const LayoutLevel& level : levels) checker.Level(level);
  checker.Boxes();
  return std::move(checker.problems);
}
