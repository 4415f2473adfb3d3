// A tour of the game's own content in the host window of this process: the
// window over the build's data root (build/Data, made by our tools from
// content/), the game object the Game library makes (GameState), frames run
// by the window as its timer runs them. Every level is entered as the game
// enters it and runs 120 frames; the behaviours the content must use are
// made on the way; the camera and the microphone take a still and a
// recording; with "-tools", the text editor, a bug note and a movie.
#include "host/EmuLauncher.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/device/AudioSource.h"
#include "engine/device/Sfx.h"
#include "engine/device/EEPROM_File.h"
#include "engine/device/PhotoCam.h"
#include "engine/device/Speech.h"
#include "engine/render/RMesh.h"
#include "engine/render/RMovieRecorder.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/RPivot.h"
#include "engine/render/RTexture.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/Fader.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MsgBoxMgr.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"
#include "engine/scene/Sound.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/BabyAnims.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/model/BabyBehavioral.h"
#include "game/model/GameState.h"
#include "game/model/PhotoExport.h"
#include "host/EmuLauncherAsker.h"
#include "host/QGLViewBase.h"
#include "host/TextBrowser.h"
#include "tests/device/ScriptedKeys.h"
#include "tests/host/EmuWindowTest.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/Spawn.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kLevelFrames = 120;

// The folder that holds the build's data root "Data".
std::string BuildFolder() {
  std::string data = DVK_BOOT_DATA;
  while (!data.empty() && data.back() == '/') data.pop_back();
  return data.substr(0, data.rfind('/'));
}

// The behaviours made while the observer is installed: class id and name
// hash.
std::set<std::pair<u32, u32>>& Made() {
  static std::set<std::pair<u32, u32>> made;
  return made;
}
void ObserveBehaviour(const Hash& name, u32 classId, CBehavior*) { Made().insert({classId, name.GetHash()}); }

// The game's clock: the system's, ahead by a sixtieth of a second more for
// each frame the tour runs, so that a frame lasts at least the time a frame
// lasts at the window's rate however fast Mesa draws it (the tour's 120
// frames are two seconds of the game's time).
u64& ClockLead() {
  static u64 lead = 0;
  return lead;
}
u64 TourMillis() { return RTimer::SystemClock().millis() + ClockLead(); }
const RTimerClock kTourClock = {&TourMillis, nullptr, nullptr};

// The game as the Game library makes it, with a step of the test's own run
// after each of the game's steps (inside the frame being drawn).
class TourGame : public GameState {
 public:
  void Update() override {
    if (beforeStep) beforeStep();
    GameState::Update();
    if (afterStep) afterStep();
  }
  std::function<void()> beforeStep, afterStep;
};

class ScriptedAsker : public EmuLauncherAsker {
 public:
  void ShowMessage(wxWindow*, const std::string& text, const std::string&) override { messages.push_back(text); }
  bool AskText(wxWindow*, const std::string&, const std::string&, std::string* answer) override {
    ++textQuestions;
    if (text.empty()) return false;
    *answer = text;
    return true;
  }
  bool AskSaveFile(wxWindow*, const std::string&, const std::string&, std::string* path) override {
    if (file.empty()) return false;
    *path = file;
    return true;
  }
  std::vector<std::string> messages;
  std::string text, file;
  int textQuestions = 0;
};

// "name<tab>..." lines of a list file ('#' starts a comment): the first
// words, or with `rule` the second word of lines whose first word is it.
std::set<std::string> ListNames(const std::string& path, const std::string& rule = "") {
  std::set<std::string> names;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (rule.empty()) {
      names.insert(line.substr(0, tab));
    } else if (line.compare(0, tab, rule) == 0) {
      std::string item = line.substr(tab + 1);
      while (!item.empty() && (item.back() == '\r' || item.back() == ' ')) item.pop_back();
      names.insert(item);
    }
  }
  return names;
}

// The level files the archive was packed from (the build's content tree),
// by name.
std::vector<std::string> PackedLevels() {
  std::vector<std::string> names;
  const std::string folder = BuildFolder() + "/content-root/levels";
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".bin") == 0) names.push_back(n.substr(0, n.size() - 4));
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether the picture (R, G, B rows) shows anything: some pixel of a grid
// over it differs from the first by more than a faint shade.
bool ShowsSomething(const std::vector<u8>& rgb, u32 width, u32 height) {
  if (rgb.size() < size_t(width) * height * 3 || width == 0) return false;
  const u8* first = rgb.data();
  for (u32 y = 0; y < height; y += 7)
    for (u32 x = 0; x < width; x += 7) {
      const u8* p = &rgb[(size_t(y) * width + x) * 3];
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(first[c])) > 24) return true;
    }
  return false;
}

// The folder the tour keeps each level's picture in (made when missing):
// build/test-output/screens, or the folder DVK_TOUR_SHOTS names.
std::string ScreensFolder() {
  if (const char* shots = std::getenv("DVK_TOUR_SHOTS"); shots && *shots) return shots;
  const std::string folder = BuildFolder() + "/test-output/screens";
  ::mkdir((BuildFolder() + "/test-output").c_str(), 0755);
  ::mkdir(folder.c_str(), 0755);
  return folder;
}

