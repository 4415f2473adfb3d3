/*
 * An OpenGL canvas that owns its context, optionally shared with another view's, and a ViewFrame
 * that draws into it. Render makes the context current, marks the view as main, runs the frame,
 * calls the per-view before-swap callback, flushes and presents; Present first calls the
 * process-wide present watcher. The main view and that watcher live in one function-local static
 * that all views share. EnableMouse binds or unbinds mouse navigation as a group, and OnMouse
 * feeds selection rectangles, the free camera and pointer wrapping to the frame and its camera.
 * QGLFrame holds one idle-driven bordered view that fills it.
 */
#include "host/QGLViewBase.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/pen.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "engine/core/Log.h"
#include "engine/device/Touch.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/ProcessManager.h"
#include "host/KeyPressNotes.h"
#include "host/ViewCamera.h"

#include <X11/Xlib.h>

namespace {
// mainView names the view last rendered or pressed; the destructor clears it when it names the
// dying view.
struct ViewState {
  QGLViewBase* mainView = nullptr;
  QGLViewBase::BeforeSwap presentWatcher = nullptr;
  void* presentWatcherUser = nullptr;
};

ViewState& Views() {
  static ViewState s;
  return s;
}

// Double buffering, RGBA, a 16-bit depth buffer and an 8-bit stencil buffer; the list ends with 0.
const int kAttributes[] = {WX_GL_DOUBLEBUFFER, WX_GL_RGBA, WX_GL_DEPTH_SIZE, 16, WX_GL_STENCIL_SIZE, 8, 0};

XCameraMouse CameraMouse(const wxMouseEvent& e) {
  XCameraMouse m;
  m.x = e.GetX();
  m.y = e.GetY();
  m.left = e.LeftIsDown();
  m.middle = e.MiddleIsDown();
  m.right = e.RightIsDown();
  m.control = e.ControlDown();
  m.shift = e.ShiftDown();
  m.alt = e.AltDown();
  m.wheel = e.GetWheelRotation();
  m.leftDClick = e.LeftDClick();
  return m;
}

// The 13 mouse events the view's navigation reads.
const wxEventType* MouseEventTypes(size_t* count) {
  static const wxEventType kTypes[] = {wxEVT_LEFT_DOWN,    wxEVT_LEFT_UP,      wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                                       wxEVT_RIGHT_DOWN,   wxEVT_RIGHT_UP,     wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DCLICK,
                                       wxEVT_RIGHT_DCLICK, wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW, wxEVT_MOUSEWHEEL,
                                       wxEVT_MOTION};
  *count = sizeof kTypes / sizeof kTypes[0];
  return kTypes;
}
}  // namespace

wxBEGIN_EVENT_TABLE(QGLViewBase, wxGLCanvas)
  EVT_SIZE(QGLViewBase::OnSize)
  EVT_PAINT(QGLViewBase::OnPaint)
  EVT_NC_PAINT(QGLViewBase::OnNcPaint)
  EVT_MOUSE_CAPTURE_LOST(QGLViewBase::OnCaptureLost)
  EVT_ERASE_BACKGROUND(QGLViewBase::OnEraseBackground)
wxEND_EVENT_TABLE()

