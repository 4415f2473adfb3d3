#pragma once
// QGLViewBase: the OpenGL window that shows one logical game screen.
//
// The host window makes one view per screen: the upper view ("view", id
// 6001) and, with two screens, the lower view ("view down", id 6002), which
// shares the GL objects of the first. Each view owns its GL context and its
// frame (ViewFrame: hooks, free camera, debug overlay, grid), through which
// the host lets the game start, step, draw and stop on that screen.
//
// Once per frame the host hands each view its screen's level data and actor
// pool (SetLevel) and calls Render: the view's frame runs in the view's
// context, then the before-swap callback reads what it must of the finished
// picture (screenshots, movie frames), then the buffers are swapped. Paint
// only validates the window; a resize clears it.
//
// The mouse navigation (free camera drags, selection rectangle, pointer
// wrap) works only while the mouse is enabled (EnableMouse). GUI thread
// only.
#include "engine/render/GlExtensions.h"

#include <wx/frame.h>
#include <wx/glcanvas.h>

#include <memory>
#include <vector>

#include "engine/core/Types.h"
#include "host/ViewFrame.h"

class LevelData;
class NodePool;
class RMovieRecorder;
class XCamera;

class QGLViewBase : public wxGLCanvas {
 public:
  enum : long {
    STYLE_WANTS_CHARS_AND_REPAINT = 0x50000,  // added to every view's style
    STYLE_NO_BORDER = 0x200000,
    STYLE_SIMPLE_BORDER = 0x2000000
  };
  // Called before the swap with the view's context current and its frame
  // drawn in the back buffer.
  typedef void (*BeforeSwap)(QGLViewBase* view, void* user);

  // Creates the canvas (double buffer, RGBA, depth 16, stencil 8) with the
  // style plus STYLE_WANTS_CHARS_AND_REPAINT, its context (sharing the share
  // view's objects), shows the parent and waits until the canvas is on
  // screen, makes the context current and starts the renderer (counted). An
  // idle-driven view renders itself on idle while the application is active.
  QGLViewBase(wxWindow* parent, QGLViewBase* share, wxWindowID id, long style, const wxString& name,
              const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              bool idleDriven = false);
  // The end hooks run, the camera and overlay go, the renderer stops
  // (counted), then the context. A movie recorder left here is not stopped:
  // the host stops it once for both views.
  ~QGLViewBase() override;
  QGLViewBase(const QGLViewBase&) = delete;
  QGLViewBase& operator=(const QGLViewBase&) = delete;

  // The view whose frame runs now (or ran last); null when none or when the
  // running frame has no window.
  static QGLViewBase* GetCurrentView();
  static void ClearCurrentView();
  // The main view: the upper one, the one rendering, or the last clicked.
  static QGLViewBase* GetMainView();
  static void SetMainView(QGLViewBase* view);
  bool IsMainView() const { return GetMainView() == this; }

  // Hook tables (ViewFrame::AddHooks): the start entry runs at once.
  void AddHooks(const ViewHooks* hooks, void* user) { m_frame->AddHooks(hooks, user); }
  void CallHooks(s32 entry) { m_frame->CallHooks(entry); }

  // The view's frame, when its parent is shown: the view becomes the main
  // view, its context current, the frame,
  // the before-swap callback, flush and swap. Nothing while the parent is
  // hidden (no hook runs).
  virtual void Render();
  // Connects (true) or disconnects (false) the mouse and character events;
  // no change when already so.
  virtual void EnableMouse(bool enable);
  bool IsMouseEnabled() const { return m_mouseEnabled; }

  // Makes the view's context current on its canvas; false when it cannot.
  bool MakeCurrent();
  // The canvas's window on the display has the size the toolkit gave the
  // canvas. The toolkit sizes that window only when it runs its events: a
  // view laid out but not yet sized there draws into a 1 x 1 picture.
  bool IsSizedOnScreen() const;
  // Runs the toolkit's events until the canvas is shown and sized on screen,
  // at most timeoutMs; true when it is.
  bool WaitUntilOnScreen(int timeoutMs = 2000);
  void SetBeforeSwap(BeforeSwap callback, void* user);
  // Called for every frame any view presents, after the view's before-swap
  // callback, with the view's context current and the picture about to be
  // shown in the back buffer; null stops it.
  static void SetPresentWatcher(BeforeSwap watcher, void* user);
  // Frames the view has presented (a resize before the first presents none).
  u32 CountPresented() const { return m_presented; }
  // Reads the view's finished picture (the back buffer's screen rectangle)
  // as R, G, B bytes, top row first; false when there is nothing to read.
  // Call it before the swap (from the before-swap callback).
  bool ReadPixels(std::vector<u8>& rgb, u32* width, u32* height);
  // Saves the picture under the file name (the extension picks the format:
  // ".jpg", ".png", ".tga", else BMP). Before the swap, as ReadPixels.
  bool SaveScreenshot(const char* file);