// The menus of the screen that show a picture of theirs as a flat square of
// one colour: a stand-in where a picture was named. A menu counts when it
// is shown, its picture lies wholly on the screen and is 16 pixels or more
// each way; its box (inset by two pixels) in the picture read back (R, G, B
// rows from the top, 640 x 480) is one colour to a shade. Each is named
// "<menu id> <picture> at x, y (w x h)".
std::vector<std::string> StandInSquares(const std::vector<u8>& rgb, u32 width, u32 height) {
  std::vector<std::string> found;
  NodePool* pool = Process_GetPool(0);
  if (!pool || rgb.size() < size_t(width) * height * 3) return found;
  for (Actor* a = pool->FindFirstByClass(CLASS_MENU); a; a = pool->FindNextByClass(CLASS_MENU)) {
    const Menu* m = Menu_Cast(a);
    if (!m || !a->IsActive() || (a->GetFlags() & ACTOR_HIDDEN) ||
        (a->GetTransform().flags & (PIVOT_HIDDEN | PIVOT_SCREEN)) != PIVOT_SCREEN)
      continue;
    const s8 look = m->GetImageState();
    RTexture* texture = look >= 0 ? m->GetLookTexture(look) : nullptr;
    if (!texture || texture->GetWidth() < 16 || texture->GetHeight() < 16) continue;
    const f32* at = a->GetTransform().world.t;
    const int w = texture->GetWidth(), h = texture->GetHeight();
    const int x0 = int(width / 2) + int(at[0]) - w / 2, y0 = int(height / 2) - int(at[1]) - h / 2;
    if (x0 < 0 || y0 < 0 || x0 + w > int(width) || y0 + h > int(height)) continue;
    const u8* first = &rgb[(size_t(y0 + 2) * width + size_t(x0 + 2)) * 3];
    bool flat = true;
    for (int y = y0 + 2; y < y0 + h - 2 && flat; ++y)
      for (int x = x0 + 2; x < x0 + w - 2 && flat; ++x) {
        const u8* p = &rgb[(size_t(y) * width + size_t(x)) * 3];
        for (int c = 0; c < 3; ++c)
          if (std::abs(int(p[c]) - int(first[c])) > 6) flat = false;
      }
    if (!flat) continue;
    const NodeMenu* t = m->GetMenuTemplate();
    found.push_back("menu " + std::to_string(a->GetId()) + " " + (t ? t->MeshName.GetName() : "?") + " at " +
                    std::to_string(int(at[0])) + ", " + std::to_string(int(at[1])) + " (" + std::to_string(w) +
                    " x " + std::to_string(h) + ")");
  }
  return found;
}

// The least size, in pixels of the 640 x 480 screen each way, of a prop a
// player touches in a mini-game: a fingertip's.
constexpr int kTouchPixels = 32;

// Props of the mini-games that are never touched: the swing and the lulling
// toys (the player plays them with a slider), the sparks' hidden dummy and
// the food the pot shows.
const std::set<std::string> kUntouchedProps = {"Swing-ObjectInRoom", "Lull-ObjectInRoom",
                                               "Lull-ObjectInRoom Scotoliamento", "Generic-Effect Dummy",
                                               "VisibilityOnSignal"};

bool IsMiniGameLevel(const std::string& level) {
  for (const char* prefix : {"MiniG_", "Clean_", "MGCwl_", "MGWlk_", "MGBal_"})
    if (level.rfind(prefix, 0) == 0) return true;
  return false;
}

// The props of the current screen a player touches (entities with a
// behaviour, the baby left out; those still hidden too, which a later step
// of the game shows where they stand), each as seen through the level's
// camera: its name, its behaviour and its screen box (the engine's
// projection of its meshes' boxes, centred pixels, y up). Each is
// kTouchPixels or more each way; two of those shown together overlap by no
// more than two pixels (their edges may meet). The problems found, "" for
// none; every prop's size is printed.
std::string SmallOrOverlappingProps(const std::string& level, const Actor* baby) {
  struct Seen {
    std::string what;
    s32 box[4];
  };
  std::vector<Seen> seen;
  std::string problems;
  NodePool* pool = Process_GetPool(0);
  if (!pool) return "no pool";
  for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
    const NodeEvent* t = a->GetTemplate();
    if (a == baby || !a->IsEntity() || !a->IsActive() || !t || t->bhv.IsEmpty()) continue;
    const bool shown = !(a->GetFlags() & ACTOR_HIDDEN);
    const std::string bhv = t->bhv.GetName();
    if (kUntouchedProps.count(bhv)) continue;
    Seen s{std::to_string(a->GetId()) + " \"" + bhv + "\"", {}};
    if (!minigame::ScreenBox(a, s.box)) continue;
    const int w = s.box[2] - s.box[0], h = s.box[3] - s.box[1];
    std::printf("%s: %s %d x %d at %d, %d%s\n", level.c_str(), s.what.c_str(), w, h, (s.box[0] + s.box[2]) / 2,
                (s.box[1] + s.box[3]) / 2, shown ? "" : " (hidden)");
    if (w < kTouchPixels || h < kTouchPixels)
      problems += (problems.empty() ? "" : "; ") + s.what + " is " + std::to_string(w) + " x " + std::to_string(h) +
                  " pixels, under " + std::to_string(kTouchPixels);
    if (!shown) continue;
    for (const Seen& o : seen) {
      const int across = std::min(s.box[2], o.box[2]) - std::max(s.box[0], o.box[0]);
      const int down = std::min(s.box[3], o.box[3]) - std::max(s.box[1], o.box[1]);
      if (across > 2 && down > 2)
        problems += (problems.empty() ? "" : "; ") + s.what + " lies over " + o.what;
    }
    seen.push_back(s);
  }
  return problems;
}

class LevelTourTest : public EmuWindowTest<TourGame, ScriptedAsker> {
 protected:
  // Once the boot screen runs: a new game of a baby named "TOUR" (null, with
  // a failure, when the screen or the game is not there).
  GameState* NewTourGame() {
    if (!WaitForLevel("BootScreen")) {
      ADD_FAILURE() << "the boot screen never came";
      return nullptr;
    }
    GameState* g = GameState::Get();
    if (!g) return nullptr;
    g->NewGame();
    g->Baby().SetName("TOUR");
    return g;
  }
  void SetUp() override {
    EmuWindowTest::SetUp();
    Made().clear();
    previousObserver_ = SetBehaviorObserver(&ObserveBehaviour);
    ClockLead() = 0;
    RTimer::SetClock(&kTourClock);
  }
  void TearDown() override {
    Close();
    RTimer::SetClock(nullptr);
    SetBehaviorObserver(previousObserver_);
    PhotoCam::SetSource(nullptr);
    RSpeech::SetSourceOpener(nullptr);
    state_.PutBack();
  }

