#pragma once
// The two files of a data root that the host needs before the game can
// start: the archive "Game.pak" (mounted, so that every later read looks in
// it first) and the start-up parameters "params+" (".bin", from the archive
// or the disk). Each is found fine, missing, or damaged: present but refused
// by its loader, whose own error message (logged as ever) is kept as the
// reason. A root with either file missing or damaged cannot start the game:
// the host tells the player which file and why (DescribeDataRootProblems)
// and ends the launch.
//
// Both checks read relative to the file layer's current folder: the data
// root at start-up.
#include <string>
#include <vector>

class RDb;

enum DataRootFileState { DATA_ROOT_FILE_OK, DATA_ROOT_FILE_MISSING, DATA_ROOT_FILE_DAMAGED };

struct DataRootFile {
  std::string name;  // as the player knows it: "Game.pak", "params+"
  DataRootFileState state = DATA_ROOT_FILE_OK;
  std::string reason;  // damaged: the loader's words
};

// Mounts the archive "Game" ("Game.pak"); a missing file is not tried.
DataRootFile MountGameArchive();
// Loads "params+" into params; a store found nowhere is not tried.
DataRootFile LoadStartupParameters(RDb& params);

// One sentence a file that is not fine, one line each, "" when all are:
//   "Game.pak is missing from the data root /x/Data/."
//   "params+ in the data root /x/Data/ is damaged: <reason>."
std::string DescribeDataRootProblems(const std::vector<DataRootFile>& files, const std::string& root);
