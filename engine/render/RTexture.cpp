#include "engine/render/RTexture.h"

RTexture::RTexture()
    : m_flags(0), m_scroll(nullptr), m_uScale(0.0f), m_vScale(0.0f), m_currentFrame(0),
      m_image(nullptr), m_ownsImage(false) {}

RTexture::~RTexture() {}

s32 RTexture::GetWidth() const { return 0; }
s32 RTexture::GetHeight() const { return 0; }