  // The game's window over build/Data, started as the launcher starts it.
  EmuLauncher* Open(const std::vector<std::string>& options = {}) {
    OpenOn(BuildFolder(), options, {"-lang", "en"});
    window_->Show(true);
    return window_;
  }

  static std::string LevelName() {
    const LevelData* level = Process_GetLevelData(0);
    return level ? level->GetLevelName().name.c_str() : "";
  }
  void Frame() {
    ClockLead() += 17;
    window_->UpdateFrame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames until the level runs on the upper screen, its change over.
  bool WaitForLevel(const std::string& name, int limit = 300) {
    for (int i = 0; i < limit; ++i) {
      if (LevelName() == name && Process_IsIdle(0)) return true;
      Frame();
    }
    return LevelName() == name;
  }
  // One frame whose finished picture is read back.
  bool FramePicture(std::vector<u8>* rgb, u32* width, u32* height) {
    u32 ticket = 0;
    game_->afterStep = [&] {
      if (!ticket) ticket = BlueRoses::RequestScreenCapture(-1, nullptr);
    };
    Frame();
    game_->afterStep = nullptr;
    return ticket && BlueRoses::TakeScreenCapture(ticket, rgb, width, height);
  }
  // A touch of the upper view at a point of the 640 x 480 screen (centred,
  // y up), held for a frame and let go.
  void Tap(int x, int y) {
    QGLViewBase* view = window_->GetUpperView();
    const wxSize size = view->GetClientSize();
    view->WarpPointer(size.x / 2 + x * size.x / 640, size.y / 2 - y * size.y / 480);
    keys_.keys.Press(KEY_LBUTTON);
    Frames(2);
    keys_.keys.Release(KEY_LBUTTON);
    Frames(2);
  }

 private:
  BehaviorObserver previousObserver_ = nullptr;
};

// How a level is reached: most by Go2Level, as the menus and the game's
// steps go to them; the baby's sets by the room that loads the set of the
// baby's phase; the message boxes by a box opened over the room; the save
// level by the save flow.
enum class Way { GO, BABY_SET, MESSAGE_BOX, SAVE_FLOW };

Way WayOf(const std::string& level) {
  if (level.rfind("BabyPhase_", 0) == 0) return Way::BABY_SET;
  if (level.rfind("MsgBox_", 0) == 0) return Way::MESSAGE_BOX;
  if (level == "Menu_SaveGameProcess") return Way::SAVE_FLOW;
  return Way::GO;
}

// The photo screens are shown as a player meets them, on a book of two
// babies: the tour's baby's two photos and ANNA's one. A photo or its delete
// view shows the tour's baby's second photo (its name, Previous and Next
// beside Back, Next greyed at the last); the book's lists show the babies
// from the first.
void ShowTourBook(GameState& g, const std::string& level) {
  const bool photo = level.rfind("Photo_", 0) == 0 || level.rfind("DelPhoto_", 0) == 0;
  if (!photo && level.rfind("Menu_PhotoSelect", 0) != 0) return;
  PhotoBook& book = g.Photos();
  if (book.GetPhotoCount() == 0) {
    for (const char* baby : {"TOUR", "TOUR", "ANNA"}) {
      book.CurrentBaby().name = baby;
      book.WorkPhoto() = Photo();
      book.WorkPhoto().comment = "TOUR";
      book.WorkPhoto().month = 3;
      book.AddWorkPhoto();
    }
  }
  book.CurrentBaby().name = "TOUR";
  if (!photo) {
    book.SetMode(true);
    return;
  }
  book.OpenCurrentBabyGroup();
  book.SetFirstIndex(1);
  book.SelectPhoto(0, false, false);
  g.SetPhotoView(1);
}

// Levels whose screens are being drawn anew, where stand-in squares are
// known to remain, and why; the tour says so when one shows none (its line
// can go).
const std::map<std::string, const char*> kKnownStandIns = {
};

// Levels whose picture is known to show nothing yet, and why; the tour
// says so when one of them shows a picture again (its line can go).
const std::map<std::string, const char*> kKnownPlain = {
    {"Test", "the level makers' check of a table: it draws nothing"},
};

const char* TemplateName(const Actor* a) {
  const NodeEvent* t = a ? a->GetTemplate() : nullptr;
  return t && t->HasName() ? t->name.name.c_str() : "";
}

// The name of the state the actor's behaviour starts in ("" without one).
std::string FirstStateOf(const Actor* a) {
  const CBehavior* b = a ? a->GetBehavior() : nullptr;
  return b && b->GetStateCount() && b->GetStateName(0) ? b->GetStateName(0) : "";
}

// The sound actors of the current screen made from the word's template.
std::vector<Sound*> WordSpeakers() {
  std::vector<Sound*> found;
  if (NodePool* pool = Process_GetPool(0))
    for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a))
      if (a->GetClassId() == CLASS_SOUND && std::string(TemplateName(a)) == "baby_speak")
        found.push_back(static_cast<Sound*>(a));
  return found;
}

// A word of the phase's list (-1 without one).
s32 AWordOfPhase(s32 phase) {
  for (s32 w = 0; w < BabyWords::GetWordTableCount(); ++w)
    if (BabyWords::FindWord(w, phase)) return w;
  return -1;
}

}  // namespace

