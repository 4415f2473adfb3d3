#pragma once
// Running code against a full disk, in a forked child so that nothing of it
// reaches the test process:
//   FULL_DISK_FSIZE  the child's files cannot grow past the limit
//                    (setrlimit(RLIMIT_FSIZE) with SIGXFSZ ignored, inherited by
//                    the programs it starts): a write past it fails with
//                    EFBIG. Works on every machine.
//   FULL_DISK_ULIMIT the same limit as a plain `ulimit -f` sets it: SIGXFSZ
//                    keeps its default, so a program that does not ignore
//                    it itself dies of it at the first write past the limit.
//   FULL_DISK_TMPFS  the folder is a fresh tmpfs of the limit's size in a
//                    private mount namespace of the child (gone with it): a
//                    write fails with ENOSPC. Needs the right to mount (root);
//                    Available() says whether the machine allows it.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "tests/support/ChildCheck.h"

enum FullDiskKind { FULL_DISK_FSIZE, FULL_DISK_TMPFS, FULL_DISK_ULIMIT };

// available false: the kind cannot be made here (skip); failure empty when
// the check held.
typedef ChildCheckRun FullDiskRun;

// The check gets the folder on the full disk (empty at the start) and a
// scratch folder on a disk with room; it returns "" when everything held,
// otherwise what went wrong.
typedef std::function<std::string(const std::string& full, const std::string& scratch)> FullDiskCheck;
// Makes inputs in the scratch folder before the disk is full (the file size
// limit would stop them too).
typedef std::function<void(const std::string& scratch)> FullDiskSetup;

FullDiskRun RunOnFullDisk(FullDiskKind kind, u64 limitBytes, const FullDiskCheck& check,
                          const FullDiskSetup& setup = nullptr);

// The system's text for the error a write gets on the kind of full disk.
std::string FullDiskReason(FullDiskKind kind);
const char* FullDiskName(FullDiskKind kind);

// The names in a folder ("." and ".." left out), sorted.
std::vector<std::string> FolderNames(const std::string& dir);
// The same names in one line, a space between each two.
std::string FolderListing(const std::string& dir);

// A whole file's bytes ("" when it cannot be read).
std::string ReadAll(const std::string& path);
// Writes a file plainly (the state a test starts from); false on any error.
bool WriteText(const std::string& path, const std::string& text);
