#pragma once
// The tester's bug note: one record appended to "BugNotes.txt" in the save
// folder. A record is, each line ended by "\r\n":
//   "Level \t: " the platform name, " - " and the running levels' names,
//   "Date \t: " MM/DD/YY " - " HH:MM:SS,
//   the location ("Location: x; y; z;" of the game's followed actor, divided
//   by 256, or empty),
//   the note exactly as typed (never used as a format),
//   80 '-', and an empty line.
#include <ctime>
#include <string>

class GameInfo;

// The location line of the game object's followed actor; "" without one.
std::string BugNoteLocation(const GameInfo* game);
// The whole record.
std::string FormatBugNote(const std::string& level, const std::tm& when, const std::string& location,
                          const std::string& note);
// The file the notes go to: the save folder's "BugNotes.txt", as a file-layer
// name ("host:" form when the save folder is one).
std::string BugNoteFileName();
// Appends the record in one write; false (with a log line naming the file)
// when the file cannot be opened or written.
bool AppendBugNote(const std::string& fileName, const std::string& record);
