#pragma once
// The host's start-up wiring of the engine: every question a lower layer asks
// a higher one is answered through a hook installed here, before the
// renderer starts. The directory tools ask the progress bar whether to abort,
// the renderer's start makes the views forget the current one, the scene
// runtime installs its screen slots and actor placement into the renderer;
// the touch point asks the process slots which screen takes pointer input and
// whether a process change runs, and the renderer for the screen sizes; the
// camera uploads its frames through the renderer's textures; the speech
// recogniser's thread writes its progress on the debug overlay's log; the
// level data plays video backgrounds in the current GL view.
// Calling it again changes nothing.
void InstallEngineHooks();
