#pragma once
// The start-up chain of the engine's layers. Each layer has one start-up
// function that installs the hooks through which the layers below it ask
// that layer questions, after it has run the start-up function of the layer
// below it (so where two layers answer the same question, the higher one's
// answer stays). The host calls the top of the chain (InstallEngineHooks, host) before
// its window exists; a test program calls the function of the layer it
// tests, the very function the host's chain runs.
//
// The core is the bottom of the chain: it asks no layer anything, so its
// start-up installs nothing. Calling it again changes nothing.
void InstallCoreHooks();
