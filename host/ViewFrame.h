#pragma once
// The frame of one GL view, without a window: what a view does for its
// screen each frame, in the renderer's fixed order, in whatever GL context
// is current. QGLViewBase (the view window) owns one and runs it inside its
// own context; the renderer's tests and benchmarks run one on a context of
// their own.
//
// The frame, in order: the view becomes the current view, its debug overlay
// is selected, shown or hidden and cleared; the screen (origin, size,
// aspect, window size: the whole view or its fitted screen, or the game
// viewport the screen keeps within it, see BlueRoses::SetGameViewport) and
// the view's camera go to the renderer; scissor,
// viewport, ambient light, glow, fog and the clear colour are set and the
// buffers cleared (the bands beside a fitted screen black); a video background of the level is laid out; the
// screen's sprite table is cleared, the fonts reset, the projection computed
// and the renderer frame begun. A space press ends the free camera. The
// camera steps, the before-frame hooks run and the view's render callbacks
// are registered, with the free camera loaded before and after them; then
// the projection and camera matrix are set up and the frame hooks (the
// game's step and draw) run. The renderer camera is stored back into the
// view's camera (unless the free camera is on); the loading icon and the
// renderer's frame end follow, then the selection rectangle, the sampler
// graphs, the fonts, the sprites, the debug text and last the screen's fade.
//
// GUI thread only; one frame runs to its end before the next starts.
#include <memory>
#include <vector>

#include "engine/core/Types.h"
#include "engine/render/DebugOverlay.h"

class LevelData;
struct RBox;
class NodePool;
class QGLViewBase;
class RMovieRecorder;
class View;
class XCamera;

// A view's hook table: each entry is called as (view, user data) and may be
// null (skipped). The view is null for a view frame without a window.
struct ViewHooks {
  typedef void (*Hook)(QGLViewBase* view, void* user);
  Hook start;        // at once, when the table is added
  Hook beforeFrame;  // each frame, before the projection is set up
  Hook frame;        // each frame, the game's step and draw for the screen
  Hook end;          // when the view goes
};

enum ViewHookEntry : s32 { VIEW_HOOK_START = 0, VIEW_HOOK_BEFORE_FRAME = 1, VIEW_HOOK_FRAME = 2, VIEW_HOOK_END = 3 };

class ViewFrame {
 public:
  typedef ViewHooks::Hook Hook;
  typedef void (*RenderCallback)(void*);

  // Starts the renderer (counted); owner is the view window that runs this
  // frame, or null. Screen 0 is the upper screen, 1 the lower.
  explicit ViewFrame(s32 screen, QGLViewBase* owner = nullptr);
  // Runs the end hooks, deletes the camera and the overlay, stops the
  // renderer (counted).
  ~ViewFrame();
  ViewFrame(const ViewFrame&) = delete;
  ViewFrame& operator=(const ViewFrame&) = delete;

  // The frame running now (between its start and its end), else the last
  // one started; null before any and after ClearCurrent.
  static ViewFrame* GetCurrent();
  static void ClearCurrent();
  QGLViewBase* GetOwner() const { return m_owner; }

  // Creates the view's debug overlay, once: the host calls it when the data
  // (the debug font "f_dbg" among it) can be read; the first frame calls it
  // when the host has not.
  void SetUp();
  // The view's debug overlay; null before set-up or when the debug font
  // could not be had.
  DebugOverlay* GetOverlay() const { return m_overlay; }

  // Hook tables: appended with the user data, the start entry called at
  // once; a null table does nothing. CallHooks calls entry i of every table
  // in the order they were added.
  void AddHooks(const ViewHooks* hooks, void* user);
  void CallHooks(s32 entry);
  // A table of the frame's own with only the before-frame and frame
  // entries, replaced by each call and run after the added tables.
  void SetHooks(Hook beforeFrame, Hook frame, void* user);
  // A callback registered with the renderer each frame, with the view's
  // other render callbacks.
  void SetRenderCallback(RenderCallback callback, void* argument);

