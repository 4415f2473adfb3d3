#pragma once
// The host's GL view of one logical screen.
//
// Until the host window is built this holds only what the renderer relies on:
// a view starts the renderer when it is made and stops it when it goes, owns
// its debug overlay (made at set-up, none when the debug font is missing),
// and runs one view frame, calling the renderer in the
// fixed order below. The caller makes the view's GL context current first.
#include "engine/render/DebugOverlay.h"
#include "engine/core/Types.h"

class View;

class QGLViewBase {
 public:
  typedef void (*Hook)(QGLViewBase* view, void* user);
  typedef void (*RenderCallback)(void*);

  explicit QGLViewBase(s32 screen);
  ~QGLViewBase();
  QGLViewBase(const QGLViewBase&) = delete;
  QGLViewBase& operator=(const QGLViewBase&) = delete;

  // The view being drawn (set by the frame set-up), null when none.
  static QGLViewBase* GetCurrentView();
  static void ClearCurrentView();

  s32 GetScreen() const { return m_screen; }
  // Creates the view's debug overlay, once: the host calls it when the data
  // (the debug font "f_dbg" among it) can be read; the first frame calls it
  // when the host has not.
  void SetUp();
  // The view's debug overlay; null before set-up or when the debug font
  // could not be had.
  DebugOverlay* GetOverlay() const { return m_overlay; }

  // Client area in pixels; the screen rectangle covers it.
  void SetClientSize(u16 width, u16 height);
  void SetClearColor(u32 colour) { m_clearColour = colour; }
  // Shows the overlay's text and log (and with them the renderer's profiler).
  void SetDebugVisible(bool visible) { m_debugVisible = visible ? 1 : 0; }
  void SetOrtho3D(u32 on) { m_ortho3D = on; }
  // A camera of the view's own, copied over the renderer camera each frame.
  void SetCamera(View* camera) { m_camera = camera; }
  // The game step and draw, and the hook run after the camera is applied.
  void SetHooks(Hook frame, Hook afterCamera, void* user);
  // A callback registered with the renderer every frame, after the game step.
  void SetRenderCallback(RenderCallback callback, void* argument);

  // One view frame.
  void Frame();

 private:
  void ApplyViewSettings();
  // Copies the view's own camera over the renderer camera, with near, far
  // and field of view; nothing without one.
  void TakeCamera();

  s32 m_screen;
  DebugOverlay* m_overlay = nullptr;
  bool m_setUp = false;
  u8 m_debugVisible = 0;
  u16 m_width = 640;
  u16 m_height = 480;
  u32 m_clearColour = 0;
  u32 m_ortho3D = 0;
  View* m_camera = nullptr;
  Hook m_frameHook = nullptr;
  Hook m_afterCameraHook = nullptr;
  void* m_user = nullptr;
  RenderCallback m_renderCallback = nullptr;
  void* m_renderArgument = nullptr;
};
