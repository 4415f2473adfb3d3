/*
 * One global overlay gathers formatted debug text into a fixed text block with per-entry positions
 * and draws it as text packets through a replaceable drawer. A second part keeps a bounded list of
 * log lines under a mutex so other threads can add to it. Create installs the instance, and the
 * static print functions act on the current instance, doing nothing when there is none or it is
 * hidden. Clear resets the queued entries and Draw sends them out, so text queued during a frame
 * appears at that frame's Draw; Destroy removes the instance under the log lock.
 */
#include "engine/render/DebugOverlay.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "engine/core/FastString.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/RMultithreading.h"
#include "engine/device/Input.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/OTable.h"
#include "engine/render/ScreenMapping.h"

namespace {

// The renderer's text-packet drawing.
const DebugOverlay::TextDrawer kRendererDrawer = &OTable::DrawTextPacket;

// The name of the debug font.
const Hash& DebugFontName() {
  static const Hash name("f_dbg");
  return name;
}

// The log lines' lock, made with the overlay's state.
struct LogLock {
  RMutex mutex;
  // The mutex is ready as soon as the overlay state is first built.
  LogLock() { mutex.Init(); }
};
// The overlay instance, its text drawer and the lock of its log lines.
struct OverlayState {
  // Atomic so Destroy can take the instance out in one exchange.
  std::atomic<DebugOverlay*> current{nullptr};
  DebugOverlay::TextDrawer drawer = nullptr;
  LogLock logLock;
};

OverlayState& Overlay() {
  static OverlayState s;
  return s;
}

}  // namespace

DebugOverlay::~DebugOverlay() { Release(); }

// A second call finds every pointer null and frees nothing more.
void DebugOverlay::Release() {
  if (m_font) GetFontList().Release(m_font);
  m_font = nullptr;
  std::free(m_text);
  std::free(m_entries);
  m_text = nullptr;
  m_entries = nullptr;
  m_cursor = 0;
  m_count = 0;
}

// The argument is not used. The instance is set before the font is fetched and reset to null if
// setup fails.
DebugOverlay* DebugOverlay::Create(u32) {
  DebugOverlay* overlay = new DebugOverlay();
  Overlay().current = overlay;
  overlay->m_font = GetFontList().Get(DebugFontName(), 0);
  if (overlay->m_font) {
    // The overlay's font is drawn as loaded: no loader flag.
    if (overlay->m_font->data) overlay->m_font->data->reserved = 0;
    overlay->m_text = static_cast<char*>(std::malloc(TEXT_BYTES));
    overlay->m_entries = static_cast<Entry*>(std::malloc(ENTRY_BYTES));
  }
  if (!overlay->m_font || !overlay->m_text || !overlay->m_entries) {
    LogError(LOG_ENGINE, "Can't initialize debug font!");
    delete overlay;
    Overlay().current = nullptr;
    return nullptr;
  }
  overlay->m_cursor = 0;
  overlay->m_count = 0;
  // Queued text starts in white.
  GetTextState().colour = 0xFFFFFFFFu;
  overlay->m_visible = 1;
  return overlay;
}

void DebugOverlay::Destroy() {
  DebugOverlay* overlay;
  {
    // Another thread may be adding a log line to this overlay.
    RMutexLock lock(Overlay().logLock.mutex);
    // Under the lock, so AddLogLine either finishes before this or sees no instance.
    overlay = Overlay().current.exchange(nullptr);
    if (overlay) overlay->m_log.Clear();
  }
  // The delete runs outside the lock, once no other thread can reach the overlay.
  delete overlay;
}

void DebugOverlay::SetInstance(DebugOverlay* overlay) { Overlay().current = overlay; }
DebugOverlay* DebugOverlay::GetInstance() { return Overlay().current; }

void DebugOverlay::SetVisible(u8 visible) {
  // Both the overlay and its log take the same visibility.
  if (DebugOverlay* o = Overlay().current) o->m_visible = o->m_logVisible = visible;
}

void DebugOverlay::SetLine(u8 line) {
  if (DebugOverlay* o = Overlay().current) o->m_line = line;
}

void DebugOverlay::Clear() {
  if (DebugOverlay* o = Overlay().current) {
    o->m_cursor = 0;
    o->m_count = 0;
    o->m_line = 0;
  }
}

s32 DebugOverlay::GetLineHeight() {
  DebugOverlay* o = Overlay().current;
  return o && o->m_font ? o->m_font->GetLineHeight() : 0;
}

u8 DebugOverlay::IsVisible() {
  DebugOverlay* o = Overlay().current;
  return o ? o->m_visible : 0;
}

void DebugOverlay::NotifyFont() {
  DebugOverlay* o = Overlay().current;
  if (o && o->m_font) o->m_font->Idle();
}