  // One frame, in the current GL context.
  void Frame();
  // The screen and camera to the renderer (origin, sizes, aspect, the
  // camera's view, near, far and field of view, projection).
  void ApplyScreen();
  // Unless the free camera is on: the renderer camera with its near, far and
  // field of view copied into the view's camera.
  void StoreCamera();

  // Client area in pixels (the viewport; lowest bit cleared) and the
  // logical screen handed to the renderer. SetClientSize sets both.
  void SetClientSize(u16 width, u16 height);
  void SetViewportSize(s32 width, s32 height);
  void SetLogicalSize(s32 width, s32 height);
  s32 GetViewportWidth() const { return m_clientWidth; }
  s32 GetViewportHeight() const { return m_clientHeight; }
  s32 GetLogicalWidth() const { return m_logicalWidth; }
  s32 GetLogicalHeight() const { return m_logicalHeight; }

  // Fitted (the game's views): the screen is the largest rectangle of the
  // logical size's shape centred in the client area (even sizes, at least
  // 2 x 2), and the 2D layer grows with it, by the rectangle's size over the
  // logical size; the bands beside it are cleared black each frame and drawn
  // on by nothing else. Not fitted (tool views, the default): the screen is
  // the whole client area and the logical size alone sets the 2D scale.
  void SetFitted(bool on) { m_fitted = on; }
  bool IsFitted() const { return m_fitted; }
  // The screen's rectangle in the client area: x and y of its top-left
  // corner counted from the client's top-left corner, width and height.
  void GetScreenArea(s32 area[4]) const;
  // The fitted screen's rectangle so for a client and a logical size; the
  // whole client when either has no area (or the client is under 2 x 2).
  static void FitScreen(s32 clientWidth, s32 clientHeight, s32 logicalWidth, s32 logicalHeight, s32 area[4]);
  // The rectangle the game draws its screen in, the same way: the screen's
  // rectangle, narrowed to the game viewport the screen keeps (a viewed
  // photo's frame), when it keeps one.
  void GetDrawArea(s32 area[4]) const;
  // A client point (pixels from the client's top-left corner) as pixels
  // from the top-left corner of the rectangle the game draws in (outside it
  // for a point in a band or beside a narrowed screen), the point the touch
  // screen takes: a tap lands on the menu drawn under it.
  void ClientToScreen(const s32 client[2], s32 out[2]) const;

  s32 GetScreen() const { return m_screen; }
  void SetScreen(s32 screen) { m_screen = screen; }
  u32 GetClearColor() const { return m_clearColour; }
  void SetClearColor(u32 colour) { m_clearColour = colour; }
  // Inside a frame, before anything is drawn: a colour other than the one
  // the frame was cleared with becomes the clear colour and clears the view
  // again (colour and depth), so that a level that came in this frame's
  // step already shows its colour in this frame. True when it cleared.
  bool ClearAgainIfChanged(u32 colour);
  // The level and actor pool of the view's screen, made the engine's
  // current ones at the start of each frame.
  void SetLevel(LevelData* level, NodePool* pool);
  LevelData* GetLevelData() const { return m_level; }
  NodePool* GetNodePool() const { return m_pool; }

  // Debug text of this view (and with it the renderer's profiler).
  void SetDebugVisible(bool visible) { m_overlayVisible = visible; }
  void ToggleOverlay() { m_overlayVisible = !m_overlayVisible; }
  bool IsOverlayVisible() const { return m_overlayVisible; }
  void SetOrtho3D(u32 on) { m_ortho = on != 0; }
  bool IsOrthographic() const { return m_ortho; }
  // Copied every frame into the renderer's guard-band flag bit.
  void SetGuardBand(bool on) { m_guardBand = on; }
  void SetDrawSamplers(bool on) { m_drawSamplers = on; }
  bool GetDrawSamplers() const { return m_drawSamplers; }
  void SetAxesOverlay(bool on) { m_axesOverlay = on; }
  bool GetAxesOverlay() const { return m_axesOverlay; }
  void SetGrid(bool on) { m_grid = on; }
  bool GetGrid() const { return m_grid; }