// Every level of the content: those the archive was packed from and those
// the game names, entered as the game enters them, runs 120 frames with no
// error line and shows a picture; the failures are listed together. On the
// way every behaviour the content must use (the lint's list: the registered
// ones but those allowed unused) is made at least once.
TEST_F(LevelTourTest, EveryLevelRunsWithoutAnErrorAndShowsAPicture) {
  Open();
  ASSERT_FALSE(window_->IsLaunchRefused()) << window_->GetRefusal();
  ASSERT_TRUE(WaitForLevel("BootScreen"));
  GameState* g = GameState::Get();
  ASSERT_EQ(g, game_);
  g->NewGame();
  g->Baby().SetName("TOUR");

  std::vector<std::string> levels = PackedLevels();
  ASSERT_GT(levels.size(), 40u) << BuildFolder() << "/content-root/levels";
  for (s32 i = 0; const char* name = GameState::GetDefaultCameraLevel(i); ++i)
    if (std::find(levels.begin(), levels.end(), name) == levels.end()) levels.push_back(name);

  std::vector<std::string> failures;
  int pictured = 0;
  for (const std::string& level : levels) {
    std::string problem;
    LogRecorder log;
    if (!RFile::Exists(("/levels/" + level + ".bin").c_str())) {
      failures.push_back(level + ": no level file in the data root");
      continue;
    }
    const Way way = WayOf(level);
    if (way == Way::BABY_SET) {
      g->Baby().SetPhase(level.back() - '0');
      Go2Level("Room_Romper", 0, 0, 0.0f);
      if (!WaitForLevel("Room_Romper"))
        problem = "the room of its baby does not run";
      else if (std::string(TemplateName(g->GetBabyActor())) != "baby_" + level.substr(level.size() - 1))
        problem = std::string("the room shows the baby \"") + TemplateName(g->GetBabyActor()) + "\"";
    } else if (way == Way::MESSAGE_BOX) {
      Go2Level("Room_Romper", 0, 0, 0.0f);
      if (!WaitForLevel("Room_Romper")) problem = "the room under its box does not run";
      if (!MsgBoxMgr::FindGUI(Hash(level.c_str()))) MsgBoxMgr::LoadGUI(Hash(level.c_str()));
      if (!MsgBoxMgr::Add(Hash("WII_LOADING"), Hash(level.c_str()), 0)) problem = "no box opens";
      Frames(2);
      if (problem.empty() && !MsgBoxMgr::IsOpen()) problem = "the box is not open";
    } else if (way == Way::SAVE_FLOW) {
      g->StartSaveProcess(GameState::SAVE_OP_SAVE, "Room_Romper");
      if (!WaitForLevel(level)) problem = "the save flow does not run it";
    } else {
      g->Baby().SetPhase(1);
      ShowTourBook(*g, level);
      Go2Level(level.c_str(), 0, 0, 0.0f);
      if (!WaitForLevel(level)) problem = "not entered (the screen runs \"" + LevelName() + "\")";
    }
    if (problem.empty()) {
      Frames(kLevelFrames - 1);
      std::vector<u8> rgb;
      u32 width = 0, height = 0;
      if (!FramePicture(&rgb, &width, &height))
        problem = "no picture read back";
      else if (ShowsSomething(rgb, width, height))
        ++pictured;
      else if (!kKnownPlain.count(level))
        problem = "the picture is blank";
      if (kKnownPlain.count(level) && ShowsSomething(rgb, width, height))
        std::printf("%s shows a picture now: its line of the known plain levels can go\n", level.c_str());
      // Each level's picture read back, one PNG a level, to look at.
      if (!rgb.empty()) {
        wxImage picture(int(width), int(height), rgb.data(), true);
        picture.SaveFile(ScreensFolder() + "/" + level + ".png", wxBITMAP_TYPE_PNG);
      }
      // No stand-in square where a picture was named.
      std::string squares;
      for (const std::string& square : StandInSquares(rgb, width, height)) squares += (squares.empty() ? "" : "; ") + square;
      if (!squares.empty() && !kKnownStandIns.count(level))
        problem = "stand-in squares of one colour where pictures were named: " + squares;
      if (squares.empty() && kKnownStandIns.count(level))
        std::printf("%s shows no stand-in square now: its line of the known stand-ins can go\n", level.c_str());
      // In a mini-game, every prop the player touches large enough for a
      // finger and clear of the others.
      if (IsMiniGameLevel(level)) {
        const std::string props = SmallOrOverlappingProps(level, g->GetBabyActor());
        if (!props.empty()) problem += (problem.empty() ? "" : "; ") + props;
      }
    }
    // Every menu that names a font prints with it (a menu takes its font
    // from the shared list, loaded before the level).
    if (NodePool* pool = Process_GetPool(0))
      for (Actor* a = pool->FindFirstByClass(CLASS_MENU); a; a = pool->FindNextByClass(CLASS_MENU)) {
        const NodeMenu* t = dynamic_cast<const NodeMenu*>(a->GetTemplate());
        const Menu* m = Menu_Cast(a);
        if (t && m && !t->FontID.IsEmpty() && !m->GetFont()) {
          problem += (problem.empty() ? "" : "; ") + std::string("a menu prints without its font \"") +
                     t->FontID.GetName() + "\"";
          break;
        }
      }
    if (way == Way::MESSAGE_BOX) MsgBoxMgr::CloseAll();
    // The save flow goes on to the level it was given once the save is
    // written (its thread's time): the next level waits for that.
    if (way == Way::SAVE_FLOW && problem.empty() && !WaitForLevel("Room_Romper", 2000))
      problem = "the save flow does not go on to the room";
    for (const LogRecord& r : log.records())
      if (r.severity == 'E') {
        problem += (problem.empty() ? "" : "; ") + std::string("logs \"") + r.text + "\"";
        break;
      }
    if (!problem.empty()) failures.push_back(level + ": " + problem);
  }
  // From phase 2 on the baby says words: one said in the romper room plays
  // its speaking animation, whose sound track makes the word's sound actor.
  {
    LogRecorder log;
    g->Baby().SetPhase(2);
    Go2Level("Room_Romper", 0, 0, 0.0f);
    std::string problem;
    if (!WaitForLevel("Room_Romper")) problem = "the room does not run";
    const s32 word = AWordOfPhase(2);
    if (problem.empty() && g->Baby().Behaviour().SayWord(2, word, true) < 0) problem = "no word of phase 2 is said";
    if (problem.empty()) {
      PlayBabyAnim(g->GetBabyActor(), 17, 0.4f);
      Frames(60);
      if (WordSpeakers().empty()) problem = "the word's speaking animation makes no sound actor";
    }
    for (const LogRecord& r : log.records())
      if (r.severity == 'E') {
        problem += (problem.empty() ? "" : "; ") + std::string("logs \"") + r.text + "\"";
        break;
      }
    if (!problem.empty()) failures.push_back("a word said in Room_Romper: " + problem);
  }
  std::string told;
  for (const std::string& f : failures) told += "\n  " + f;
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << levels.size() << " levels fail (" << pictured
                                << " show a picture):" << told;

  // The behaviours the content must use, made on the tour; those still
  // pending in the lint's list are named, not failed.
  const std::string lint = std::string(DVK_SOURCE_DIR) + "/tools/datalint/";
  const std::set<std::string> allowed = ListNames(lint + "allowed-unused.txt");
  const std::set<std::string> pending = ListNames(lint + "pending.txt", "unused");
  std::vector<std::string> missing, pendingMissing;
  for (u32 c = 0; c < AI_LIST_COUNT; ++c)
    for (const AiListNode* n = GetAiLists()[c].head; n; n = n->next) {
      const std::string name = n->name.GetName();
      if (allowed.count(name) || Made().count({c, n->name.GetHash()})) continue;
      (pending.count(name) ? pendingMissing : missing).push_back(name + " (class " + std::to_string(c) + ")");
    }
  std::string never;
  for (const std::string& m : missing) never += "\n  " + m;
  EXPECT_TRUE(missing.empty()) << missing.size() << " behaviours no level made:" << never;
  if (!pendingMissing.empty()) {
    std::string list;
    for (const std::string& m : pendingMissing) list += "\n  " + m;
    std::printf("Behaviours still pending that no level made (%zu):%s\n", pendingMissing.size(), list.c_str());
  }
}

