// The game's screens in windows larger than the 640 x 480 screen and of
// other shapes, drawn by a fitted view frame as the host's window draws
// them: the screen is the largest 4:3 rectangle centred in the window, the
// menus grow with it, the bands beside it are black, and the mouse is
// mapped through the same rectangle, so that a click at a button's place
// on the window reaches that button.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/Touch.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ProcessManager.h"
#include "game/model/GameMenus.h"
#include "game/model/GameState.h"
#include "game/model/PhotoBook.h"
#include "game/model/Shops.h"
#include "host/ViewFrame.h"
#include "tests/game/MenuRig.h"

namespace {

struct WindowShape {
  int width, height;
};

void PrintTo(const WindowShape& s, std::ostream* out) { *out << s.width << " x " << s.height; }

void BeforeFrame(QGLViewBase*, void* user) {
  ViewFrame* view = static_cast<ViewFrame*>(user);
  if (LevelData* level = Process_GetLevelData(0)) {
    BlueRoses::SetClearColor(level->GetSettings().FogColor, 0.0f);
    view->SetClearColor(level->GetSettings().FogColor);
  }
}

class ScaledScreen : public menurig::MenuRig, public ::testing::WithParamInterface<WindowShape> {
 protected:
  ScaledScreen() : window(GetParam().width, GetParam().height) {}

  void SetUp() override {
    W = GetParam().width;
    H = GetParam().height;
    scale = std::min(W / 640.0, H / 480.0);
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.MakeCurrent());
    view.reset(new ViewFrame(0));
    view->SetClientSize(static_cast<u16>(W), static_cast<u16>(H));
    view->SetLogicalSize(640, 480);
    view->SetFitted(true);
    MenuRig::SetUp();
  }
  void TearDown() override {
    MenuRig::TearDown();
    view.reset();
  }

  void Frame() override {
    ++rec_.frame;
    Input::UpdateAll();
    Process_UpdateFaders(RTimer::frameTime);
    view->SetHooks(&BeforeFrame, &ScaledScreen::GameFrame, this);
    view->SetLevel(Process_GetLevelData(0), Process_GetPool(0));
    ASSERT_TRUE(window.MakeCurrent());
    view->Frame();
  }
  static void GameFrame(QGLViewBase*, void* user) {
    ScaledScreen* self = static_cast<ScaledScreen*>(user);
    self->Step();
    if (ProcessSlot* slot = Process_GetSlot(0)) slot->Draw();
  }
  // As the host: the cursor's window point mapped onto the drawn screen.
  void FeedPointer() override {
    const s32 client[2] = {pointer_[0], pointer_[1]};
    s32 point[2];
    view->ClientToScreen(client, point);
    RTouch::UpdateFromMouse(point, down_);
  }

  // The window pixel (from the top-left corner) where the layout's centred
  // point (x, y; y up) lands: the window's middle plus the scaled offset.
  int WindowX(double x) const { return static_cast<int>(std::floor(W / 2.0 + x * scale)); }
  int WindowY(double y) const { return static_cast<int>(std::floor(H / 2.0 - y * scale)); }
  void Point(s32 x, s32 y, bool down) {
    pointer_[0] = WindowX(x + 0.5);
    pointer_[1] = WindowY(y + 0.5);
    down_ = down;
  }
  void Click(s32 x, s32 y) {
    Point(x, y, true);
    Frame();
    Point(x, y, false);
    Frame();
  }
  bool RunUntilLevel(const char* level, s32 limit = 900) {
    for (s32 i = 0; i < limit; ++i) {
      if (LevelName() == level && Process_IsIdle(0)) return true;
      Frame();
    }
    return LevelName() == level;
  }
  // The colour at a window pixel (from the top-left corner) of a read-back.
  const unsigned char* At(const std::vector<unsigned char>& rgba, int x, int y) const {
    return &rgba[(static_cast<size_t>(H - 1 - y) * W + static_cast<size_t>(x)) * 4];
  }
  static bool Near(const unsigned char* p, const unsigned char* q, int tolerance) {
    return std::abs(p[0] - q[0]) <= tolerance && std::abs(p[1] - q[1]) <= tolerance &&
           std::abs(p[2] - q[2]) <= tolerance;
  }

