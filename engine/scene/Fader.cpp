#include "engine/scene/Fader.h"

#include "engine/core/FastMath.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

namespace {

constexpr f32 kFullCover = 255.0f;
// No depth test, alpha blending, no lighting.
constexpr u32 kFadeRenderState = RS_NO_ZTEST | RS_BLEND | RS_UNLIT;

void Nothing(Fader&) {}

void StartIn(Fader& f) {
  f.SetLevel(kFullCover);
  f.SetAlpha(255);
  f.SetRate(FDIV(-kFullCover, f.GetRemaining()));
}

void StartOut(Fader& f) {
  f.SetLevel(0.0f);
  f.SetAlpha(0);
  f.SetRate(FDIV(kFullCover, f.GetRemaining()));
}

void AlphaFromLevel(Fader& f) {
  const f32 level = f.GetLevel();
  if (level < 0.0f)
    f.SetAlpha(0);
  else if (level >= 256.0f)
    f.SetAlpha(255);
  else
    f.SetAlpha(static_cast<u16>(static_cast<s32>(level)));
}

void EndIn(Fader& f) { f.SetAlpha(0); }
void EndOut(Fader& f) { f.SetAlpha(255); }

// Half a side of the cover: the 2D camera draws in the screen's pixels, so
// a window larger than the logical screen needs its own size to be covered
// (the logical size alone leaves the room showing round a dark rectangle);
// a smaller one is covered by the logical size.
f32 CoverHalf(u16 logical, u16 screen) {
  const s32 half = logical / 2, screenHalf = (screen + 1) / 2;
  return static_cast<f32>(half > screenHalf ? half : screenHalf);
}

// A quad over the whole screen around the 2D origin at its centre, in the
// colour with the fader's alpha on top.
void DrawCover(const Fader& f, u32 rgb) {
  if (f.GetAlpha() == 0) return;
  BlueRoses::Begin2D();
  BlueRoses::Apply2DCamera();
  BlueRoses::SetRenderState(kFadeRenderState);
  BlueRoses::ApplyTexture(nullptr);
  const f32 w = CoverHalf(BlueRoses::GetLogicalWidth(), BlueRoses::GetScreenWidth());
  const f32 h = CoverHalf(BlueRoses::GetLogicalHeight(), BlueRoses::GetScreenHeight());
  const f32 quad[4][3] = {{-w, h, 0.0f}, {w, h, 0.0f}, {w, -h, 0.0f}, {-w, -h, 0.0f}};
  const u32 alpha = f.GetAlpha() > 255 ? 255u : f.GetAlpha();
  BlueRoses::DrawQuad(quad, (alpha << 24) | rgb);
  BlueRoses::End2D();
}

void DrawBlack(Fader& f) { DrawCover(f, 0x000000); }
void DrawWhite(Fader& f) { DrawCover(f, 0xFFFFFF); }

}  // namespace

const FadeProcess FadeNoneProcess = {"FadeNoneProcess", Nothing, Nothing, Nothing, Nothing,
                                     &FadeNoneProcess};
const FadeProcess FadeInBlackProcess = {"FadeInBlackProcess", StartIn, AlphaFromLevel, DrawBlack,
                                        EndIn, &FadeNoneProcess};
const FadeProcess FadeOutBlackProcess = {"FadeOutBlackProcess", StartOut, AlphaFromLevel,
                                         DrawBlack, EndOut, &FadeInBlackProcess};
const FadeProcess FadeInWhiteProcess = {"FadeInWhiteProcess", StartIn, AlphaFromLevel, DrawWhite,
                                        EndIn, &FadeNoneProcess};
const FadeProcess FadeOutWhiteProcess = {"FadeOutWhiteProcess", StartOut, AlphaFromLevel,
                                         DrawWhite, EndOut, &FadeInWhiteProcess};

Fader::Fader() : m_current(&FadeNoneProcess), m_pending(&FadeNoneProcess) {}

void Fader::Init(s32 screen) {
  m_remaining = 0.0f;
  m_pendingTime = 0.0f;
  m_screen = static_cast<u8>(screen);
  m_current = &FadeOutWhiteProcess;
  m_pending = &FadeNoneProcess;
}

void Fader::Start(const FadeProcess* fade, f32 duration) {
  m_pending = fade ? fade : m_current->next;
  m_remaining = 0.0f;
  m_pendingTime = duration == 0.0f ? FADE_SHORTEST_TIME : duration;
}

void Fader::StartDelayed(f32 delay, const FadeProcess* fade, f32 duration) {
  m_pending = fade ? fade : m_current->next;
  m_remaining = delay;
  m_current = &FadeNoneProcess;
  // A zero duration would divide by zero in the fade's Start.
  m_pendingTime = duration == 0.0f ? FADE_SHORTEST_TIME : duration;
}

void Fader::StartNow() {
  m_remaining = m_pendingTime;
  m_current = m_pending;
  m_pendingTime = 0.0f;
  m_pending = &FadeNoneProcess;
  m_current->Start(*this);
}

bool Fader::Update(f32 dt) {
  if (m_pending != &FadeNoneProcess && m_remaining == 0.0f) StartNow();
  if (!(m_remaining > 0.0f)) return false;
  m_remaining -= dt;
  if (m_remaining <= 0.0f) {
    m_remaining = 0.0f;
    m_current->End(*this);
    return false;
  }
  m_level += m_rate * dt;
  m_current->Update(*this);
  return true;
}

void Fader::Draw() { m_current->Draw(*this); }

bool Fader::IsIdle() const { return m_pending == &FadeNoneProcess && !(m_remaining > 0.0f); }
