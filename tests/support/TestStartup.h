#pragma once
// The start-up of the running test program: the start-up function of the
// layer the program tests (CoreHooks.h, DeviceHooks.h, RenderHooks.h, ...),
// the very function the host's start-up chain runs. The program's entry
// point runs it before the tests; a test that replaced hooks runs it again
// to put back what the program started with.
void RunProgramStartup();
