#pragma once
// The baby outside the rooms (behaviour list 0):
// - "Baby ExternAnim": the running screen process chooses the animation
//   (its BabyAnimRequest): a new id plays at once, or once the current
//   animation is done when the request waits; the same id is replayed when
//   it is done.
// - "Baby Tickling": the same, but the requested id plays only on a double
//   tap on the baby ("StatsOnAction" row 2); otherwise the activity's
//   default animation.
// - "Baby TestAnim": a test bench: a double tap steps through the template's
//   animations (0 .. N-1, then N, which names none, then 0 again), a stroke
//   sets Love and Happiness to 10 and a double tap on the baby to 5, which
//   then decay fast (Happiness a game hour a second, Love a quarter day); the
//   baby's money shows the index. The money and the stats it changed are
//   put back when the behaviour goes (with its level).
// - "AI_Baby_Morphing": keeps the face alive.
//
// The external id (-1 none), the test index and the test lock are one per
// process and survive level changes; a new "Baby ExternAnim" starts by
// playing the activity's default and taking it as the external id.
#include "engine/core/Types.h"

class CBehavior;

CBehavior* MakeBabyExternAnim();
CBehavior* MakeBabyTickling();
CBehavior* MakeBabyTestAnim();
CBehavior* MakeBabyMorphing();

s32 GetBabyExternalAnim();
s32 GetBabyTestAnimIndex();
u8 GetBabyTestLock();
// The three values back to their start (-1, 0, 0).
void ResetSpecialBabyState();
