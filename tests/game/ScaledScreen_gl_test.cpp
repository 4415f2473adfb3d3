// The game's screens in windows larger than the 640 x 480 screen and of
// other shapes, drawn by a fitted view frame as the host's window draws
// them: the screen is the largest 4:3 rectangle centred in the window, the
// menus grow with it, the bands beside it are black, and the mouse is
// mapped through the same rectangle, so that a click at a button's place
// on the window reaches that button.
#include "tests/render/GlWindow.h"

#include <sys/stat.h>
#include <wx/image.h>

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
#include "tests/support/Recorders.h"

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
  // A book of one photo of this baby, taken in the romper room at an age
  // the contest takes, viewed from the room's menu by its Photos button.
  void ViewAPhotoInTheRomper() {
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
  }
  void TearDown() override {
    MenuRig::TearDown();
    // A photo screen left running keeps its frame's viewport.
    BlueRoses::ClearGameViewport(0);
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

  // The read-back (rows bottom-up) as a PNG in build/test-output/photo-frame.
  void KeepPicture(const std::vector<unsigned char>& rgba, const std::string& name) const {
    const std::string folder = std::string(DVK_TEST_OUTPUT_DIR) + "/photo-frame";
    ::mkdir(DVK_TEST_OUTPUT_DIR, 0755);
    ::mkdir(folder.c_str(), 0755);
    wxImage image(W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const unsigned char* p = At(rgba, x, y);
        image.SetRGB(x, y, p[0], p[1], p[2]);
      }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(image.SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG)) << name;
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
    ASSERT_NO_FATAL_FAILURE(ViewAPhotoInTheRomper());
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

// A photo viewed stands in its frame: the frame's cream border lines the
// narrowed view on each of its four sides (the border's inner half, inside
// the view; nothing of it outside), and inside the border the photo shows:
// the frame's black field is see-through. The
// frame is drawn as the screen-space layer it is: no offset held to 16
// bits. The picture is kept in build/test-output/photo-frame/.
TEST_P(ScaledScreen, APhotoIsDrawnInsideItsCreamFrame) {
  LogRecorder log;
  ASSERT_NO_FATAL_FAILURE(ViewAPhotoInTheRomper());
  Point(-300, -230, false);  // the pad pointer off the frame
  Frames(6);
  s32 r[4];
  ASSERT_TRUE(BlueRoses::GetGameViewport(0, r)) << "the photo's frame";
  const std::vector<unsigned char> rgba = GlWindow::ReadBack(W, H);
  KeepPicture(rgba, "Photo_Romper-" + std::to_string(W) + "x" + std::to_string(H));

  // The view's edges in the window (from the top-left): its first and last
  // columns and rows.
  const int sw = static_cast<int>(640 * scale), sh = static_cast<int>(480 * scale);
  const int left = (W - sw) / 2, top = (H - sh) / 2;
  const int x0 = left + r[0], x1 = left + r[2], y0 = top + sh - 1 - r[3], y1 = top + sh - 1 - r[1];
  const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  // The border's inner half: 4 of the frame's 256 columns of the screen.
  const int band = static_cast<int>(4 * sw / 256.0);
  ASSERT_GE(band, 8);
  const unsigned char cream[3] = {0xF0, 0xE0, 0xC0}, black[3] = {0, 0, 0};
  // Along each side, where no menu is drawn: the left and right sides about
  // the middle, the top beside Back, the bottom beyond the caption.
  struct Side {
    const char* name;
    int dx, dy;  // inward
    std::vector<int> along;  // window points along the side
  };
  const auto across = [&](int x) { return mx + static_cast<int>(std::lround(x * scale)); };
  const auto down = [&](int y) { return my - static_cast<int>(std::lround(y * scale)); };
  const Side sides[] = {{"left", 1, 0, {down(40), down(0), down(-40)}},
                        {"right", -1, 0, {down(40), down(0), down(-40)}},
                        {"top", 0, 1, {across(-100), across(100)}},
                        {"bottom", 0, -1, {across(-210), across(210)}}};
  for (const Side& side : sides)
    for (int a : side.along) {
      const int ex = side.dx > 0 ? x0 : side.dx < 0 ? x1 : a;
      const int ey = side.dy > 0 ? y0 : side.dy < 0 ? y1 : a;
      for (int depth = 1; depth < band - 1; ++depth)
        EXPECT_TRUE(Near(At(rgba, ex + side.dx * depth, ey + side.dy * depth), cream, 8))
            << side.name << " side at " << a << ", " << depth << " pixels in: no border";
      const int ox = ex - side.dx * 3, oy = ey - side.dy * 3;
      if (ox >= 0 && oy >= 0 && ox < W && oy < H) {
        EXPECT_FALSE(Near(At(rgba, ox, oy), cream, 24)) << side.name << " side at " << a << ": the border spills out";
      }
      const unsigned char* inside = At(rgba, ex + side.dx * (band + 4), ey + side.dy * (band + 4));
      EXPECT_FALSE(Near(inside, black, 24) || Near(inside, cream, 24))
          << side.name << " side at " << a << ": the photo does not show inside the border";
    }
  // The photo inside: the room behind the baby, nowhere the frame's black.
  int dark = 0, seen = 0;
  for (int y = y0 + band + 4; y <= y1 - band - 4; y += 4)
    for (int x = x0 + band + 4; x <= x1 - band - 4; x += 4, ++seen)
      if (Near(At(rgba, x, y), black, 12)) ++dark;
  EXPECT_LT(dark, seen / 50) << "black over the photo";
  EXPECT_FALSE(log.Contains("layer offset held")) << "the frame drawn as a world-space layer";
}

INSTANTIATE_TEST_SUITE_P(Window, ScaledScreen,
                         ::testing::Values(WindowShape{640, 480}, WindowShape{1280, 960}, WindowShape{1000, 600},
                                           WindowShape{720, 900}));

}  // namespace