QGLViewBase::QGLViewBase(wxWindow* parent, QGLViewBase* share, wxWindowID id, long style, const wxString& name,
                         const wxPoint& position, const wxSize& size, bool idleDriven)
    : wxGLCanvas(parent, id, kAttributes, position, size, style | STYLE_WANTS_CHARS_AND_REPAINT, name),
      m_simpleBorder((style & STYLE_SIMPLE_BORDER) != 0),
      m_idleDriven(idleDriven) {
  // A shared context lets this view use the GL objects made in the other view's context.
  m_context.reset(new wxGLContext(this, share ? share->m_context.get() : nullptr));
  // A context goes current only on a realised canvas: show the parent and
  // let the toolkit realise the window first.
  if (parent) {
    parent->Show();
    // The wait is bounded at 400 rounds of a yield and 5 ms, about two seconds; after that
    // MakeCurrent may still fail and return false.
    for (int i = 0; i < 400 && !IsShownOnScreen(); ++i) {
      wxYield();
      wxMilliSleep(5);
    }
  }
  MakeCurrent();
  // The canvas is the frame's owner; GetCurrentView maps the current frame back to it through
  // GetOwner.
  m_frame.reset(new ViewFrame(0, this));
  const wxSize client = GetClientSize();
  // Viewport and logical size both start as the client size in pixels.
  m_frame->SetViewportSize(client.x, client.y);
  m_frame->SetLogicalSize(client.x, client.y);
  if (m_idleDriven) Bind(wxEVT_IDLE, &QGLViewBase::OnIdle, this);
  // Bound whether or not the view's own navigation takes the mouse.
  Bind(wxEVT_LEFT_DOWN, &QGLViewBase::OnLeftPress, this);
  Bind(wxEVT_LEFT_DCLICK, &QGLViewBase::OnLeftPress, this);
  // The key table samples once a frame: presses are told as they come.
  TellKeyPresses(this);
}

QGLViewBase::~QGLViewBase() {
  if (m_idleDriven) Unbind(wxEVT_IDLE, &QGLViewBase::OnIdle, this);
  EnableMouse(false);
  // The context is made current before the frame is destroyed, so the frame's teardown runs with
  // this view's context; under a hidden parent MakeCurrent would fail anyway.
  if (GetParent() && GetParent()->IsShown()) MakeCurrent();
  m_frame.reset();
  if (Views().mainView == this) Views().mainView = nullptr;
  // The context goes last, after the frame that drew with it.
  m_context.reset();
  LogInfo(LOG_GAME, "Destroying QGLViewBase");
}

QGLViewBase* QGLViewBase::GetCurrentView() {
  ViewFrame* frame = ViewFrame::GetCurrent();
  return frame ? frame->GetOwner() : nullptr;
}

void QGLViewBase::ClearCurrentView() { ViewFrame::ClearCurrent(); }

QGLViewBase* QGLViewBase::GetMainView() { return Views().mainView; }
void QGLViewBase::SetMainView(QGLViewBase* view) { Views().mainView = view; }

bool QGLViewBase::MakeCurrent() {
  // A context cannot go current on a window that is not shown, so this returns false then.
  if (!m_context || !IsShownOnScreen()) return false;
  return m_context->SetCurrent(*this);
}

bool QGLViewBase::IsSizedOnScreen() const {
  if (!IsShownOnScreen()) return false;
  const unsigned long window = GetXWindow();
  Display* display = wxGetX11Display();
  if (!window || !display) return false;
  Window root = 0;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  // The X server's size of the window must equal the toolkit's client size; until both agree the
  // window is not at its final size.
  if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth)) return false;
  const wxSize client = GetClientSize();
  return static_cast<int>(width) == client.x && static_cast<int>(height) == client.y;
}

bool QGLViewBase::WaitUntilOnScreen(int timeoutMs) {
  // Polls every 5 ms, with a yield, a check and a sleep, so a timeout of 100 ms gives at most 20
  // rounds; the final check reports a view that became sized on the last round.
  for (int waited = 0; waited < timeoutMs && !IsSizedOnScreen(); waited += 5) {
    wxYield();
    if (IsSizedOnScreen()) break;
    wxMilliSleep(5);
  }
  return IsSizedOnScreen();
}

void QGLViewBase::SetBeforeSwap(BeforeSwap callback, void* user) {
  m_beforeSwap = callback;
  m_beforeSwapUser = user;
}

void QGLViewBase::SetPresentWatcher(BeforeSwap watcher, void* user) {
  Views().presentWatcher = watcher;
  Views().presentWatcherUser = user;
}