  void SetLogicalSize(s32 width, s32 height) { m_frame->SetLogicalSize(width, height); }
  s32 GetLogicalWidth() const { return m_frame->GetLogicalWidth(); }
  s32 GetLogicalHeight() const { return m_frame->GetLogicalHeight(); }
  // The GL viewport (client size with the lowest bit cleared).
  s32 GetViewportWidth() const { return m_frame->GetViewportWidth(); }
  s32 GetViewportHeight() const { return m_frame->GetViewportHeight(); }
  void SetScreen(u8 screen) { m_frame->SetScreen(screen); }
  u8 GetScreen() const { return static_cast<u8>(m_frame->GetScreen()); }
  void SetLevel(LevelData* level, NodePool* pool) { m_frame->SetLevel(level, pool); }
  void SetUp() { m_frame->SetUp(); }
  void ApplyScreen();
  void SetStandardView(const RBox& box, s32 number) { m_frame->SetStandardView(box, number); }
  void StoreCamera() { m_frame->StoreCamera(); }
  void ToggleOverlay() { m_frame->ToggleOverlay(); }
  void SetAxesOverlay(bool on) { m_frame->SetAxesOverlay(on); }
  void SetSelectionEnabled(bool on) { m_selectionEnabled = on; }
  void SetPointerInside(bool inside) { m_pointerInside = inside; }
  bool IsPointerInside() const { return m_pointerInside; }
  bool GetDrawSamplers() const { return m_frame->GetDrawSamplers(); }
  void SetMovieRecorder(RMovieRecorder* recorder) { m_frame->SetMovieRecorder(recorder); }
  RMovieRecorder* GetMovieRecorder() const { return m_frame->GetMovieRecorder(); }
  // Anchor and end of the selection become -1, -1; returns -1.
  s32 ResetSelection();
  // Last pointer position relative to the origin and the one before.
  const s32* GetPointer() const { return m_pointer; }
  const s32* GetPreviousPointer() const { return m_previousPointer; }
  bool HasSimpleBorder() const { return m_simpleBorder; }
  // The view lives in a QGLFrame.
  void SetInFrame(bool inFrame) { m_inFrame = inFrame; }
  bool IsInFrame() const { return m_inFrame; }

  ViewFrame& GetFrame() { return *m_frame; }
  XCamera* GetCamera() const { return m_frame->GetCamera(); }
  wxGLContext* GetContext() const { return m_context.get(); }

 private:
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  // Shows the back buffer: the present watcher first, then the swap.
  void Present();
  void OnNcPaint(wxNcPaintEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnLeftPress(wxMouseEvent& event);
  void OnChar(wxKeyEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnEraseBackground(wxEraseEvent& event);

  std::unique_ptr<wxGLContext> m_context;
  std::unique_ptr<ViewFrame> m_frame;
  BeforeSwap m_beforeSwap = nullptr;
  void* m_beforeSwapUser = nullptr;
  u32 m_presented = 0;
  s32 m_anchor[2] = {0, 0};
  s32 m_end[2] = {0, 0};
  s32 m_pointer[2] = {-1, -1};
  s32 m_previousPointer[2] = {-1, -1};
  bool m_pointerInside = false;
  bool m_simpleBorder = false;
  bool m_selectionEnabled = false;
  bool m_mouseEnabled = false;
  bool m_idleDriven = false;
  bool m_inFrame = false;

  wxDECLARE_EVENT_TABLE();
};

// A small frame ("frame") holding one idle-driven view ("XGLView", simple
// border) that fills it; for tool windows.
class QGLFrame : public wxFrame {
 public:
  QGLFrame(wxWindow* parent, QGLViewBase* share, wxWindowID id, const wxString& title,
           const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
           long style = wxDEFAULT_FRAME_STYLE);
  QGLViewBase* GetView() const { return m_view; }

 private:
  QGLViewBase* m_view = nullptr;
  wxDECLARE_CLASS(QGLFrame);
};
