#pragma once
// The outside programs of the developer tools and the tool windows' kept
// settings (window geometry), in one settings file of the user: the toolkit's
// configuration file "<home>/.dorvelkin-tools", group "Tools" for programs:
//
//   Tools/VersionControl  the client the editor's Commit and Update run as
//                         "<client> commit|update <path>"; "rabbitvcs"
//   Tools/CharMap         the character map; "gucharmap"
//   Tools/Browser         the web browser the editor opens a page with;
//                         "xdg-open"
//   Tools/BugTracker      the address of the project's bug tracker; no
//                         default: without it the text editor has no
//                         "Report a Bug" tool
//
// A program is run by name (PATH) or path, never through a shell.
#include <string>

class wxConfigBase;
struct wxRect;

enum ToolProgramKind { TOOL_VERSION_CONTROL, TOOL_CHARMAP, TOOL_BROWSER, TOOL_BUG_TRACKER };

// The program set for the tool, else its default ("" for the bug tracker).
std::string GetToolProgram(ToolProgramKind kind);
// The setting's name ("Tools/VersionControl", ...).
const char* GetToolProgramKey(ToolProgramKind kind);
// The settings file in use (made on first use); SetToolConfigFile points it
// at another file (tests; "" returns to the user's file).
wxConfigBase* GetToolConfig();
void SetToolConfigFile(const std::string& path);

// Window geometry under a group of the settings: "<prefix>.x", ".y", ".w",
// ".h", ".maximized". Load gives false when the group has no "<prefix>.x".
void SaveWindowGeometry(const wxRect& rect, bool maximized, const char* group, const char* prefix);
bool LoadWindowGeometry(wxRect* rect, bool* maximized, const char* group, const char* prefix);