void QGLViewBase::Present() {
  if (Views().presentWatcher) Views().presentWatcher(this, Views().presentWatcherUser);
  SwapBuffers();
  // OnSize reads this count to tell whether a frame has been shown yet.
  ++m_presented;
}

void QGLViewBase::Render() {
  wxWindow* parent = GetParent();
  // Nothing is drawn without a frame or while the parent is hidden; a failed MakeCurrent likewise
  // skips the frame.
  if (!m_frame || (parent && !parent->IsShown())) return;
  if (!MakeCurrent()) return;
  SetMainView(this);
  m_frame->Frame();
  if (m_beforeSwap) m_beforeSwap(this, m_beforeSwapUser);
  glFlush();
  Present();
}

void QGLViewBase::ApplyScreen() {
  MakeCurrent();
  m_frame->ApplyScreen();
}

bool QGLViewBase::ReadPixels(std::vector<u8>& rgb, u32* width, u32* height) {
  if (!MakeCurrent()) return false;
  // The renderer is pointed at this view's screen before the read, so the pixels come from it.
  m_frame->ApplyScreen();
  u8* pixels = nullptr;
  u32 w = 0, h = 0;
  if (!BlueRoses::ReadScreenRGB(&pixels, &w, &h) || !pixels) return false;
  // The buffer from ReadScreenRGB is taken over and freed with delete[] once copied; it holds w *
  // h * 3 bytes, 921600 for 640 x 480.
  std::unique_ptr<u8[]> owned(pixels);
  rgb.assign(owned.get(), owned.get() + static_cast<size_t>(w) * h * 3);
  *width = w;
  *height = h;
  return true;
}

bool QGLViewBase::SaveScreenshot(const char* file) {
  if (!MakeCurrent()) return false;
  m_frame->ApplyScreen();
  return BlueRoses::SaveScreenshot(file);
}

s32 QGLViewBase::ResetSelection() {
  // -1 in both corners marks no selection; OnMouse extends a selection only from an anchor above
  // 0.
  m_anchor[0] = m_anchor[1] = -1;
  m_end[0] = m_end[1] = -1;
  return -1;
}

void QGLViewBase::EnableMouse(bool enable) {
  // A call with the current value does nothing, so the handlers are never bound twice.
  if (enable == m_mouseEnabled) return;
  size_t count = 0;
  const wxEventType* types = MouseEventTypes(&count);
  for (size_t i = 0; i < count; ++i) {
    if (enable)
      Bind(wxEventTypeTag<wxMouseEvent>(types[i]), &QGLViewBase::OnMouse, this);
    else
      Unbind(wxEventTypeTag<wxMouseEvent>(types[i]), &QGLViewBase::OnMouse, this);
  }
  if (enable)
    Bind(wxEVT_CHAR, &QGLViewBase::OnChar, this);
  else
    Unbind(wxEVT_CHAR, &QGLViewBase::OnChar, this);
  m_mouseEnabled = enable;
}

void QGLViewBase::OnSize(wxSizeEvent& event) {
  if (!m_frame) return;  // sized while the constructor realises the window
  wxWindow* parent = GetParent();
  if (parent && parent->IsShown()) {
    wxSize client = GetClientSize();
    // The client area is kept at 8 pixels at least each way.
    if (client.x <= 8) client.x = 8;
    if (client.y <= 8) client.y = 8;
    SetClientSize(client);
    // Until the view has shown a frame of its own, a resize presents
    // nothing: the first picture on screen is the first frame drawn.
    if (m_presented && MakeCurrent()) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(0, 0, client.x, client.y);
      glViewport(0, 0, client.x, client.y);
      glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      Present();
    }
    // The frame's viewport follows only while the parent is shown.
    m_frame->SetViewportSize(client.x, client.y);
  }
  event.Skip();
}

void QGLViewBase::OnPaint(wxPaintEvent&) {
  // The frame swaps its own buffers; painting only validates the window.
  wxPaintDC dc(this);
}

