#pragma once
// The level process: the five operations of "GenericProcess", under which
// every level runs on either screen (ProcessManager.h). Each first makes the
// current screen's pool and level data current.
//
// Init loads the level named by the slot's parameter through the game
// object (GameInfo::LoadLevel) and starts a video background. Update polls
// the keyboard and, with level data, runs the frame: menu timelines paused
// or resumed by the screen's menu readiness, the message boxes, then the
// level behaviour and the actors (only the lights and the "pointer" menu
// actor while a modal message box is open), the pending menu action and the
// camera step. Draw draws the level with the renderer's camera (frame time 0
// while a message box is open), the message boxes and the overlay. Exit
// unloads the level through the game object.
//
// A level with a video background runs only its video: Init plays it,
// Update steps it, Exit closes it and leaves the level in the slot, where
// the next LoadLevel frees it. GUI thread only.
#include "engine/core/Types.h"


// A video background's video, as the level process drives it. The host's
// video player (LevelData::SetVideoPlayer) opens videos of this kind: its
// Open returns a LevelVideo, which the level data holds and hands back to
// the player's Close when the level goes.
class LevelVideo {
 public:
  virtual ~LevelVideo() = default;
  // Starts the loaded video; 0 without media.
  virtual s32 Play() = 0;
  // The per-frame step (starts or restarts the video as needed).
  virtual void Update() = 0;
  // Ends the media; the player keeps the video until the level goes.
  virtual void Close() = 0;
};

void GenericProcess_Init();
void GenericProcess_Update();
void GenericProcess_Draw();
void GenericProcess_Refresh();
void GenericProcess_Exit();

// Whether the level file of a level name ("/levels/<name>.bin") exists, in
// the archives or on disk.
bool GenericProcess_LevelExists(const char* name);