namespace {
// Positions far off the screen stay off it.
s16 ClampPosition(s64 v) { return static_cast<s16>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
}  // namespace

void DebugOverlay::Queue(s64 x, s64 y, const char* text) {
  // Text is dropped when hidden, when there is no text block, or when every entry is in use.
  if (!m_visible || !m_text || m_count >= static_cast<s32>(MAX_ENTRIES)) return;
  const size_t length = std::strlen(text);
  // The text and its terminator must fit below the end of the block.
  if (m_cursor + length >= TEXT_BYTES) return;
  // The terminator is stored too, so the entry's offset reads as a C string at draw time. Example:
  // cursor 10 and length 5 use bytes 10 .. 15.
  std::memcpy(m_text + m_cursor, text, length + 1);
  Entry& entry = m_entries[m_count++];
  entry.text = m_cursor;
  entry.x = ClampPosition(x);
  entry.y = ClampPosition(y);
  m_cursor += static_cast<u32>(length + 1);
}

DebugOverlay* DebugOverlay::Printing() {
  DebugOverlay* o = Overlay().current;
  return o && o->m_visible ? o : nullptr;
}

void DebugOverlay::QueueV(s64 x, s64 y, const char* format, va_list args) {
  FastString<1024> text;
  // A missing format or a failed format leaves nothing queued.
  if (format && text.PrintfV(format, args)) Queue(x, y, text.c_str());
}

void DebugOverlay::Print(const char* format, ...) {
  DebugOverlay* o = Printing();
  if (!o) return;
  va_list args;
  va_start(args, format);
  // y is line times line height; the line advances even when the text was not queued.
  o->QueueV(0, static_cast<s64>(o->m_line) * GetLineHeight(), format, args);
  va_end(args);
  ++o->m_line;
}

void DebugOverlay::PrintAt(s32 column, s32 row, const char* format, ...) {
  DebugOverlay* o = Printing();
  if (!o) return;
  // Cells are square, so the column is also scaled by the line height.
  const s64 cell = GetLineHeight();
  va_list args;
  va_start(args, format);
  o->QueueV(column * cell, row * cell, format, args);
  va_end(args);
}

void DebugOverlay::PrintAtPixel(s32 x, s32 y, const char* format, ...) {
  DebugOverlay* o = Printing();
  if (!o) return;
  va_list args;
  va_start(args, format);
  o->QueueV(x, y, format, args);
  va_end(args);
}

void DebugOverlay::AddLogLine(const char* format, ...) {
  if (!format) return;
  RMutexLock lock(Overlay().logLock.mutex);
  DebugOverlay* o = Overlay().current;
  if (!o) return;
  // At the limit the oldest line goes first.
  if (o->m_log.Count() >= static_cast<s32>(MAX_LOG_LINES)) o->m_log.Remove(o->m_log.First());
  NODE<RString>* node = o->m_log.AddNew();
  if (!node) return;
  va_list args;
  va_start(args, format);
  node->data.PrintfV(format, args);
  va_end(args);
}

// Reads this overlay's log, not the current instance's, copying at most max lines.
s32 DebugOverlay::CopyLog(RString* out, s32 max) {
  RMutexLock lock(Overlay().logLock.mutex);
  s32 n = 0;
  for (NODE<RString>* node = m_log.First(); node && n < max; node = node->next) out[n++] = node->data;
  return n;
}

void DebugOverlay::DrawLog(u32 firstRow) {
  DebugOverlay* o = Overlay().current;
  if (!o) return;
  if (Input* pad = Input::Get(0)) {
    // The toggle is read before the lock is taken.
    if (pad->Pressed() == LOG_TOGGLE_BUTTON) o->m_logVisible = !o->m_logVisible;
  }
  RMutexLock lock(Overlay().logLock.mutex);
  if (!o->m_logVisible) return;
  s32 row = static_cast<s32>(firstRow);
  for (NODE<RString>* node = o->m_log.First(); node; node = node->next)
    PrintAt(0, row++, "%s", node->data.c_str());
}

void DebugOverlay::SetTextDrawer(TextDrawer drawer) { Overlay().drawer = drawer; }

void DebugOverlay::Draw() {
  DebugOverlay* o = Overlay().current;
  if (!o || !o->m_font || !o->m_visible) return;
  FontPrint::SetPrintParam(0.0f);
  TextState& state = GetTextState();
  state.colour = TEXT_COLOUR;
  FontPrint::SetLineSpacing(0);
  FontPrint::SetAlignment(ALIGN_LEFT);
  state.priority = 0;
  FontPrint::SetShadow(0, 0xFF000000u, 1);

  // Converts positions from the top-left corner to a centred origin with y up: on a 640 x 480
  // screen, entry (0, 0) becomes packet (-320, 240).
  const s32 widthOffset = -static_cast<s32>(static_cast<f32>(BlueRoses::GetLogicalWidth()) * 0.5f);
  const s32 heightOffset = -static_cast<s32>(static_cast<f32>(BlueRoses::GetLogicalHeight()) * 0.5f);
  BlueRoses::ClearDepth();

  // Without a drawer of its own the renderer's text-packet drawing is used.
  const TextDrawer drawer = Overlay().drawer ? Overlay().drawer : kRendererDrawer;
  // Every font of the font list is a FontOAM (fonts are loaded only by it).
  FontOAM* font = static_cast<FontOAM*>(o->m_font);
  // The packets are drawn as the on-screen table draws its own.
  const u32 fog = BlueRoses::BeginOSDProjection(0);
  for (s32 i = 0; i < o->m_count; ++i) {
    const Entry& entry = o->m_entries[i];
    TextPacket packet;
    // Zeroed so any field not set below is 0.
    std::memset(&packet, 0, sizeof packet);
    packet.draw = drawer;
    packet.font = font;
    packet.text = o->m_text + entry.text;
    packet.x = static_cast<s16>(entry.x + widthOffset);
    packet.y = static_cast<s16>(-(entry.y + heightOffset));
    packet.color = TEXT_COLOUR;
    drawer(&packet);
  }
  // The value returned by BeginOSDProjection is handed back here.
  BlueRoses::EndOSDProjection(fog);
}
