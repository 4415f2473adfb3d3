#pragma once
// XCamera: the free camera of a GL view.
//
// Every view owns one. While the view's free camera is off, the view copies
// the renderer camera into it after each frame, so it always holds the
// game's last view; while it is on, the view loads the renderer camera from
// it and mouse drags in the view move it. Besides the 3D camera it keeps a
// 2D zoom and pan that scale and shift the screen-space layer of the view.
//
// Mouse input comes as an XCameraMouse (the view fills one from the
// toolkit's mouse event); pointer deltas are window pixels, distances world
// units, angles radians. GUI thread only.
#include "engine/core/Types.h"
#include "engine/render/View.h"

class RDb;
struct RPivot;

// What the camera reads of one mouse event.
struct XCameraMouse {
  s32 x = 0, y = 0;  // pointer position
  bool left = false, middle = false, right = false;  // buttons held
  bool control = false, shift = false, alt = false;  // modifiers held
  s32 wheel = 0;  // wheel rotation, 120 per notch
  bool leftDClick = false;
};

class XCamera : public View {
 public:
  // Parameter blocks reset, Init (node), ResetParams, 2D mode and changed off.
  explicit XCamera(const RPivot* node = nullptr);

  using View::Init;
  using View::Update;
  // Near 25.6, far 2560000, field of view 0.3926991, zoom2D 1, pos2D 0.
  void ResetParams();
  // Placed from the node; with none, the default orbit: turned 3.926991
  // about Y and -0.34906587 about X, 2560 from the origin. Then Update.
  void Init(const RPivot* node);
  // The view matrix from the camera matrix; the 2D camera becomes the
  // screen scale times zoom2D with the offset pos2D.
  void Update();
  // Dolly by distance / projection scale x amount x 4.
  void Zoom(f32 amount);
  f32 GetDistance() const { return data.dolly; }

  // 3D navigation (2D navigation in 2D mode); previous is the pointer of
  // the event before. True when the event moved the camera.
  bool OnMouse(const XCameraMouse& event, const s32 previous[2]);
  bool OnMouse2D(const XCameraMouse& event, const s32 previous[2]);

  // Reads the record "XCamera" (keys "rot", "pos", "zoom2D", "pos2D"; a
  // missing key keeps its default) and updates. 0 when the store has no such
  // record (nothing changes), else 1.
  s32 Load(RDb& store);

  f32 GetNearDistance() const { return m_near; }
  f32 GetFarDistance() const { return m_far; }
  f32 GetFieldOfView() const { return m_fov; }
  void SetNearDistance(f32 v) { m_near = v; }
  void SetFarDistance(f32 v) { m_far = v; }
  void SetFieldOfView(f32 v) { m_fov = v; }
  f32 GetZoom2D() const { return m_zoom2D; }
  const f32* GetPos2D() const { return m_pos2D; }
  bool Is2DMode() const { return m_mode2D != 0; }
  void Set2DMode(bool on) { m_mode2D = on ? 1 : 0; }
  bool HasChanged() const { return m_changed != 0; }

  static constexpr f32 kMinZoom2D = 0.0625f;
  static constexpr f32 kMaxZoom2D = 16.0f;

 private:
  f32 m_near = 25.6f;
  f32 m_far = 2560000.0f;
  f32 m_fov = 0.3926991f;
  u8 m_mode2D = 0;
  u8 m_changed = 0;
  f32 m_zoom2D = 1.0f;
  f32 m_pos2D[3] = {0.0f, 0.0f, 0.0f};
};