  GlWindow window;
  std::unique_ptr<ViewFrame> view;
  int W = 0, H = 0;
  double scale = 1.0;
  // The mouse: its window point (from the top-left corner) and its button.
  s32 pointer_[2] = {0, 0};
  bool down_ = false;
};

// The room's menu: a click at the shop button's place opens the shop; a
// click at a slot shows its object's model in the preview box (-300..-200,
// -200..-100 of the layout), cut by the box wherever the box lands. The
// bands beside the screen stay black; the screen's corners show the level.
TEST_P(ScaledScreen, AClickReachesTheButtonAndThePreviewStaysInItsBox) {
  Enter("Menu_Romper");
  Frames(3);
  Click(-195, -60);
  ASSERT_TRUE(RunUntilLevel("Menu_Shop"));
  Click(-240, 70);
  Frames(4);
  ASSERT_NE(nullptr, GameShop().GetSelectedModel());
  const std::vector<unsigned char> rgba = GlWindow::ReadBack(W, H);

  // The screen: 4:3, centred; black bands beside it.
  const int sw = static_cast<int>(640 * scale), sh = static_cast<int>(480 * scale);
  const int left = (W - sw) / 2, top = (H - sh) / 2;
  const unsigned char black[3] = {0, 0, 0};
  const unsigned char* clear = At(rgba, left + sw - 20, top + sh - 10);  // the screen's empty lower right
  EXPECT_FALSE(Near(clear, black, 8)) << "the level's clear colour";
  for (int y : {2, H / 2, H - 3}) {
    if (left > 0) {
      EXPECT_TRUE(Near(At(rgba, left / 2, y), black, 0)) << "left band, row " << y;
      EXPECT_TRUE(Near(At(rgba, W - 1 - left / 2, y), black, 0)) << "right band, row " << y;
    }
  }
  if (top > 0) {
    EXPECT_TRUE(Near(At(rgba, W / 2, top / 2), black, 0)) << "top band";
  }

  // The preview: drawn inside the scaled box, nothing around it.
  const int x0 = WindowX(-300), x1 = WindowX(-200), y0 = WindowY(-100), y1 = WindowY(-200);
  const int band = static_cast<int>(6 * scale);
  int inside = 0, outside = 0;
  for (int y = y0 - band; y < y1 + band; ++y)
    for (int x = x0 - band; x < x1 + band; ++x) {
      if (x < left || y < top || x >= left + sw || y >= top + sh) continue;
      // One pixel of slack at each edge: the box's rounding.
      const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
      const bool edge = std::abs(x - x0) <= 1 || std::abs(x - x1) <= 1 || std::abs(y - y0) <= 1 ||
                        std::abs(y - y1) <= 1;
      if (edge) continue;
      if (!Near(At(rgba, x, y), clear, 4)) ++(in ? inside : outside);
    }
  EXPECT_GT(inside, static_cast<int>(300 * scale * scale));
  EXPECT_EQ(0, outside);
}