// The baby's own behaviours on the screens of the content that give them,
// the baby keeping its phase's template (the game finds it by that name):
// on the naming screen it is tickled (a double tap on it plays its double
// tap reaction, id 4, as the screen's process asks, and it goes back to its
// idle); a mini-game's baby keeps its face alive until the mini-game takes
// it over; from phase 2 a word said plays its speaking animation, whose
// sound track makes a sound actor that plays that word.
TEST_F(LevelTourTest, TheBabyIsTickledKeepsItsFaceInAMiniGameAndSaysItsWords) {
  Open();
  LogRecorder log;
  GameState* g = NewTourGame();
  ASSERT_NE(g, nullptr);
  g->Baby().SetPhase(1);
  // Loved and happy: every tickle takes.
  for (s32 i = 0; i < BabyStats::kCount; ++i) g->Baby().Stats().Change(i, 10 - g->Baby().Stats().Get(i), 0);

  // The naming screen.
  Go2Level("Room_Name", 0, 0, 0.0f);
  ASSERT_TRUE(WaitForLevel("Room_Name"));
  Frames(5);
  Actor* baby = g->GetBabyActor();
  ASSERT_NE(baby, nullptr);
  EXPECT_EQ(std::string(TemplateName(baby)), "baby_1");
  ASSERT_EQ(FirstStateOf(baby), "AI_BABY_TICKLING_INIT");
  EXPECT_EQ(baby->GetBehavior()->GetCurrent(), 1);  // the screen's process runs: idle
  const AI_Process* process = AI_Process::OfScreen(0);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(const_cast<AI_Process*>(process)->GetBabyAnim()->anim, 4);
  // The baby's torso on the screen, through the last frame's camera.
  const f32* t = baby->GetTransform().world.t;
  const f32 torso[3] = {t[0] - 12.0f, t[1], t[2]};
  s32 at[2];
  ASSERT_TRUE(BlueRoses::WorldToScreen(at, torso));
  const int x = at[0], y = at[1];
  QGLViewBase* view = window_->GetUpperView();
  const wxSize size = view->GetClientSize();
  view->WarpPointer(size.x / 2 + x * size.x / 640, size.y / 2 - y * size.y / 480);
  bool tickled = false;
  for (int attempt = 0; attempt < 5 && !tickled; ++attempt) {
    for (int tap = 0; tap < 2 && !tickled; ++tap) {
      keys_.keys.Press(KEY_LBUTTON);
      Frame();
      tickled = g->GetRoomMode() == ROOM_MODE_INTERACTION;
      keys_.keys.Release(KEY_LBUTTON);
      Frame();
      tickled = tickled || g->GetRoomMode() == ROOM_MODE_INTERACTION;
    }
    Frames(20);
  }
  ASSERT_TRUE(tickled) << "a double tap on the baby at " << x << " " << y << " does not tickle it";
  const REventTable* reaction = baby->GetTimeline();
  ASSERT_NE(reaction, nullptr);
  char reactionName[16];
  std::snprintf(reactionName, sizeof reactionName, "b1_anim%02d", static_cast<int>(MapBabyAnimOfPhase(1, false, 4)));
  EXPECT_EQ(std::string(reaction->name.GetName()), reactionName);
  // The reaction over, the baby is free again.
  for (int i = 0; i < 600 && g->GetRoomMode() != ROOM_MODE_FREE; ++i) Frame();
  EXPECT_EQ(g->GetRoomMode(), ROOM_MODE_FREE);

  // A mini-game: its baby is the phase's, made with the face behaviour, and
  // the mini-game takes it over.
  for (const char* level : {"MiniG_Lull", "MiniG_Bottle"}) {
    SCOPED_TRACE(level);
    Made().clear();
    Go2Level(level, 0, 0, 0.0f);
    ASSERT_TRUE(WaitForLevel(level));
    Frames(10);
    EXPECT_EQ(std::string(TemplateName(g->GetBabyActor())), "baby_1");
    EXPECT_TRUE(Made().count({CLASS_ENTITY, Hash("AI_Baby_Morphing").GetHash()}));
    EXPECT_EQ(FirstStateOf(g->GetBabyActor()), "AI_BABY_EXTERNANIM_INIT");
  }

  // A word said in the romper room from phase 2 on, by the map's animation
  // and in the kitchen by the seated one.
  for (const char* room : {"Room_Romper", "Room_Kitchen"}) {
    SCOPED_TRACE(room);
    g->Baby().SetPhase(2);
    Go2Level(room, 0, 0, 0.0f);
    ASSERT_TRUE(WaitForLevel(room));
    Frames(3);
    EXPECT_TRUE(WordSpeakers().empty());  // no word yet
    const s32 word = AWordOfPhase(2);
    ASSERT_GE(word, 0);
    ASSERT_GE(g->Baby().Behaviour().SayWord(2, word, true), 0);
    const Hash said = BabyWords::GetSound();
    ASSERT_FALSE(said.IsEmpty());
    PlayBabyAnim(g->GetBabyActor(), 17, 0.4f);
    Sound* speaker = nullptr;
    for (int i = 0; i < 120 && !speaker; ++i) {
      Frame();
      for (Sound* s : WordSpeakers())
        if (s->GetSfx()) speaker = s;
    }
    ASSERT_NE(speaker, nullptr) << "no sound actor plays the word";
    EXPECT_TRUE(speaker->HasAdoptedSfx());
    EXPECT_EQ(std::string(speaker->GetSfx()->name.GetName()), said.GetName());
    EXPECT_FALSE(speaker->GetBehavior()->IsRunning());  // it gave the word and stopped
    // A babble after the word was cleared makes its own sound actor, which
    // plays nothing.
    BabyWords::ClearSound();
    Frames(60);
    PlayBabyAnim(g->GetBabyActor(), 13, 0.4f);
    Frames(60);
    const std::vector<Sound*> speakers = WordSpeakers();
    EXPECT_EQ(speakers.size(), 2u);
    for (Sound* s : speakers)
      if (s != speaker) {
        EXPECT_EQ(s->GetSfx(), nullptr);
      }
  }
  for (const LogRecord& r : log.records()) EXPECT_NE(r.severity, 'E') << r.text;
}

