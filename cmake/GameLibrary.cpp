// The Game shared library is built from the whole of the engine and game
// static library; this unit only gives the linker a source of its own.
