/*
 * Records screens read back from GL into an AVI movie through an AviWriter. Open checks the sizes,
 * creates the writer for frames screensPerFrame screens tall and allocates a one-screen read
 * buffer and a whole-frame buffer. The caller fills the read buffer and calls WriteFrame once per
 * screen, and the frame goes to the writer after its last screen. Messages go through a
 * replaceable handler.
 */
#include "engine/render/RMovieRecorder.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace {

// Always logs; the message box appears only while the main loop runs, so reports made at startup
// or shutdown are log lines only.
void DefaultMessage(const char* text, const char* title) {
  LogError(LOG_FILES, "%s: %s", title, text);
  if (wxTheApp && wxTheApp->IsMainLoopRunning())
    wxMessageBox(wxString::FromAscii(text), wxString::FromAscii(title), wxOK | wxICON_EXCLAMATION);
}

struct MovieRecorderState {
  MovieMessageHandler message = DefaultMessage;
};

MovieRecorderState& Recorder() {
  static MovieRecorderState s;
  return s;
}

}  // namespace

// A null handler restores the default.
void SetMovieMessageHandler(MovieMessageHandler handler) { Recorder().message = handler ? handler : DefaultMessage; }

RMovieRecorder::~RMovieRecorder() { Close(); }

bool RMovieRecorder::Open(u32 unused, const char* file, u32 fps, s32 width, s32 height, s32 screensPerFrame) {
  (void)unused;
  (void)fps;
  if (m_open) Stop();
  // Accepts 1..8192 pixels each way and 1..4 screens per frame.
  if (width <= 0 || height <= 0 || screensPerFrame <= 0 || screensPerFrame > 4 || width > 8192 || height > 8192) {
    LogError(LOG_FILES, "movie: cannot record screens of %dx%d, %d per frame", width, height, screensPerFrame);
    return false;
  }
  m_screensPerFrame = screensPerFrame;
  m_screenIndex = 0;
  // Frames are the screens stacked, so 640x480 at 2 per frame makes 640x960 frames, always at 30
  // per second.
  if (!m_avi.Open(file, (u32)width, (u32)(height * screensPerFrame), 30, m_format, m_sizeLimit)) {
    Recorder().message("Could not open file!", "ERROR");
    Close();
    return false;
  }
  m_width = width;
  m_height = height;
  // One screen at 4 bytes a pixel: 640x480 is 1,228,800 bytes. The read buffer starts zeroed.
  const size_t screen = (size_t)width * height * 4;
  m_frameBuffer = (u8*)std::malloc(screen * screensPerFrame);
  m_readBuffer = (u8*)std::calloc(screen, 1);
  if (!m_frameBuffer || !m_readBuffer) {
    LogError(LOG_FILES, "%s: no memory for the movie buffers", file);
    Close();
    m_open = false;
    return false;
  }
  m_frameCounter = 0;
  m_open = true;
  return true;
}

bool RMovieRecorder::WriteFrame() {
  if (!m_open || !m_frameBuffer || !m_readBuffer || !m_avi.IsOpen()) return false;
  // The first screen of a frame goes to the last slot, which is the top of a bottom-row-first
  // picture. With 2 per frame, screen 0 fills from byte height x row and screen 1 from byte 0.
  const s32 slot = m_screensPerFrame - m_screenIndex - 1;
  const size_t row = (size_t)m_width * 4;
  const u8* src = m_readBuffer;
  u8* dst = m_frameBuffer + (size_t)slot * m_height * row;
  // RGBA becomes B, G, R, 0xFF, and rows keep their order.
  for (size_t i = 0, n = (size_t)m_width * m_height; i < n; ++i, src += 4, dst += 4) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
    dst[3] = 0xFF;
  }
  if (++m_screenIndex < m_screensPerFrame) return true;
  m_screenIndex = 0;
  const s32 written = m_avi.WriteFrame(m_frameBuffer);
  if (written < 0) {  // the writer has closed: the recording ends
    const bool limit = m_avi.LimitReached();
    Stop();
    Recorder().message(limit ? "The movie file reached its size limit; recording stopped."
                    : "Could not write the movie file; recording stopped.",
              "Movie");
    return false;
  }
  // A zero return is not counted and makes the call false.
  if (written > 0) ++m_frameCounter;
  return written > 0;
}

bool RMovieRecorder::Stop() {
  if (!m_open) return false;
  // Still open unless the writer ended the movie itself (size limit, failure).
  const bool wasOpen = m_avi.IsOpen();
  // A writer that already closed itself counts as completed.
  const bool completed = !wasOpen || m_avi.Close();
  Close();
  m_open = false;
  return completed;
}

void RMovieRecorder::Close() {
  m_avi.Close();
  std::free(m_frameBuffer);
  std::free(m_readBuffer);
  // Nulling lets the destructor's Close follow Stop without a second free.
  m_frameBuffer = m_readBuffer = nullptr;
}