// The status screen shows the baby of the phase beside its needs, driven by
// nothing but its face: through the frames it blinks, its body keeps its
// growth, and its expression follows how loved and happy it is.
TEST_F(LevelTourTest, TheStatusScreensBabyKeepsItsFaceAlive) {
  Open();
  LogRecorder log;
  GameState* g = NewTourGame();
  ASSERT_NE(g, nullptr);
  g->Baby().SetPhase(1);
  auto setFeeling = [&](s32 value) {
    for (s32 i : {BabyStats::kLove, BabyStats::kHappiness})
      g->Baby().Stats().Change(i, value - g->Baby().Stats().Get(i), 0);
  };
  setFeeling(10);
  Made().clear();
  Go2Level("Menu_GameStatus", 0, 0, 0.0f);
  ASSERT_TRUE(WaitForLevel("Menu_GameStatus"));
  Frames(3);
  Actor* baby = g->GetBabyActor();
  ASSERT_NE(baby, nullptr);
  EXPECT_EQ(std::string(TemplateName(baby)), "baby_1");
  EXPECT_TRUE(Made().count({CLASS_ENTITY, Hash("AI_Baby_Morphing").GetHash()}));
  ASSERT_EQ(FirstStateOf(baby), "AI_BABY_MORPHING");
  EXPECT_TRUE(baby->GetBehavior()->IsRunning());
  // Inside the screen, right of the middle (beside the needs' bars).
  s32 at[2];
  const f32* wt = baby->GetTransform().world.t;
  ASSERT_TRUE(BlueRoses::WorldToScreen(at, wt)) << at[0] << " " << at[1] << " " << wt[0] << " " << wt[1] << " " << wt[2];
  EXPECT_GT(at[0], 0);
  EXPECT_LT(at[0], 320);
  EXPECT_GT(at[1], -240);
  EXPECT_LT(at[1], 240);

  RMesh* mesh = baby->GetPartCount() > 0 ? static_cast<RMesh*>(baby->GetPart(0)) : nullptr;
  ASSERT_NE(mesh, nullptr);
  ASSERT_GT(mesh->GetTargetCount(), 12);
  auto weight = [&](s32 n) { return mesh->GetTarget(n)->weight; };
  // Loved and happy: the smile at its fullest, no sadness.
  EXPECT_FLOAT_EQ(weight(9), 0.7f);
  EXPECT_FLOAT_EQ(weight(8), 0.0f);
  // The blinks come and go (one series every 3 to 6 seconds).
  std::set<f32> blinks;
  f32 widest = 0.0f;
  for (int i = 0; i < 1200 && (blinks.size() < 4 || widest < 1.0f); ++i) {
    Frame();
    blinks.insert(weight(6));
    widest = std::max(widest, weight(6));
  }
  EXPECT_GE(blinks.size(), 4u);
  EXPECT_FLOAT_EQ(widest, 1.0f);
  EXPECT_EQ(baby->GetBehavior()->GetCurrent(), 0);
  // Unloved and unhappy: the face turns sad on the next frames.
  setFeeling(0);
  Frames(2);
  EXPECT_FLOAT_EQ(weight(8), 0.7f);
  EXPECT_FLOAT_EQ(weight(9), 0.0f);
  EXPECT_EQ(g->GetBabyActor(), baby);
  for (const LogRecord& r : log.records()) EXPECT_NE(r.severity, 'E') << r.text;
}