  // The view's free camera; null when it could not be made.
  XCamera* GetCamera() const { return m_camera.get(); }
  void SetFreeCamera(bool on) { m_freeCamera = on; }
  bool IsFreeCamera() const { return m_freeCamera; }
  // A camera of the caller's, used as the free camera for as long as it is
  // set (null: none); the renderer camera is given back after each frame.
  void SetCamera(View* camera) { m_toolCamera = camera; }

  // The selection rectangle in centred, y-up coordinates (x1, y1, x2, y2);
  // drawn while not empty.
  void SetSelectionRect(s32 x1, s32 y1, s32 x2, s32 y2);
  const s32* GetSelectionRect() const { return m_rect; }

  // The movie recorder the host keeps here while it records (the host stops
  // it; the view never does).
  void SetMovieRecorder(RMovieRecorder* recorder) { m_recorder = recorder; }
  RMovieRecorder* GetMovieRecorder() const { return m_recorder; }

  // Frames a box (corner and size) from a standard direction with the
  // view's camera: 1 front, 2 back, 3 and 6 from above and below, 4 and 5
  // from the sides; other numbers keep the rotation. The camera then looks
  // at the box centre from the distance at which the box's cross-section
  // fills the viewport (at least the near distance, at most 25600000).
  // Nothing without a camera.
  void SetStandardView(const RBox& box, s32 number);

  // Ground grid spacing for a camera height d (in 1/32 projection units):
  // spacing = 256 x 10^ceil(log10(d / 256)) in [256, 25600], count = 256000
  // / spacing. False when d is 0 (nothing drawn).
  static bool GridSpacing(f32 d, f32* spacing, s32* count);
  // Alpha of the grid lines for a camera pitch a towards the origin: 8
  // along the horizon, 176 straight down.
  static u8 GridAlpha(f32 pitch);

 private:
  void BeginViewFrame();
  void BeginRenderFrame();
  void UpdateView();
  void LoadFreeCamera();
  void LayoutVideo();
  static void DrawGrid(void* frame);
  static void DrawAxesOverlay(void* frame);
  void DrawGridLines(f32 spacing, s32 count);
  // Clears the client area outside the fitted screen black.
  void ClearBands();
  // The scissor box on the screen (the whole client area unless fitted).
  void ScissorScreen();

  struct HookEntry {
    const ViewHooks* hooks;
    void* user;
  };

  QGLViewBase* m_owner;
  s32 m_screen;
  s32 m_originX = 0, m_originY = 0;
  s32 m_clientWidth = 640, m_clientHeight = 480;
  s32 m_logicalWidth = 640, m_logicalHeight = 480;
  u32 m_clearColour = 0xA0303030u;
  u32 m_frameClearColour = 0xA0303030u;  // what this frame was cleared with
  u32 m_gridColour = 0xA0232323u;
  u32 m_gridAxesColour = 0xA0050505u;
  std::vector<HookEntry> m_hooks;
  ViewHooks m_ownHooks = {nullptr, nullptr, nullptr, nullptr};
  void* m_ownUser = nullptr;
  RenderCallback m_renderCallback = nullptr;
  void* m_renderArgument = nullptr;
  std::unique_ptr<XCamera> m_camera;
  View* m_toolCamera = nullptr;
  DebugOverlay* m_overlay = nullptr;
  bool m_setUp = false;
  LevelData* m_level = nullptr;
  NodePool* m_pool = nullptr;
  bool m_levelSet = false;
  RMovieRecorder* m_recorder = nullptr;
  u32 m_viewportSerial = 0;              // the game viewport setting seen last
  u32 m_viewportLevel = 0;               // the serial of the level it was set in
  s32 m_rect[4] = {0, 0, 0, 0};
  f32 m_target[3] = {0.0f, 0.0f, 0.0f};  // the point SetStandardView framed
  bool m_axesOverlay = true;
  bool m_grid = false;
  bool m_ortho = false;
  bool m_guardBand = false;
  bool m_overlayVisible = false;
  bool m_drawSamplers = false;
  bool m_freeCamera = false;
  bool m_fitted = false;
};
