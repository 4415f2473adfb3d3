// The GL view window: its hooks through the frame, the swap after the
// read-back, the viewport kept even and at least 8 pixels, the mouse
// connection, the free camera and the space key, and the pointer wrap.
#include "engine/render/GlExtensions.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/utils.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/device/KeyStateSource.h"
#include "engine/device/Keyboard.h"
#include "engine/core/Geometry.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/View.h"
#include "host/QGLViewBase.h"
#include "host/ViewCamera.h"
#include "tests/device/ScriptedKeys.h"
#include "tests/host/ViewTestKit.h"

namespace {

// A frame holding one view of the given client size.
class ViewWindow {
 public:
  explicit ViewWindow(int width = 96, int height = 64, long style = QGLViewBase::STYLE_NO_BORDER) {
    frame = new wxFrame(nullptr, 6000, "view test", wxPoint(0, 0), wxDefaultSize);
    frame->SetClientSize(width, height);
    view = new QGLViewBase(frame, nullptr, 6001, style, "view", wxPoint(0, 0), wxSize(width, height));
  }
  ~ViewWindow() {
    if (view) view->Destroy();
    frame->Destroy();
    Pump(2);
    QGLViewBase::SetMainView(nullptr);
  }
  // Deletes the view now (its end hooks run).
  void DestroyView() {
    view->Destroy();
    view = nullptr;
  }
  ViewWindow(const ViewWindow&) = delete;
  ViewWindow& operator=(const ViewWindow&) = delete;

  RendererCameraScope camera;
  wxFrame* frame = nullptr;
  QGLViewBase* view = nullptr;
};

struct Calls {
  std::vector<std::string> names;
  std::vector<QGLViewBase*> views;
};

template <const char* kName>
void Record(QGLViewBase* view, void* user) {
  Calls* calls = static_cast<Calls*>(user);
  calls->names.push_back(kName);
  calls->views.push_back(view);
}

char kStartA[] = "start A", kFrameA[] = "frame A", kEndA[] = "end A";
char kStartB[] = "start B", kBeforeB[] = "before B", kFrameB[] = "frame B", kEndB[] = "end B";

TEST(QGLViewBase, HooksRunThroughTheFrameInOrderOfAddition) {
  // Table A has no before-frame entry: it is skipped, the others still run.
  static const ViewHooks a = {Record<kStartA>, nullptr, Record<kFrameA>, Record<kEndA>};
  static const ViewHooks b = {Record<kStartB>, Record<kBeforeB>, Record<kFrameB>, Record<kEndB>};
  Calls calls;
  {
    ViewWindow window;
    ASSERT_TRUE(window.view->IsShownOnScreen());
    EXPECT_TRUE(BlueRoses::IsRunning());
    window.view->AddHooks(&a, &calls);
    window.view->AddHooks(&b, &calls);
    window.view->AddHooks(nullptr, &calls);  // nothing
    EXPECT_EQ(calls.names, (std::vector<std::string>{"start A", "start B"}));

    calls.names.clear();
    window.view->Render();
    EXPECT_EQ(calls.names, (std::vector<std::string>{"before B", "frame A", "frame B"}));
    for (QGLViewBase* v : calls.views) EXPECT_EQ(v, window.view);
    EXPECT_EQ(QGLViewBase::GetCurrentView(), window.view);

    // A hidden parent: no hook runs, nothing is drawn.
    calls.names.clear();
    window.frame->Hide();
    window.view->Render();
    EXPECT_TRUE(calls.names.empty());

    window.DestroyView();
    EXPECT_EQ(calls.names, (std::vector<std::string>{"end A", "end B"}));
    EXPECT_EQ(QGLViewBase::GetCurrentView(), nullptr);
  }
  EXPECT_FALSE(BlueRoses::IsRunning());
}

struct ReadBack {
  std::vector<u8> rgb;
  u32 width = 0, height = 0;
  bool ok = false;
  int calls = 0;
};

void ReadBeforeSwap(QGLViewBase* view, void* user) {
  ReadBack* back = static_cast<ReadBack*>(user);
  ++back->calls;
  back->ok = view->ReadPixels(back->rgb, &back->width, &back->height);
}

TEST(QGLViewBase, TheFrameIsReadBeforeTheSwap) {
  ViewWindow window(96, 64);
  ReadBack back;
  window.view->SetBeforeSwap(ReadBeforeSwap, &back);
  window.view->GetFrame().SetClearColor(0xFF204080);  // blue 0x20, green 0x40, red 0x80
  window.view->Render();
  ASSERT_EQ(back.calls, 1);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.width, 96u);
  EXPECT_EQ(back.height, 64u);
  ASSERT_EQ(back.rgb.size(), 96u * 64u * 3u);
  for (size_t at : {size_t{0}, back.rgb.size() / 2 / 3 * 3, back.rgb.size() - 3}) {
    EXPECT_NEAR(back.rgb[at], 0x80, 1) << at;
    EXPECT_NEAR(back.rgb[at + 1], 0x40, 1) << at;
    EXPECT_NEAR(back.rgb[at + 2], 0x20, 1) << at;
  }
  // Nothing runs while the parent is hidden.
  window.frame->Hide();
  window.view->Render();
  EXPECT_EQ(back.calls, 1);
}