// The photo screen takes its picture from the camera (a still in place of
// the device): the shutter writes the photo beside the saves and goes on to
// its comment. The room's microphone (a recording in place of the device)
// hears the word it is taught, and the baby of nine months tries it: its
// speaking animation's sound actor says it.
TEST_F(LevelTourTest, TheCameraFeedsThePhotoScreenAndTheMicrophoneHearsTheWordTaught) {
  PhotoCam::SetSource((std::string(DVK_TEST_DATA_DIR) + "/camera/astronaut.bmp").c_str());
  const std::string word = std::string(DVK_TEST_DATA_DIR) + "/speech/mama.wav";
  RSpeech::SetSourceOpener([word](const char*, u32 rate) -> std::unique_ptr<AudioSource> {
    SampleSource::Options options;
    return SampleSource::OpenWav(word.c_str(), options, rate);
  });
  RSpeech::Shutdown();  // the game starts it again on the recording
  Open();
  LogRecorder log;  // (the window's start-up puts the log's outputs in place)
  GameState* g = NewTourGame();
  ASSERT_NE(g, nullptr);

  // The camera's picture comes up on the photo screen in place of the grey
  // (0x30) of no picture, in the frame around the middle; the shutter
  // writes it and the comment follows.
  Go2Level("Menu_Camera", 0, 0, 0.0f);
  ASSERT_TRUE(WaitForLevel("Menu_Camera"));
  bool pictured = false;
  for (int i = 0; i < 200 && !pictured; ++i) {
    std::vector<u8> rgb;
    u32 width = 0, height = 0;
    ASSERT_TRUE(FramePicture(&rgb, &width, &height));
    ASSERT_EQ(width, 640u);
    // Pixels of the frame unlike both the grey and the screen's ground (a
    // corner's colour).
    const u8* ground = &rgb[(size_t(470) * width + 5) * 3];
    auto unlike = [](const u8* p, int r, int g, int b) {
      return std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) > 40;
    };
    int inFrame = 0, pictureLike = 0;
    for (u32 y = 140; y < 320; y += 6)
      for (u32 x = 190; x < 450; x += 6, ++inFrame) {
        const u8* p = &rgb[(size_t(y) * width + x) * 3];
        if (unlike(p, 0x30, 0x30, 0x30) && unlike(p, ground[0], ground[1], ground[2])) ++pictureLike;
      }
    pictured = pictureLike * 10 > inFrame * 8;
    wxMilliSleep(5);
  }
  EXPECT_TRUE(pictured) << "the still never showed on the photo screen";
  FastString<260> photo;
  ASSERT_TRUE(GetBabyPhotoPath(photo));
  Tap(0, -190);  // the shutter
  bool commented = false;
  for (int i = 0; i < 200 && !commented; ++i) {
    Frame();
    commented = LevelName().rfind("PhtCom_", 0) == 0 && Process_IsIdle(0);
  }
  EXPECT_TRUE(commented) << "after the shutter the screen runs \"" << LevelName() << "\"";
  Frames(3);
  const std::string hostPath = std::string(photo.c_str()).substr(std::string(photo.c_str()).find(':') + 1);
  EXPECT_EQ(::access(hostPath.c_str(), R_OK), 0) << photo.c_str();

  // The word taught in the room: the microphone listens in the near view.
  // The baby of nine months hears it and tries it: its speaking animation's
  // sound actor says the word as the baby said it.
  ASSERT_TRUE(RSpeech::IsMicReady());
  g->Baby().SetPhase(2);
  Go2Level("Room_Romper", 0, 0, 0.0f);
  ASSERT_TRUE(WaitForLevel("Room_Romper"));
  Frames(5);
  Tap(-120, -210);  // the near view
  for (int i = 0; i < 10 && g->GetNearView() != 1; ++i) Frame();
  ASSERT_EQ(g->GetNearView(), 1);
  Tap(-270, -200);  // the microphone
  bool heard = false;
  for (int i = 0; i < 3000 && !heard; ++i) {
    Frame();
    heard = std::string(RSpeech::GetMatchText() ? RSpeech::GetMatchText() : "") == "mama";
    wxMilliSleep(5);
  }
  EXPECT_TRUE(heard) << "the microphone heard \"" << (RSpeech::GetMatchText() ? RSpeech::GetMatchText() : "") << "\"";
  Sound* said = nullptr;
  for (int i = 0; i < 600 && !said; ++i) {
    Frame();
    for (Sound* s : WordSpeakers())
      if (s->GetSfx() && !BabyWords::GetSound().IsEmpty() &&
          std::string(s->GetSfx()->name.GetName()) == BabyWords::GetSound().GetName())
        said = s;
  }
  EXPECT_NE(said, nullptr) << "the baby said no word (word sound \"" << BabyWords::GetSound().GetName() << "\")";
  // A first try at the word heard: the sound of its row while learning.
  const BabyWords::WordLearn* taught = BabyWords::FindWord(RSpeech::GetMatchIndex(), 2);
  ASSERT_NE(taught, nullptr);
  EXPECT_EQ(g->Baby().Behaviour().GetWordCounter(taught->word), 1);
  EXPECT_EQ(std::string(taught->sound[0].GetName()), BabyWords::GetSound().GetName());
  for (const LogRecord& r : log.records()) EXPECT_NE(r.severity, 'E') << r.text;
}