void QGLViewBase::OnNcPaint(wxNcPaintEvent& event) {
  if (!m_simpleBorder) {
    event.Skip();
    return;
  }
  wxWindowDC dc(this);
  const wxSize size = GetSize();
  const int w = size.x, h = size.y;
  // Yellow marks the main view and dark grey the others; the four lines trace the window's
  // outermost pixels.
  dc.SetPen(wxPen(IsMainView() ? wxColour(255, 255, 0, 255) : wxColour(51, 51, 51, 255), 1));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawLine(0, 0, w, 0);
  dc.DrawLine(0, h - 1, w, h - 1);
  dc.DrawLine(0, 0, 0, h - 1);
  dc.DrawLine(w - 1, 0, w - 1, h - 1);
}

void QGLViewBase::OnIdle(wxIdleEvent& event) {
  // An inactive application does not render on idle; Refresh(false) asks for a repaint without
  // erasing the background.
  if (wxTheApp && wxTheApp->IsActive()) {
    Render();
    Refresh(false);
  }
  event.Skip();
}

// The touch point samples the button once a frame: a click shorter than a
// frame is told as its press comes, so that it is not lost.
void QGLViewBase::OnLeftPress(wxMouseEvent& event) {
  if (m_frame && Process_IsTouchScreen(GetScreen())) RTouch::NotePress();
  event.Skip();
}

void QGLViewBase::OnCaptureLost(wxMouseCaptureLostEvent&) {}
// The empty erase handler keeps the toolkit from painting a background under the GL picture.
void QGLViewBase::OnEraseBackground(wxEraseEvent&) {}
void QGLViewBase::OnChar(wxKeyEvent&) {}