// Each side of 8 pixels or less becomes 8; the viewport is kept even while
// the logical size keeps what the view was made with.
TEST(QGLViewBase, TheViewportIsEvenAndAtLeastEightPixels) {
  struct Case {
    int width, height;
    s32 viewportWidth, viewportHeight;
  };
  ViewWindow window(641, 480);
  EXPECT_EQ(window.view->GetViewportWidth(), 640);
  EXPECT_EQ(window.view->GetViewportHeight(), 480);
  EXPECT_EQ(window.view->GetLogicalWidth(), 641);
  EXPECT_EQ(window.view->GetLogicalHeight(), 480);
  for (const Case& c : {Case{5, 600, 8, 600}, Case{3, 2, 8, 8}, Case{101, 77, 100, 76}, Case{640, 480, 640, 480}}) {
    window.view->SetSize(c.width, c.height);
    // The toolkit sizes windows asynchronously.
    WaitFor([&] {
      return window.view->GetViewportWidth() == c.viewportWidth && window.view->GetViewportHeight() == c.viewportHeight;
    });
    EXPECT_EQ(window.view->GetViewportWidth(), c.viewportWidth) << c.width << "x" << c.height;
    EXPECT_EQ(window.view->GetViewportHeight(), c.viewportHeight) << c.width << "x" << c.height;
    if (c.width <= 8) {
      EXPECT_EQ(window.view->GetClientSize().x, 8);
    }
  }
  EXPECT_EQ(window.view->GetLogicalWidth(), 641);
  window.view->SetLogicalSize(320, 240);
  EXPECT_EQ(window.view->GetLogicalWidth(), 320);
}

void SendMouse(QGLViewBase* view, wxEventType type, int x, int y, bool middle = false) {
  wxMouseEvent event(type);
  event.SetEventObject(view);
  event.SetId(view->GetId());
  event.SetX(x);
  event.SetY(y);
  event.m_middleDown = middle;
  view->GetEventHandler()->ProcessEvent(event);
}

