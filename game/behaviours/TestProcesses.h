#pragma once
// The development levels' processes (list 11):
//   "TestAnim" (kind 17)  a baby viewer: the level's first entity becomes the
//                         game's baby (dressed), every other active actor but
//                         menus and cameras goes, the camera looks at the
//                         baby from 1280 units at 20 degrees; pad R (0x100)
//                         and L (0x200) zoom by 512 units a second within
//                         51.2..6400, a touch dragged across the screen
//                         orbits the camera. A level without an entity is
//                         logged "Process TestAnim need an actor enemy!" and
//                         the process stops.
//   "Test"                loads the table "MGC5_Moves" (its "Moves" link
//                         read through the linked row) into memory.
#include "engine/core/Array.h"
#include "engine/core/Hash.h"
#include "engine/core/Types.h"

class CBehavior;

// One row of "MGC5_Moves".
struct InnerDBMoves {
  s32 moves;
  s32 id;
  s32 firstCheckPoint;
  s32 lastCheckPoint;
  s32 direction;
  s32 firstFrame;
  s32 lastFrame;
  Hash sound;
};

// The camera distance limits of "TestAnim".
constexpr f32 kTestAnimNearest = 51.2f;
constexpr f32 kTestAnimFarthest = 6400.0f;

// The moves "Test" read on the current screen (null when it runs none).
const Array<InnerDBMoves, 4>* GetTestMoves();

CBehavior* MakeTestAnimProcess();
CBehavior* MakeTestProcess();
