/*
 * Builds bug-note text and appends it to a file in the save folder. BugNoteLocation gives the
 * followed actor's position line, or an empty string. FormatBugNote puts level, date, location and
 * note into one record ending with a dash line and a blank line. AppendBugNote maps the path to
 * the host and adds the record to the end of the file.
 */
#include "host/BugNote.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/device/EEPROM_File.h"
#include "engine/scene/Actor.h"
#include "engine/scene/GameInfo.h"

namespace {
struct FileCloser {
  // Lets unique_ptr close the file on every return path.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

std::string BugNoteLocation(const GameInfo* game) {
  const Actor* actor = game ? game->GetFollowedActor() : nullptr;
  if (!actor) return std::string();
  const RVector& p = actor->GetTransform().transform.position;
  char text[160];
  // Each coordinate is divided by 256 before printing; 768 prints as 3.000.
  std::snprintf(text, sizeof(text), "Location: %6.3f; %6.3f; %6.3f;", static_cast<double>(p.x / 256.0f),
                static_cast<double>(p.y / 256.0f), static_cast<double>(p.z / 256.0f));
  return text;
}

std::string FormatBugNote(const std::string& level, const std::tm& when, const std::string& location,
                          const std::string& note) {
  char date[64];
  // Prints month/day/two-digit year; tm_mon counts from 0 and tm_year from 1900, hence the +1 and
  // the % 100.
  std::snprintf(date, sizeof(date), "%02d/%02d/%02d - %02d:%02d:%02d", when.tm_mon + 1, when.tm_mday,
                when.tm_year % 100, when.tm_hour, when.tm_min, when.tm_sec);
  std::string out;
  out += "Level \t: " + level + "\r\n";
  out += std::string("Date \t: ") + date + "\r\n";
  out += location + "\r\n";
  out += note + "\r\n";
  out += std::string(80, '-') + "\r\n";
  out += "\r\n";
  return out;
}

std::string BugNoteFileName() {
  std::string folder = EEPROM_File::GetSaveFolder().c_str();
  return folder + "BugNotes.txt";
}

bool AppendBugNote(const std::string& fileName, const std::string& record) {
  std::string host;
  if (!RFile::MapToHost(fileName.c_str(), host)) {
    LogError(LOG_GAME, "Bug note %s: the path does not fit", fileName.c_str());
    return false;
  }
  // Opened for appending in binary mode, so earlier notes are kept and the "\r\n" line ends are
  // written unchanged.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(host.c_str(), "ab"));
  if (!file) {
    LogError(LOG_GAME, "Bug note %s: cannot open it (%s)", host.c_str(), std::strerror(errno));
    return false;
  }
  // The flush is checked too, so that data still buffered when the write returns still counts as
  // an error if it cannot be written.
  if (std::fwrite(record.data(), 1, record.size(), file.get()) != record.size() || std::fflush(file.get()) != 0) {
    LogError(LOG_GAME, "Bug note %s: cannot write it (%s)", host.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}
