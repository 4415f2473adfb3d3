#pragma once
// The debug overlay: developer text drawn over a view with the debug font
// "f_dbg", and a log of the last 16 messages that pad 0's button 0x4 shows
// and hides.
//
// Each GL view owns one overlay and makes it current before its frame; every
// function here acts on the current overlay and does nothing without one.
// Texts are queued during the frame into two fixed 64 KB blocks (characters,
// and entries of text offset and position) and drawn in one pass at the end
// of the view frame. Queue positions are pixels from the top left of the
// logical screen.
//
// Only the log lines are shared between threads: AddLogLine may be called from
// any thread and takes the process-wide log mutex. Everything else belongs to
// the GUI thread.
#include <cstdarg>

#include "engine/core/DLIST.h"
#include "engine/core/RString.h"
#include "engine/core/Types.h"

class FontPrint;
struct OTPacket;

class DebugOverlay {
 public:
  enum : u32 {
    TEXT_BYTES = 65536,
    ENTRY_BYTES = 65536,
    MAX_LOG_LINES = 16,
    LOG_TOGGLE_BUTTON = 0x4,
    TEXT_COLOUR = 0xFF00DCDC
  };

  // A queued text: its offset in the text block and its position.
  struct Entry {
    u32 text;
    s16 x, y;
  };
  static_assert(sizeof(Entry) == 8, "an entry is 8 bytes");
  enum : u32 { MAX_ENTRIES = ENTRY_BYTES / sizeof(Entry) };

  // Makes a new overlay current and takes the font "f_dbg" from the font
  // list. Without the font it logs "Can't initialize debug font!", leaves no
  // overlay current and returns null.
  static DebugOverlay* Create(u32 unused = 0);
  // Releases the font, frees the blocks and the log lines, deletes the
  // current overlay; nothing is current afterwards.
  static void Destroy();

  static void SetInstance(DebugOverlay* overlay);
  static DebugOverlay* GetInstance();

  // Sets both the text and the log visibility.
  static void SetVisible(u8 visible);
  static void SetLine(u8 line);
  // Empties the queue and restarts at line 0 (the log lines stay).
  static void Clear();
  // The debug font's line height in pixels; 0 with no overlay or font.
  static s32 GetLineHeight();
  static u8 IsVisible();
  static void NotifyFont();

  // Printing, printf-style through a 1024-byte buffer. Nothing happens
  // without a current overlay or while it is not visible.
  // At x 0 on the next line; the line advances only while visible.
  static void Print(const char* format, ...);
  // At a square cell one line height wide.
  static void PrintAt(s32 column, s32 row, const char* format, ...);
  static void PrintAtPixel(s32 x, s32 y, const char* format, ...);

  // Appends a log line, dropping the oldest of 16; visible or not, from any
  // thread.
  static void AddLogLine(const char* format, ...);
  // Toggles the log's visibility on a new press of button 0x4 alone on pad 0,
  // then, while the log is visible, prints its lines from the row down.
  static void DrawLog(u32 firstRow);
  // Draws the queued texts as text packets while the overlay is visible; the
  // queue stays until Clear.
  static void Draw();

  // The function that draws each text packet; tests may put a recorder in
  // its place (null restores the renderer's).
  typedef void (*TextDrawer)(OTPacket* packet);
  static void SetTextDrawer(TextDrawer drawer);

  // Inspection.
  FontPrint* GetFont() const { return m_font; }
  s32 GetCount() const { return m_count; }
  const char* GetText(s32 i) const { return m_text + m_entries[i].text; }
  const Entry& GetEntry(s32 i) const { return m_entries[i]; }
  u32 GetTextUsed() const { return m_cursor; }
  u8 GetLine() const { return m_line; }
  u8 GetVisible() const { return m_visible; }
  u8 GetLogVisible() const { return m_logVisible; }
  // A copy of the log lines, oldest first, taken under the log mutex.
  s32 CopyLog(RString* out, s32 max);

 private:
  DebugOverlay() = default;
  ~DebugOverlay();
  DebugOverlay(const DebugOverlay&) = delete;
  DebugOverlay& operator=(const DebugOverlay&) = delete;

  // Queues a copy of the text at the position (see the class comment),
  // held to the range of a position.
  void Queue(s64 x, s64 y, const char* text);
  // Formats through the 1024-byte print buffer and queues the text; an
  // over-long text is reported by the buffer and not queued.
  void QueueV(s64 x, s64 y, const char* format, va_list args);
  // The current overlay when it accepts text, else null.
  static DebugOverlay* Printing();
  void Release();

  FontPrint* m_font = nullptr;
  char* m_text = nullptr;
  Entry* m_entries = nullptr;
  u32 m_cursor = 0;
  s16 m_count = 0;
  u8 m_visible = 0;
  u8 m_line = 0;
  u8 m_logVisible = 0;
  DLIST<RString> m_log;
};
