/*
 * Checks the data root's archive and parameter store, turning each check into a DataRootFile that
 * is fine, missing or damaged. An existence test comes first, so a missing file never reaches its
 * loader. Otherwise a HostLogErrorCatcher made just before the load keeps the loader's last logged
 * error as the reason. DescribeDataRootProblems turns the records that are not fine into the
 * player's message.
 */
#include "host/DataRootCheck.h"

#include "engine/core/PakDAT.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "host/HostLog.h"

namespace {

const char kArchive[] = "Game";
const char kArchiveFile[] = "Game.pak";
const char kParameters[] = "params+";
const char kParametersFile[] = "params+.bin";

// A loader that refused its file without a word of its own still gets one.
const char kUnreadable[] = "it cannot be read";

DataRootFile Damaged(const char* name, const HostLogErrorCatcher& caught) {
  DataRootFile file;
  file.name = name;
  file.state = DATA_ROOT_FILE_DAMAGED;
  // A loader that logged nothing leaves Last() empty, so fixed words stand in and the sentence
  // still has a reason.
  file.reason = caught.Last().empty() ? kUnreadable : caught.Last();
  return file;
}

DataRootFile Missing(const char* name) {
  DataRootFile file;
  file.name = name;
  file.state = DATA_ROOT_FILE_MISSING;
  return file;
}

}  // namespace

DataRootFile MountGameArchive() {
  if (!RFile::FileExists(kArchiveFile)) return Missing(kArchiveFile);
  HostLogErrorCatcher caught;
  if (!PakDAT::Mount(kArchive)) return Damaged(kArchiveFile, caught);
  DataRootFile file;
  file.name = kArchiveFile;
  return file;
}

DataRootFile LoadStartupParameters(RDb& params) {
  // Exists finds the store in the mounted archive or on disk, so the archive is mounted first.
  if (!RFile::Exists(kParametersFile)) return Missing(kParameters);
  HostLogErrorCatcher caught;
  if (!params.Load(kParameters)) return Damaged(kParameters, caught);
  DataRootFile file;
  file.name = kParameters;
  return file;
}

std::string DescribeDataRootProblems(const std::vector<DataRootFile>& files, const std::string& root) {
  std::string text;
  for (const DataRootFile& f : files) {
    if (f.state == DATA_ROOT_FILE_OK) continue;
    // A newline goes only between sentences: one missing Game.pak alone gives one sentence with no
    // trailing newline.
    if (!text.empty()) text += '\n';
    if (f.state == DATA_ROOT_FILE_MISSING)
      text += f.name + " is missing from the data root " + root + ".";
    else
      text += f.name + " in the data root " + root + " is damaged: " + f.reason + ".";
  }
  return text;
}
