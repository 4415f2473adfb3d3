#pragma once
// Running code against a save folder that cannot be written, in a forked
// child so that nothing of it reaches the test process (as FullDisk does):
//   READ_ONLY_MODE   the folder's mode is 0555, as a player's folder whose
//                    write bits went: a write in it fails with EACCES. Root
//                    ignores the mode bits, so a root child first gives up
//                    the capabilities that let it (DAC override, DAC read and
//                    search, file owner). Works on every machine.
//   READ_ONLY_MOUNT  the folder is bound read-only onto itself in a private
//                    mount namespace of the child (gone with it), as a
//                    folder on a read-only medium: a write fails with EROFS.
//                    Needs the right to mount (root); the run says whether
//                    the machine allows it.
// The folder's mode is put back once the child has ended.
#include <functional>
#include <string>

#include "tests/support/ChildCheck.h"

enum ReadOnlyKind { READ_ONLY_MODE, READ_ONLY_MOUNT };

// available false: the kind cannot be made here (skip); failure empty when
// the check held.
typedef ChildCheckRun ReadOnlyRun;

// The check runs in the child while the folder is read-only; it returns ""
// when everything held, otherwise what went wrong.
ReadOnlyRun RunWithReadOnlyFolder(ReadOnlyKind kind, const std::string& folder,
                                  const std::function<std::string()>& check);

// The system's text for the error a write in the folder gets.
std::string ReadOnlyReason(ReadOnlyKind kind);
const char* ReadOnlyName(ReadOnlyKind kind);
