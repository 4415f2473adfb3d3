#pragma once
// The abort question of the directory tools (RFile::ScanDir, the mirroring
// and copying walks and the zip tools, engine/core/DirTools.cpp).
//
// A long walk stops early when the user asks it to. The tools cannot see the
// host's progress bar, so the host installs the question at start-up; with
// none installed nothing is aborted.
#include "engine/core/Types.h"

// Non-zero once the user asked to abort.
typedef u8 (*DirToolsAbortQuestion)();
// Installs the question (null: none).
void SetDirToolsAbortQuestion(DirToolsAbortQuestion question);
DirToolsAbortQuestion GetDirToolsAbortQuestion();