TEST(QGLViewBase, EnablingTheMouseTwiceConnectsItOnce) {
  ViewWindow window(96, 64);
  QGLViewBase* view = window.view;
  // Never enabled: disabling changes nothing, events are not read.
  view->EnableMouse(false);
  EXPECT_FALSE(view->IsMouseEnabled());
  SendMouse(view, wxEVT_MOTION, 10, 10);
  EXPECT_EQ(view->GetPointer()[0], -1);

  view->EnableMouse(true);
  view->EnableMouse(true);
  EXPECT_TRUE(view->IsMouseEnabled());
  SendMouse(view, wxEVT_MOTION, 10, 10);
  SendMouse(view, wxEVT_MOTION, 20, 12);
  // Read once, the second event leaves the first as the previous pointer.
  EXPECT_EQ(view->GetPointer()[0], 20);
  EXPECT_EQ(view->GetPointer()[1], 12);
  EXPECT_EQ(view->GetPreviousPointer()[0], 10);
  EXPECT_EQ(view->GetPreviousPointer()[1], 10);
  SendMouse(view, wxEVT_ENTER_WINDOW, 20, 12);
  EXPECT_TRUE(view->IsPointerInside());
  SendMouse(view, wxEVT_LEAVE_WINDOW, 20, 12);
  EXPECT_FALSE(view->IsPointerInside());

  view->EnableMouse(false);
  SendMouse(view, wxEVT_MOTION, 30, 30);
  EXPECT_EQ(view->GetPointer()[0], 20);
}

// The game camera the frame hook sees, and a before-frame hook that moves
// the game camera as the game's camera behaviours do.
struct CameraProbe {
  f32 seenX = 0.0f;
};
void MoveGameCamera(QGLViewBase*, void*) { BlueRoses::GetCamera().cameraMatrix.t[0] = 777.0f; }
void SeeCamera(QGLViewBase*, void* user) {
  static_cast<CameraProbe*>(user)->seenX = BlueRoses::GetCamera().cameraMatrix.t[0];
}

TEST(QGLViewBase, TheFreeCameraOverridesTheGameUntilSpace) {
  ScriptedKeys keys;
  SetKeyStateSource(&keys);
  RKEYBOARD::Reset();
  {
    ViewWindow window(96, 64);
    QGLViewBase* view = window.view;
    static const ViewHooks hooks = {nullptr, MoveGameCamera, SeeCamera, nullptr};
    CameraProbe probe;
    view->AddHooks(&hooks, &probe);

    // Off: the game's camera is drawn, and the view's camera follows it.
    view->Render();
    EXPECT_FLOAT_EQ(probe.seenX, 777.0f);
    EXPECT_FLOAT_EQ(view->GetCamera()->cameraMatrix.t[0], 777.0f);

    // A middle press (mouse enabled) turns it on: the view's own camera is
    // drawn whatever the game sets.
    view->EnableMouse(true);
    SendMouse(view, wxEVT_MIDDLE_DOWN, 10, 10, true);
    SendMouse(view, wxEVT_MIDDLE_UP, 10, 10);
    ASSERT_TRUE(view->GetFrame().IsFreeCamera());
    view->GetCamera()->cameraMatrix.t[0] = -55.0f;
    view->Render();
    EXPECT_FLOAT_EQ(probe.seenX, -55.0f);
    EXPECT_FLOAT_EQ(view->GetCamera()->cameraMatrix.t[0], -55.0f);

    // Space pressed: the same frame draws the game's camera again.
    keys.Press(KEY_SPACE);
    RKEYBOARD::Update();
    view->Render();
    EXPECT_FALSE(view->GetFrame().IsFreeCamera());
    EXPECT_FLOAT_EQ(probe.seenX, 777.0f);
  }
  SetKeyStateSource(nullptr);
  keys.ReleaseAll();
  RKEYBOARD::Reset();
}

// Dragging with the middle button past the right edge puts the pointer at
// x = 1 and goes on without a jump.
TEST(QGLViewBase, ADragWrapsAroundTheWindowEdges) {
  ViewWindow window(640, 96);
  QGLViewBase* view = window.view;
  view->EnableMouse(true);
  SendMouse(view, wxEVT_MIDDLE_DOWN, 630, 40, true);
  ASSERT_TRUE(view->HasCapture());
  SendMouse(view, wxEVT_MOTION, 636, 40, true);
  const RMatrix before = view->GetCamera()->cameraMatrix;
  SendMouse(view, wxEVT_MOTION, 639, 40, true);
  EXPECT_EQ(view->GetPointer()[0], 1);
  EXPECT_EQ(view->GetPreviousPointer()[0], 1);
  // The wrapped event moved nothing.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(view->GetCamera()->cameraMatrix.t[i], before.t[i]);
  // The drag goes on from the left edge.
  SendMouse(view, wxEVT_MOTION, 4, 40, true);
  EXPECT_EQ(view->GetPointer()[0], 4);
  EXPECT_EQ(view->GetPreviousPointer()[0], 1);
  SendMouse(view, wxEVT_MIDDLE_UP, 4, 40);
  EXPECT_FALSE(view->HasCapture());
  EXPECT_TRUE(view->IsMainView());
}

