// The Game shared library is built from the whole of the layer libraries;
// this unit only gives the linker a source of its own. The library exports
// only the names listed in cmake/Game.map (LaunchEmulator, GetAiList), which
// are defined with C linkage (extern "C") where they are written.
