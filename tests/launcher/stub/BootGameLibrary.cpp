// The boot game as a library, for the launcher's tests of the boot title:
// the Game library's layers and exports (LaunchEmulator, GetAiList) without
// the unit that installs the game model as the host's game factory
// (cmake/GameLibrary.cpp), so that LaunchEmulator makes the host's boot game
// (host/BootGame.h). The linker needs a source of the library's own; this is
// it.
namespace {
[[maybe_unused]] const int kBootGameLibrary = 0;
}  // namespace