// A room's cleaning as the game shows it, the room at its dirtiest (all
// nine spots): through the level's own camera every dirt spot is seen
// (unlike the screen beside it) and its whole screen box lies on its tool's
// band; a spot scrubbed with the pointer (pressed on it, rubbed to and fro)
// goes.
TEST_F(LevelTourTest, TheCleanRoomShowsEachDirtSpotInItsToolsBandAndAScrubTakesItAway) {
  Open();
  LogRecorder log;
  GameState* g = NewTourGame();
  ASSERT_NE(g, nullptr);
  g->SetRoomDirt(g->GetRoom(), 1.0f);
  Go2Level("Clean_romper", 0, 0, 0.0f);
  ASSERT_TRUE(WaitForLevel("Clean_romper"));
  Frames(10);
  std::vector<u8> rgb;
  u32 width = 0, height = 0;
  ASSERT_TRUE(FramePicture(&rgb, &width, &height));
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  auto pixel = [&](s32 x, s32 y) { return &rgb[(size_t(240 - y) * width + size_t(320 + x)) * 3]; };

  // The spots: the active props under a tool's band (a menu under its label).
  NodePool* pool = Process_GetPool(0);
  ASSERT_NE(pool, nullptr);
  std::vector<Actor*> spots;
  for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
    const Menu* band = Menu_Cast(a->GetParent());
    if (a->GetClassId() == CLASS_ENTITY && a->IsActive() && band && Menu_Cast(band->GetParent())) spots.push_back(a);
  }
  ASSERT_EQ(spots.size(), 9u);
  for (Actor* spot : spots) {
    const Menu* band = Menu_Cast(spot->GetParent());
    s32 box[4];
    ASSERT_TRUE(minigame::ScreenBox(spot, box)) << spot->GetId();
    SCOPED_TRACE("spot " + std::to_string(spot->GetId()) + " at " + std::to_string(box[0]) + " " +
                 std::to_string(box[1]) + " .. " + std::to_string(box[2]) + " " + std::to_string(box[3]));
    const s32 corners[4][2] = {{box[0], box[1]}, {box[2], box[1]}, {box[0], box[3]}, {box[2], box[3]}};
    for (const auto& corner : corners) {
      f32 nearest = 3.4e38f;
      EXPECT_NE(0, band->HitTest(corner, &nearest)) << corner[0] << " " << corner[1];
    }
    // Its middle unlike the screen beside it (the band over it lets it be
    // seen).
    const u8* middle = pixel((box[0] + box[2]) / 2, (box[1] + box[3]) / 2);
    const u8* beside = pixel(box[0] - 6, (box[1] + box[3]) / 2);
    EXPECT_GT(std::abs(middle[0] - beside[0]) + std::abs(middle[1] - beside[1]) + std::abs(middle[2] - beside[2]), 40)
        << "the spot is not seen";
  }

  // One spot of each tool scrubbed with the pointer.
  QGLViewBase* view = window_->GetUpperView();
  const wxSize size = view->GetClientSize();
  auto warp = [&](s32 x, s32 y) { view->WarpPointer(size.x / 2 + x * size.x / 640, size.y / 2 - y * size.y / 480); };
  std::set<const Actor*> tools;
  for (Actor* spot : spots) {
    if (!tools.insert(spot->GetParent()).second) continue;
    s32 box[4];
    ASSERT_TRUE(minigame::ScreenBox(spot, box));
    const s32 x = (box[0] + box[2]) / 2, y = (box[1] + box[3]) / 2;
    warp(x, y);
    keys_.keys.Press(KEY_LBUTTON);
    Frames(2);
    for (int i = 0; i < 300 && spot->IsActive(); ++i) {
      warp(x + ((i & 1) ? 8 : -8), y);
      Frame();
    }
    keys_.keys.Release(KEY_LBUTTON);
    Frames(2);
    EXPECT_FALSE(spot->IsActive()) << "spot " << spot->GetId();
  }
  EXPECT_EQ(tools.size(), 3u);
  for (const LogRecord& r : log.records()) EXPECT_NE(r.severity, 'E') << r.text;
}

// With "-tools": the text editor opens on the game's texts and closes
// untouched; a bug note names the screen; a 30-frame movie is a file the
// media probe reads as 30 Motion JPEG frames of the screen's size.
TEST_F(LevelTourTest, WithTheToolsTheTextEditorABugNoteAndAMovie) {
  // As the launcher gives them: the player's words to the host and to the
  // game's start-up scan, which passes the host's "-tools" by silently.
  LogRecorder startUp;
  OpenOn(BuildFolder(), {"-tools"}, {"-tools", "-lang", "en"});
  window_->Show(true);
  ASSERT_TRUE(WaitForLevel("BootScreen"));
  EXPECT_FALSE(startUp.Contains("-tools", 'W'));
  Frames(5);
  auto command = [this](int id, int value) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetInt(value);
    event.SetEventObject(window_);
    window_->ProcessWindowEvent(event);
  };
  command(EMU_ID_OPEN_TEXT_EDITOR, 0);
  TextBrowser* editor = window_->GetTextEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetTitle(), "Multilanguage Text Editor");
  EXPECT_TRUE(editor->IsShown());
  EXPECT_FALSE(editor->IsModified());
  editor->Close();
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
  EXPECT_EQ(window_->GetTextEditor(), nullptr);
  Frames(2);

  asker_.text = "the tour was here";
  keys_.keys.Press(EMU_KEY_F2);
  Frames(2);
  keys_.keys.Release(EMU_KEY_F2);
  Frame();
  EXPECT_EQ(asker_.textQuestions, 1);
  const std::string notes = tmp_.ReadText("save/BugNotes.txt");
  EXPECT_NE(notes.find("BootScreen"), std::string::npos) << notes;
  EXPECT_NE(notes.find("the tour was here"), std::string::npos) << notes;

  asker_.file = tmp_.At("tour.avi");
  command(EMU_ID_SAVE_MOVIE, 1);
  ASSERT_TRUE(window_->IsRecording());
  Frames(30);
  command(EMU_ID_SAVE_MOVIE, 0);
  EXPECT_FALSE(window_->IsRecording());
  if (::access("/usr/bin/ffprobe", X_OK) != 0) GTEST_SKIP() << "no ffprobe to read the movie with";
  Spawned probe;
  ASSERT_TRUE(probe.Start({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                           "-show_entries", "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0",
                           tmp_.At("tour.avi")},
                          tmp_.path, {}, tmp_.At("probe.txt"), tmp_.At("probe-err.txt")));
  ASSERT_EQ(probe.Wait(30000), 0) << tmp_.ReadText("probe-err.txt");
  const std::string fields = tmp_.ReadText("probe.txt");
  EXPECT_EQ(fields.substr(0, fields.find_last_not_of("\r\n") + 1), "mjpeg,640,480,30") << fields;
  EXPECT_EQ(tmp_.ReadText("probe-err.txt"), "");
}