void QGLViewBase::OnMouse(wxMouseEvent& event) {
  if (!m_frame) {
    event.Skip();
    return;
  }
  m_frame->ApplyScreen();
  m_previousPointer[0] = m_pointer[0];
  m_previousPointer[1] = m_pointer[1];
  // The view's origin in the renderer's screen is 0, 0.
  m_pointer[0] = event.GetX();
  m_pointer[1] = event.GetY();
  // A previous position of -1, -1 is taken as unknown and set to the current one, so the camera
  // sees no jump.
  if (m_previousPointer[0] == -1 && m_previousPointer[1] == -1) {
    m_previousPointer[0] = m_pointer[0];
    m_previousPointer[1] = m_pointer[1];
  }
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_ENTER_WINDOW) m_pointerInside = true;
  if (type == wxEVT_LEAVE_WINDOW) m_pointerInside = false;

  const bool release = type == wxEVT_LEFT_UP || type == wxEVT_MIDDLE_UP || type == wxEVT_RIGHT_UP;
  const bool press = type == wxEVT_LEFT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_RIGHT_DOWN;
  // A press captures the mouse so that a drag goes on outside the window, makes the view main and
  // gives it the focus; any release frees the capture.
  if (release && HasCapture()) ReleaseMouse();
  if (press) {
    if (!HasCapture()) CaptureMouse();
    SetMainView(this);
    SetFocus();
  }

  const s32 width = m_frame->GetViewportWidth(), height = m_frame->GetViewportHeight();
  if (m_selectionEnabled) {
    if (type == wxEVT_LEFT_DOWN) {
      m_anchor[0] = m_pointer[0];
      m_anchor[1] = m_pointer[1];
    }
    // A press at x 0 or y 0 starts no rectangle. The drag end is clamped into the viewport: with a
    // width of 640, a pointer at 700 gives 640.
    if (event.LeftIsDown() && m_anchor[0] > 0 && m_anchor[1] > 0) {
      m_end[0] = m_pointer[0] < 0 ? 0 : (m_pointer[0] > width ? width : m_pointer[0]);
      m_end[1] = m_pointer[1] < 0 ? 0 : (m_pointer[1] > height ? height : m_pointer[1]);
      const s32 W = BlueRoses::GetScreenWidth(), H = BlueRoses::GetScreenHeight();
      const s32 minX = m_anchor[0] < m_end[0] ? m_anchor[0] : m_end[0];
      const s32 maxX = m_anchor[0] < m_end[0] ? m_end[0] : m_anchor[0];
      const s32 minY = m_anchor[1] < m_end[1] ? m_anchor[1] : m_end[1];
      const s32 maxY = m_anchor[1] < m_end[1] ? m_end[1] : m_anchor[1];
      // Window pixels become screen coordinates centred in the middle, with y up: on a 640 x 480
      // screen, the point 400, 100 becomes 80, 140.
      m_frame->SetSelectionRect(static_cast<s32>(static_cast<f32>(minX) - W / 2.0f),
                                static_cast<s32>(H / 2.0f - static_cast<f32>(minY)),
                                static_cast<s32>(static_cast<f32>(maxX) - W / 2.0f),
                                static_cast<s32>(H / 2.0f - static_cast<f32>(maxY)));
    }
    // Only the view's corners are cleared; the frame's rectangle keeps its last value.
    if (type == wxEVT_LEFT_UP) ResetSelection();
  }
  if (type == wxEVT_MIDDLE_DOWN) m_frame->SetFreeCamera(true);

  // Pointer wrap: a drag goes on across the window's edges.
  const s32* rect = m_frame->GetSelectionRect();
  wxWindow* capture = wxWindow::GetCapture();
  // Wrapping needs an empty rectangle (equal corners), a button held and some window holding the
  // capture.
  if (rect[0] == rect[2] && rect[1] == rect[3] && event.ButtonIsDown(wxMOUSE_BTN_ANY) && capture) {
    const wxSize client = capture->GetClientSize();
    const s32 cw = client.x, ch = client.y;
    // Reaching within one pixel of an edge moves the pointer to the other side: with a client
    // width of 800, reaching x 799 sets x 1, and falling to x 1 sets x 798.
    if (m_previousPointer[0] < cw - 1 && m_pointer[0] >= cw - 1)
      m_pointer[0] = 1;
    else if (m_previousPointer[0] > 1 && m_pointer[0] <= 1)
      m_pointer[0] = cw - 2;
    if (m_previousPointer[1] < ch - 1 && m_pointer[1] >= ch - 1)
      m_pointer[1] = 1;
    else if (m_previousPointer[1] > 1 && m_pointer[1] <= 1)
      m_pointer[1] = ch - 2;
    // Only a changed position is written back and warped to; the previous position becomes the
    // warped one, so the jump is not counted as movement.
    if (event.GetX() != m_pointer[0] || event.GetY() != m_pointer[1]) {
      event.SetX(m_pointer[0]);
      event.SetY(m_pointer[1]);
      capture->WarpPointer(m_pointer[0], m_pointer[1]);
      m_previousPointer[0] = m_pointer[0];
      m_previousPointer[1] = m_pointer[1];
    }
  }
  // The camera gets the possibly rewritten event and the previous position.
  if (XCamera* camera = m_frame->GetCamera()) camera->OnMouse(CameraMouse(event), m_previousPointer);
  event.Skip();
}

wxIMPLEMENT_CLASS(QGLFrame, wxFrame);

QGLFrame::QGLFrame(wxWindow* parent, QGLViewBase* share, wxWindowID id, const wxString& title, const wxPoint& position,
                   const wxSize& size, long style)
    : wxFrame(parent, id, title, position, size, style, "frame") {
  // The view is idle-driven and drawn with the simple border.
  m_view = new QGLViewBase(this, share, id, QGLViewBase::STYLE_SIMPLE_BORDER, "XGLView", wxDefaultPosition,
                           wxDefaultSize, true);
  wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
  SetSizer(sizer, true);
  // Proportion 1 with wxEXPAND makes the view fill the frame.
  sizer->Add(m_view, 1, wxEXPAND, 0);
  m_view->SetInFrame(true);
}
