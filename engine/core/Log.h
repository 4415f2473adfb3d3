#pragma once
// Debug output: three severities and a 32-bit category filter.
//
// A message passes to the sink of its severity when that sink is installed
// and every bit of its categories is set in the mask (categories 0 pass any
// mask). Sinks receive the format text and the caller's argument list
// unformatted; they format, decorate and store the text themselves.
// A message is one line without its line end: each sink ends the line.
// Callers name the categories with the constants below, never a number.
//
// Every function here may be called on any thread at any time. A message
// that began before a sink was replaced may still reach the old sink, so a
// sink must stay callable once installed; sinks guard their own state.
#include <cstdarg>

#include "engine/core/Types.h"

typedef void (*LogSink)(const char* format, va_list args);

// Categories in use.
enum : u32 {
  LOG_FILES      = 0x2,         // file layer and archives
  LOG_DEVICES    = 0x4,         // microphone, speech, tilt, camera behaviours
  LOG_TOOL_TEXT  = 0x20,        // the tool windows' text log
  LOG_IMAGES     = 0x80,        // images and textures
  LOG_SOUND      = 0x100,       // sound effects and the sound engine
  LOG_SAVE       = 0x400,       // the save manager
  LOG_PAK_STATS  = 0x800,       // archive read statistics
  LOG_TEMPLATES  = 0x1000,      // actor templates
  LOG_LEVELS     = 0xFF000,     // levels, actors, timelines and physics
  LOG_BEHAVIOURS = 0x100000,    // game behaviours
  LOG_ENGINE     = 0xFFF,       // general engine messages
  LOG_GAME       = 0xFFFFFFF,   // the game model
  LOG_TOOLS      = 0x80000000u  // tool windows and external commands
};

void LogInfo(u32 categories, const char* format, ...);
void LogWarning(u32 categories, const char* format, ...);
void LogError(u32 categories, const char* format, ...);

// Installs the three sinks (any may be null) and sets the mask to all ones.
void SetLogOutputs(LogSink info, LogSink warning, LogSink error);
// Removes the sinks and sets the mask to 0.
void ClearLogOutputs();

void SetLogMask(u32 mask);
void AddLogMask(u32 bits);
void ToggleLogMask(u32 bits);
u32 GetLogMask();
bool IsLogMaskSet(u32 bits);
