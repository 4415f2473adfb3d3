#pragma once
// Screen faders: a cover of black or white drawn over a screen's picture,
// moved between none (0) and full (255) over a given time.
//
// Each screen slot holds one fader. A fader runs one fade at a time; a fade
// is a static descriptor whose operations start it, step it, draw it and end
// it, and which names its partner: the fade that a start without a named fade
// takes after it (a fade-out's partner is the fade-in of the same colour).
// The host advances every fader once per frame; the renderer draws each
// screen's current fade last in the view's frame.
#include "engine/core/Types.h"

class Fader;

// A fade: five read-only fields, shared by every fader that runs it. The
// operations work on the fader that runs the fade.
struct FadeProcess {
  const char* name;
  void (*Start)(Fader& fader);   // once, when the fade begins
  void (*Update)(Fader& fader);  // each update that moved the level
  void (*Draw)(Fader& fader);    // by the renderer, at the end of the frame
  void (*End)(Fader& fader);     // once, when its time is used up
  const FadeProcess* next;       // the partner
};

// The five fades. "FadeNoneProcess" does nothing and is its own partner; the
// fade-outs' partners are the fade-ins of their colour, whose partner is
// "FadeNoneProcess".
extern const FadeProcess FadeNoneProcess;
extern const FadeProcess FadeInBlackProcess;
extern const FadeProcess FadeOutBlackProcess;
extern const FadeProcess FadeInWhiteProcess;
extern const FadeProcess FadeOutWhiteProcess;

// Duration given to a fade started with duration 0: it begins and ends within
// the next update.
constexpr f32 FADE_SHORTEST_TIME = 0.0000001f;

class Fader {
 public:
  // Nothing runs or is pending; level, rate and alpha 0.
  Fader();

  // Start-up: no time left or pending, the screen index stored, the current
  // fade "FadeOutWhiteProcess" and none pending. Level, rate and alpha keep
  // their values, so a new fader draws nothing until a fade sets its alpha.
  void Init(s32 screen);
  // The fade (or, when null, the partner of the current fade) begins at the
  // next update, over duration seconds (0 stands for FADE_SHORTEST_TIME).
  // The current fade is cut short without its End.
  void Start(const FadeProcess* fade, f32 duration);
  // As Start, after delay seconds in which nothing is drawn (the current
  // fade becomes "FadeNoneProcess").
  void StartDelayed(f32 delay, const FadeProcess* fade, f32 duration);
  // Begins the pending fade at once.
  void StartNow();
  // Advances by dt seconds: begins a pending fade once no time is left, then
  // moves the level; the update that uses the time up runs the fade's End.
  // True when the level moved.
  bool Update(f32 dt);
  // The current fade's Draw.
  void Draw();

  // No fade pending and no time left: a process change waits for this.
  bool IsIdle() const;
  // A fade waits to begin.
  bool IsPending() const { return m_pending != &FadeNoneProcess; }
  // At the turning point of a change and after it while the cover goes:
  // the fade waiting is the current fade's partner (the fade-in once a
  // fade-out has ended), unless that is "FadeNoneProcess" with the alpha at
  // 0 (nothing covers the screen any more).
  bool IsAtTurningPoint() const {
    return m_current && m_pending == m_current->next && !(m_pending == &FadeNoneProcess && m_alpha == 0);
  }

  const FadeProcess* GetCurrent() const { return m_current; }
  const FadeProcess* GetPending() const { return m_pending; }
  f32 GetLevel() const { return m_level; }
  f32 GetRate() const { return m_rate; }
  f32 GetRemaining() const { return m_remaining; }
  f32 GetPendingTime() const { return m_pendingTime; }
  u16 GetAlpha() const { return m_alpha; }
  u8 GetScreen() const { return m_screen; }

  // For the fades' operations.
  void SetLevel(f32 level) { m_level = level; }
  void SetRate(f32 rate) { m_rate = rate; }
  void SetAlpha(u16 alpha) { m_alpha = alpha; }

 private:
  const FadeProcess* m_current;
  const FadeProcess* m_pending;
  f32 m_level = 0.0f;
  f32 m_rate = 0.0f;
  f32 m_remaining = 0.0f;
  f32 m_pendingTime = 0.0f;
  u16 m_alpha = 0;
  u8 m_screen = 0;
};