// The pad pointer follows the mouse on the grown screen: over each of the
// status screen's buttons (beside their texts) its ring is drawn round the
// mouse's window point and covers nothing else of its square: the button
// shows inside the ring, at the square's corners and beside it.
TEST_P(ScaledScreen, ThePointerIsDrawnWhereTheMouseIs) {
  Enter("Menu_GameStatus");
  const unsigned char button[3] = {0x30, 0x50, 0xA0};  // b_button
  for (s32 x : {-55, -255, 145}) {
    SCOPED_TRACE("the pointer at " + std::to_string(x));
    Point(x, -190, false);
    Frames(3);
    const std::vector<unsigned char> rgba = GlWindow::ReadBack(W, H);
    const int cx = WindowX(x), cy = WindowY(-190), half = static_cast<int>(8 * scale);
    int covered = 0, area = 0;
    for (int y = cy - half; y < cy + half; ++y)
      for (int wx = cx - half; wx < cx + half; ++wx, ++area)
        if (!Near(At(rgba, wx, y), button, 24)) ++covered;
    // The ring: about a third of its square, the rest the button's.
    EXPECT_GT(covered, area / 6) << "no ring drawn";
    EXPECT_LT(covered, area / 2) << "the pointer covers its square";
    EXPECT_TRUE(Near(At(rgba, cx, cy), button, 24)) << "inside the ring";
    for (int corner : {0, 1, 2, 3})
      EXPECT_TRUE(Near(At(rgba, corner & 1 ? cx + half - 1 : cx - half, corner & 2 ? cy + half - 1 : cy - half),
                       button, 24))
          << "the square's corner " << corner;
    EXPECT_TRUE(Near(At(rgba, WindowX(x - 15), cy), button, 24)) << "beside the pointer";
  }
}

// A photo viewed is drawn in the photo's frame, a part of the screen (the
// game viewport the photo screens keep): its buttons take a tap where they
// are drawn, wherever the window puts the frame. Book opens the book's list
// of babies, Delete the delete view, Contest sends the photo (the save
// level). The frame is found where the game keeps it; each button's look
// is checked at the point tapped.
TEST_P(ScaledScreen, APhotosButtonsTakeATapWhereTheyAreDrawn) {
  struct Case {
    const char* what;
    s32 x;
    const char* level;
  };
  const Case cases[] = {{"Book", -150, "Menu_PhotoSelect"},
                        {"Delete", 0, "DelPhoto_Romper"},
                        {"Contest", 150, "Menu_SaveGameProcess"}};
  const unsigned char button[3] = {0x30, 0x50, 0xA0};  // b_dept, enabled
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A photo of this baby taken in the romper room, of an age the contest
    // takes; the room's menu shows it.
    PhotoBook& book = G().Photos();
    book.Reset();
    book.WorkPhoto() = Photo();
    book.WorkPhoto().room = 2;
    book.WorkPhoto().month = 3;
    ASSERT_TRUE(book.AddWorkPhoto());
    Enter("Menu_Romper");
    Frames(3);
    Click(60, -165);  // Photos
    ASSERT_TRUE(RunUntilLevel("Photo_Romper"));
    Frames(6);
    s32 r[4];
    ASSERT_TRUE(BlueRoses::GetGameViewport(0, r)) << "the photo's frame";
    // The frame's middle in the window: its columns from the screen's left,
    // its rows from the screen's bottom.
    const int sw = static_cast<int>(640 * scale), sh = static_cast<int>(480 * scale);
    const int left = (W - sw) / 2, top = (H - sh) / 2;
    const double mx = left + (r[0] + r[2] + 1) / 2.0, my = top + sh - (r[1] + r[3] + 1) / 2.0;
    const int tx = static_cast<int>(std::floor(mx + c.x * scale)), ty = static_cast<int>(std::floor(my + 90 * scale));
    const std::vector<unsigned char> rgba = GlWindow::ReadBack(W, H);
    ASSERT_TRUE(Near(At(rgba, tx - static_cast<int>(50 * scale), ty), button, 24))
        << "no button drawn at the frame's (" << c.x << ", -90)";
    pointer_[0] = tx;
    pointer_[1] = ty;
    down_ = true;
    Frame();
    down_ = false;
    Frame();
    EXPECT_TRUE(RunUntilLevel(c.level, 300)) << "the screen runs " << LevelName();
  }
}

INSTANTIATE_TEST_SUITE_P(Window, ScaledScreen,
                         ::testing::Values(WindowShape{640, 480}, WindowShape{1280, 960}, WindowShape{1000, 600},
                                           WindowShape{720, 900}));

}  // namespace