// Each standard direction looks at the box centre from the distance at
// which the box's cross-section fills the viewport's width or height.
TEST(QGLViewBase, AStandardViewFramesTheBox) {
  ViewWindow window(96, 64);  // aspect 2/3
  RBox box;
  box.pos[0] = 0.0f;
  box.pos[1] = 0.0f;
  box.pos[2] = -30.0f;
  box.size[0] = 200.0f;
  box.size[1] = 100.0f;
  box.size[2] = 60.0f;
  const f32 centre[3] = {100.0f, 50.0f, 0.0f};
  const f32 t = std::tan(0.3926991f);
  struct Case {
    s32 number;
    int axis;         // the axis the eye sits on, seen from the centre
    f32 across;       // the half extent that fills the view
  };
  // Front and back see 200 x 100 (100 across, 50 / (2/3) = 75 high); above
  // and below 200 x 60; the sides 60 x 100 (height-bound: 75).
  const Case cases[] = {{1, 2, 100.0f}, {2, 2, 100.0f}, {3, 1, 100.0f}, {6, 1, 100.0f},
                        {4, 0, 75.0f},  {5, 0, 75.0f},  {0, 0, 75.0f}};
  f32 previousSide = 0.0f;
  for (const Case& c : cases) {
    window.view->SetStandardView(box, c.number);
    const XCamera* camera = window.view->GetCamera();
    f32 offset[3];
    for (int i = 0; i < 3; ++i) offset[i] = camera->cameraMatrix.t[i] - centre[i];
    const f32 distance = std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]);
    EXPECT_NEAR(distance, c.across / t, 0.05f) << c.number;
    EXPECT_NEAR(std::fabs(offset[c.axis]), distance, 0.05f) << c.number;
    // Opposite directions in pairs (1 and 2, 3 and 6, 4 and 5).
    if (c.number == 2 || c.number == 6 || c.number == 5) {
      EXPECT_LT(offset[c.axis] * previousSide, 0.0f) << c.number;
    }
    previousSide = offset[c.axis];
    // The renderer took the camera: the centre lies on its view axis.
    RVector p, v;
    p.Set(centre[0], centre[1], centre[2]);
    MulVectorRotmatrix(&v, &p, &BlueRoses::GetCamera().viewMatrix);
    EXPECT_NEAR(v.x + BlueRoses::GetCamera().viewMatrix.t[0], 0.0f, 0.05f) << c.number;
    EXPECT_NEAR(v.y + BlueRoses::GetCamera().viewMatrix.t[1], 0.0f, 0.05f) << c.number;
  }
}

TEST(QGLViewBase, AToolFrameHoldsOneViewThatFillsIt) {
  RendererCameraScope camera;
  QGLFrame* frame = new QGLFrame(nullptr, nullptr, wxID_ANY, "tool", wxPoint(0, 0), wxSize(200, 150));
  QGLViewBase* view = frame->GetView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(frame->GetName(), "frame");
  EXPECT_EQ(view->GetName(), "XGLView");
  EXPECT_TRUE(view->IsInFrame());
  EXPECT_TRUE(view->HasSimpleBorder());
  frame->Layout();
  WaitFor([&] { return view->GetSize() == frame->GetClientSize(); });
  EXPECT_EQ(view->GetSize(), frame->GetClientSize());
  frame->Destroy();
  Pump(2);
  QGLViewBase::SetMainView(nullptr);
  EXPECT_FALSE(BlueRoses::IsRunning());
}

}  // namespace
