#pragma once
// What the mini-game processes, their props and their controls share: the
// nanny's advice, the live new touch, the common end on a tap, a restart of
// the running level, the baby's animation tests and plays, the fade's
// turning point and the bath's water range.
//
// Touch: every test counts only a live touch (the current slot takes touch
// input and no process change runs there); a new touch is one held in this
// frame and not in the previous one (RTouch::IsPressed).
//
// The end on a tap (EndOnTap): on a new touch (or the way out of a finished
// game, which books as the tap does) the level behaviour of the
// current screen stops (its running flag cleared) and the screen goes back
// to the current room's level (GoToRoom without a name, black fade of
// 0.1367 s); the caller books the result when it answers true.
//
// The baby's animations: ids are the game's baby animation ids (0..95; 0 is
// the default animation of the running activity). PlayBabyAnim plays one on
// the baby actor and answers the id played, -1 without a baby or for id -1;
// it keeps the last id played (LastBabyAnim). AnimDone: the actor has no
// timeline, or its current animation has reached its end (or looped);
// AnimNearEnd: done, or within that many frames of the end of its current
// animation's first track.
//
// Bad level data (a missing parent, effect, rub bar...) is said once per
// level and actor with WarnOnce, a warning naming the level and the actor
// (category 0x100000): never a crash.
//
// GUI thread only.
#include <algorithm>

#include "engine/core/Types.h"

class Actor;
class GameState;

namespace minigame {

// The game object, or null.
GameState* Game();
// GameState::SetNannyAdvice (id, 0.0 s, closable); nothing without a game.
// When the advice shown changes, the log says so (behaviours, information):
//   mini-game <level>: advice "<text>"
// with the running level's name and the advice's text in the current
// language.
void Advice(s32 id);
// The advice shown now (0 without a game).
s32 ShownAdvice();
// The text of the advice shown now in the current language ("" without
// one).
const char* ShownAdviceText();
// The result of the current screen's mini-game, said once a process (the
// first call counts) in the log (behaviours, information), with the advice
// shown as it is said:
//   mini-game <level>: success, advice "<text>"
//   mini-game <level>: failure, advice "<text>"
// Each process calls it where its result is decided, after the advice that
// tells the player the outcome; nothing without a game process on the
// current screen.
void Result(bool success);
// A live touch held now and not in the previous frame.
bool NewTouch();
// The level behaviour of the current screen stops.
void StopLevel();
// The running level's name ("" without one).
const char* LevelName();
// When the current screen is idle: the running level is asked for again
// (fade type 0, 0.1367 s); true when asked.
bool RestartLevel();
// The final tap of a finished game, asked each frame by its end state: a
// new touch, or the way out handed over by the player (AI_Process::AskWayOut).
// It marks the screen's process as standing at its end.
bool EndingTap();
// StopLevel, then GoToRoom (none): back to the current room.
void Leave();
// The common end: on the final tap (EndingTap), StopLevel and GoToRoom
// (none); true then.
bool EndOnTap();

// The game's baby actor, or null.
Actor* Baby();
// The baby actor's behaviour becomes "Baby ExternAnim" (the mini-game's
// baby: it plays what the process asks) unless it runs that already.
void AdoptBaby(Actor* baby);
bool AnimDone(const Actor* actor);
// The current animation has reached its end with no change pending (an
// entity's IsAnimOver false); true without a timeline.
bool AnimReachedEnd(const Actor* actor);
// An animation change is pending (entities only).
bool AnimChanging(const Actor* actor);
bool AnimNearEnd(const Actor* actor, f32 frames);
s32 PlayBabyAnim(Actor* baby, s32 id, f32 blend);
s32 LastBabyAnim();
// A name for the animation of an id, for log lines.
const char* BabyAnimName(s32 id);

// The black cover under which a mini-game changes its scene (the camera
// back to its parent, the baby into the tub): the props and processes that
// wait for it tend it each frame. With no fade running or waiting on the
// current screen and no level change under way, a black fade-out starts;
// once it has covered the screen, its fade-in is queued: the turning point,
// which lasts until the fade-in has uncovered the screen.
void TendCover();
// The current screen's fade stands at its turning point (Fader.h); the
// cover tended first.
bool FadeAtTurningPoint();
// The current screen's fader: its current fade starts again and is drawn.
void RestartCurrentFade();

// The bath's right water: 35.95 <= t <= 38.05 (floats), for the process,
// the thermometer and the soap alike.
bool WaterInRange(f32 t);

// A warning naming the level and the actor, once per level, actor and
// text: "<level>: <actor>: <what>". ErrorOnce says it as an error.
void WarnOnce(const Actor* actor, const char* what);
void ErrorOnce(const Actor* actor, const char* what);
// Clears the once-only record (a new level).
void ForgetWarnings();

// The centred screen position of an actor's world position; false when it
// lies behind the camera or off the screen (out is written in both cases
// when in front of the camera).
bool ScreenPosition(const Actor* actor, s32 out[2]);
// The screen box (x0, y0, x1, y1, centred pixels) of the boxes of the
// actor's scene meshes as placed now; false when it cannot be had (no
// scene, no mesh, a corner behind the near plane): then nothing may be
// rejected by it.
bool ScreenBox(const Actor* actor, s32 box[4]);
// The box (x0, y0, x1, y1) of the segment from a to b, widened by margin
// pixels.
inline void SegmentBox(const s32 a[2], const s32 b[2], s32 margin, s32 out[4]) {
  out[0] = std::min(a[0], b[0]) - margin;
  out[1] = std::min(a[1], b[1]) - margin;
  out[2] = std::max(a[0], b[0]) + margin;
  out[3] = std::max(a[1], b[1]) + margin;
}
// Whether two boxes (x0, y0, x1, y1) have no pixel in common. Without a
// branch: whether a spot's box meets the stroke's changes from spot to spot,
// which no prediction follows.
inline bool BoxesMiss(const s32 a[4], const s32 b[4]) {
  return (a[2] < b[0]) | (a[0] > b[2]) | (a[3] < b[1]) | (a[1] > b[3]);
}

}  // namespace minigame
