#pragma once
// The off-screen render target: a drawing surface of its own size with its own
// GL context, which shares textures and display lists with the context that
// was current when it was made. Drawing goes into a framebuffer object whose
// colour buffer is a texture, so the picture can be bound as a texture in any
// sharing context.
//
// Each use is bracketed by MakeCurrent and Restore on the thread that owns the
// main GL context.
#include "engine/core/Types.h"

// Creation flags.
enum : u32 {
  PBUFFER_DOUBLE_BUFFER  = 0x1,    // accepted; the target is single-buffered
  PBUFFER_BINDABLE       = 0x2,    // bindable as a texture
  PBUFFER_CUBE_MAP       = 0x4,    // texture target: cube map (six faces)
  PBUFFER_FLOAT          = 0x8,    // floating-point colour components
  PBUFFER_ALPHA          = 0x10,   // with alpha
  PBUFFER_RECT_RGB       = 0x20,   // bindable as a rectangle texture, RGB
  PBUFFER_RECT_RGBA      = 0x40,   // bindable as a rectangle texture, RGBA
  PBUFFER_CHANNEL_16     = 0x200,  // 16, 24 or 32 bits per colour channel,
  PBUFFER_CHANNEL_24     = 0x400,  // tested in that order; none of them: 8
  PBUFFER_CHANNEL_32     = 0x800,
  PBUFFER_RECTANGLE      = 0x1000, // texture target: rectangle; bindable
  PBUFFER_BINDABLE_ALT   = 0x2000  // bindable
};

class RPBuffer {
 public:
  RPBuffer();
  ~RPBuffer();
  RPBuffer(const RPBuffer&) = delete;
  RPBuffer& operator=(const RPBuffer&) = delete;

  // Makes the target for the context current now. False (with a log line)
  // when a step fails; what was made before the failing step is released.
  bool Create(u32 width, u32 height, u32 depthBits, u32 stencilBits, u32 flags);
  // Releases everything; reports each release and each failing one.
  void Destroy();

  // Saves the current context and makes the target's own context current.
  bool MakeCurrent();
  // Makes the saved context current again.
  bool Restore();

  // Cube-map targets: selects the face drawn into (0..5: +x, -x, +y, -y, +z, -z).
  bool SetCubeFace(u32 face);
  // Binds the target's picture as a texture of its target type in the
  // current context (a bindable target only; refused while drawing into it).
  bool BindTexImage();
  // Unbinds the picture bound by BindTexImage.
  bool ReleaseTexImage();

  bool IsValid() const { return m_context != nullptr; }
  u32 GetWidth() const { return m_width; }
  u32 GetHeight() const { return m_height; }
  u32 GetDepthBits() const { return m_depthBits; }
  u32 GetStencilBits() const { return m_stencilBits; }
  u32 GetFlags() const { return m_flags; }
  bool IsBindable() const { return m_bindable; }
  bool IsCurrent() const { return m_current; }
  // Colour bits per channel and whether the components are floating point,
  // as chosen from the flags.
  u32 GetChannelBits() const { return m_channelBits; }
  bool IsFloat() const { return m_float; }
  // The GL texture that holds the picture and its target (GL_TEXTURE_2D,
  // GL_TEXTURE_CUBE_MAP or GL_TEXTURE_RECTANGLE).
  u32 GetTexture() const { return m_texture; }
  u32 GetTextureTarget() const { return m_textureTarget; }
  u32 GetCubeFace() const { return m_cubeFace; }

 private:
  void AttachColour();
  void ReleaseObjects();

  // Saved window-system state (opaque here).
  void* m_savedDisplay;
  unsigned long m_savedDraw;
  unsigned long m_savedRead;
  void* m_savedContext;
  // The target's own context and where it is made current.
  void* m_display;
  void* m_context;
  unsigned long m_drawable;
  // GL objects: framebuffer (in the target's context), colour texture (shared),
  // depth/stencil renderbuffer (in the target's context).
  u32 m_framebuffer;
  u32 m_texture;
  u32 m_depthStencil;
  u32 m_textureTarget;
  u32 m_cubeFace;
  u32 m_boundTarget;
  u32 m_stencilBits;
  u32 m_depthBits;
  u32 m_height;
  u32 m_width;
  u32 m_flags;
  u32 m_channelBits;
  bool m_float;
  bool m_bindable;
  bool m_current;
};
