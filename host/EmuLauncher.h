#pragma once
// EmuLauncher: the host window of the game. A frame holding one GL view per
// logical screen (the upper view "view", id 6001, and with two screens the
// lower view "view down", id 6002, sharing the first one's GL objects),
// driven by an 11 ms one-shot timer that runs one game frame per tick.
//
// Construction reads the command line (HostOptions.h), fixes the data root
// (made absolute, so that nothing that changes the process's folder breaks
// it) and the platform mode, lays the views out, shows the window (a GL
// context goes current only on a realised canvas) and runs the start-up
// sequence: screen slots, the archive "Game", the start-up words of
// "params+", the sound engine, the loading icon, the game object's Init,
// the logical screen size and the start-up levels; then one frame runs and
// the timer is armed. The start-up words are those of "params+" followed by
// the command line's (LaunchEmulator hands over the player's words), so a
// level or language the player names wins over the data root's.
//
// A data root whose "Game.pak" or "params+" is missing or damaged cannot
// start the game (DataRootCheck.h): each file is logged with what is wrong,
// the window hides and one message box names the files, missing or damaged
// with the loader's reason. Once it is dismissed the launch ends: nothing of
// the game starts, the window closes, the log's last line says why, and the
// owner (the launcher's application object) is told the exit code the
// process ends with (LaunchEmulator.h) before its client data becomes null.
//
// A tick re-arms the timer after its work, so paint, idle and pending events
// run between frames. While the window is active and not paused the tick
// runs UpdateFrame; otherwise it restarts the frame-time measure and flushes
// input, so no key edges appear on reactivation (sound plays on).
//
// The frame function is UpdateFrame, not wxWindow::Update: the toolkit's
// Update repaints and must keep its meaning.
//
// Closing (close box, system menu, Alt+F4, or the game's system state 4 at
// the end of a frame) stops the timer and destroys the window; the
// destructor tears down: loading icon, lower view then upper view (each ends
// its screen's process), the movie recorder, the game object, the sound
// engine, the archives; then it logs "Shutting Down EmuLauncher" (after the
// teardown's own lines, so the log ends with it), the owner's client data
// becomes null (the launcher ends at its next tick) and the log sinks are
// installed again.
//
// The keyboard table is sampled once a frame, by the host's input update,
// and frozen for the rest of the frame (RKEYBOARD::Freeze): the level
// processes' own updates of it change nothing, so the host and every screen
// read the same states and press edges.
//
// Host keys (press edges of the keyboard table, only the frame in which the
// key went down): F2 (341) writes a bug note, Print (319) takes screenshots:
// with one screen "+shot/<level>.jpg" below the data root (the upper
// start-up level, else the running level); with two, "<lower level or
// Screen_Down>.jpg" and the joined "Game.jpg" (first the view shown on top),
// each numbered when taken. Pictures and movie frames are read after a view
// drew and before its buffers swap.
#include <wx/frame.h>
#include <wx/timer.h>

#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "host/HostOptions.h"

class FontPrint;
class GameInfo;
class LogFrame;
class ProgressStatusBar;
class TextBrowser;
class wxMenu;
class QGLViewBase;
class RMovieRecorder;
class wxBoxSizer;
class wxStaticText;

enum : int {
  EMU_ID_FRAME = 6000,
  EMU_ID_UPPER_VIEW = 6001,
  EMU_ID_LOWER_VIEW = 6002,
  EMU_ID_TOGGLE_OVERLAY = 6005,
  EMU_ID_TOGGLE_SFX = 6006,
  EMU_ID_TOGGLE_MUSIC = 6007,
  EMU_ID_SELECT_LANGUAGE = 6008,
  EMU_ID_OPEN_TEXT_EDITOR = 6009,
  EMU_ID_RELOAD_LEVELS = 6010,
  EMU_ID_PAUSE = 6011,
  EMU_ID_SHOW_LOG = 6012,
  EMU_ID_SAVE_MOVIE = 6013,
  EMU_FRAME_TIMER_MS = 11,
  EMU_KEY_PRINT = 319,  // the toolkit's Print key code
  EMU_KEY_F2 = 341
};

class EmuLauncher : public wxFrame {
 public:
  // owner: the launcher's application object, or the parent window with the
  // option "-emulator"; its client data becomes null when the window goes.
  // game: the game object (owned from here on; null runs without one).
  // commandWords: start-up words of the command line, after "params+"'s.
  EmuLauncher(wxEvtHandler* owner, int argc, const char* const* argv, GameInfo* game,
              const std::vector<std::string>& commandWords = {});
  ~EmuLauncher() override;
  EmuLauncher(const EmuLauncher&) = delete;
  EmuLauncher& operator=(const EmuLauncher&) = delete;

  // One frame.
  void UpdateFrame();
  // What a timer tick does, given whether the window is the active one.
  void Tick(bool active);
  // The title (platform, " - ", level names; the requested title instead
  // when one was given, set once).
  void UpdateTitle(bool initial);
  // The outer size that makes the client area the base size times scale.
  wxSize GetSizeForScale(f32 scale);
  // Resizes to the scale rounded to half steps (at least 0.5), centred on
  // the display when asked.
  void SetScale(f32 scale, bool centre);
  // The size rule of a new client size (the user's or a proposal): the
  // window takes the half-step scale nearest to it (not centred) and the
  // frame-time measure restarts. False, nothing done, in full screen, while
  // the window is built or resized by the rule itself, or for an empty size.
  bool SnapToClientSize(const wxSize& client);
  // Exchanges the places of the two views (the process manager's callback).
  static void SwapScreens(void* window);

  // Joins the two views' last pictures (first on top, 8 black rows between)
  // into "<base>.jpg" below the data root, numbered when taken.
  bool SaveScreenshot(const char* base, QGLViewBase* first, QGLViewBase* second);
  // The movie command (6013): on asks for the file and starts recording
  // every frame (Motion JPEG, 30 per second); off stops it.
  void OnSaveMovie(wxCommandEvent& event);
  bool StartMovie(const std::string& path);
  void StopMovie();
  bool IsRecording() const;
  // Reads the view's finished picture (its screen rectangle of the back
  // buffer) as rows of R, G, B from the top into block, from offset on; the
  // block grows to hold it (what lies before the offset stays) and is kept
  // from one read to the next. False when there is nothing to read. Call it
  // between the view's frame and its swap.
  static bool ReadPictureAt(QGLViewBase* view, std::vector<u8>& block, size_t offset, u32* width, u32* height);
  static bool ReadPicture(QGLViewBase* view, std::vector<u8>& rgb, u32* width, u32* height) {
    return ReadPictureAt(view, rgb, 0, width, height);
  }
  // Asks for the note and appends it to the save folder's "BugNotes.txt".
  void WriteBugNote();

  // The developer tools (option "-tools", HostCommands.cpp): a menu
  // "Developer" with the commands 6005 to 6013 (6008: a "Language" submenu
  // whose entries carry the language index), each also on Ctrl+Shift and a
  // letter; the frame's status bar is a ProgressStatusBar (the
  // application's bar, whose "Abort" the directory tools poll) and a log
  // window follows the log. Without "-tools" none of it exists, and only the
  // movie command (6013) is bound.
  void OnToggleOverlay(wxCommandEvent& event);
  void OnToggleSfx(wxCommandEvent& event);
  void OnToggleMusic(wxCommandEvent& event);
  void OnSelectLanguage(wxCommandEvent& event);
  void OnOpenTextEditor(wxCommandEvent& event);
  void OnReloadLevels(wxCommandEvent& event);
  void OnPause(wxCommandEvent& event);
  void OnShowLog(wxCommandEvent& event);
  LogFrame* GetLogFrame() const { return m_logFrame; }
  ProgressStatusBar* GetProgressBar() const { return m_progressBar; }
  wxMenu* GetDeveloperMenu() const { return m_developerMenu; }
  // The last text editor opened (null once it is gone).
  TextBrowser* GetTextEditor() const;
  // The data root refused the game: the launch ends (the window is closing).
  bool IsLaunchRefused() const { return !m_refusal.empty(); }
  // What the player was told, "" when the game started.
  const std::string& GetRefusal() const { return m_refusal; }

  const HostOptions& GetOptions() const { return m_options; }
  const HostStartupWords& GetStartupWords() const { return m_startup; }
  QGLViewBase* GetUpperView() const { return m_upper; }
  QGLViewBase* GetLowerView() const { return m_lower; }
  wxStaticText* GetSeparator() const { return m_separator; }
  bool AreScreensSwapped() const { return m_swapped; }
  s32 GetBaseWidth() const { return m_baseWidth; }
  s32 GetBaseHeight() const { return m_baseHeight; }
  // The composed title: platform name, " - ", the running levels' names.
  const wxString& GetWindowTitle() const { return m_windowTitle; }
  bool IsPaused() const { return m_paused; }
  void SetPaused(bool paused) { m_paused = paused; }
  bool IsSfxOn() const { return m_sfxOn; }
  bool IsMusicOn() const { return m_musicOn; }

 private:
  void BuildWindow(wxEvtHandler* owner);
  void BuildDeveloperTools();
  void FillLanguageMenu();
  void UpdateStatusBar();
  void StartUp(const std::string& configFolder, const std::vector<std::string>& commandWords);
  // Tells the player why the game cannot start and ends the launch.
  void RefuseLaunch(const std::string& problems);
  // Runs the toolkit's events until the client area covers the display that
  // holds the window (at most timeoutMs); true when it does.
  bool WaitUntilDisplaySize(int timeoutMs = 2000);
  // The level name a screen shows in the title, or false while it fades.
  bool ScreenTitleName(s32 screen, const char** name) const;
  std::string RunningLevelName(s32 screen) const;
  std::string LevelTitleText() const;
  void RenderView(QGLViewBase* view, s32 screen);
  static void BeforeSwap(QGLViewBase* view, void* user);
  void TakeShots();
  void FeedMovie(s32 screen);

  void OnTimer(wxTimerEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);
  // A border dragged (where the toolkit reports it): the proposed size snaps
  // to the nearest half-step scale, the proposal becomes the new size.
  void OnSizing(wxSizeEvent& event);
  void OnMoving(wxMoveEvent& event);
  void OnMaximize(wxMaximizeEvent& event);

  s32 m_baseWidth = 0;
  s32 m_baseHeight = 0;
  QGLViewBase* m_upper = nullptr;
  QGLViewBase* m_lower = nullptr;
  wxStaticText* m_separator = nullptr;
  wxBoxSizer* m_sizer = nullptr;
  wxString m_windowTitle;
  std::string m_titleText, m_titleScratch;  // the title as set, and the one composed
  std::string m_labelText, m_labelScratch;  // the separator's label, the same way
  wxString m_requestedTitle;
  wxTimer m_timer;
  bool m_sfxOn = true;
  bool m_musicOn = true;
  bool m_paused = false;
  wxEvtHandler* m_owner = nullptr;
  bool m_swapped = false;
  bool m_sizing = false;
  bool m_closing = false;
  GameInfo* m_game = nullptr;
  FontPrint* m_minifont = nullptr;  // the reference that keeps it loaded
  bool m_soundStarted = false;
  unsigned long m_savedLogLevel = 0;
  RMovieRecorder* m_recorder = nullptr;
  HostOptions m_options;
  HostStartupWords m_startup;
  LogFrame* m_logFrame = nullptr;
  ProgressStatusBar* m_progressBar = nullptr;
  wxMenu* m_developerMenu = nullptr;
  TextBrowser* m_textEditor = nullptr;
  std::string m_refusal;  // why the launch ended before the game started

  // The pictures of the frame running now (for a Print press or the movie),
  // each read before its view's swap straight into its place in one block:
  // with one screen the picture; with two the picture shown on top, the
  // band of black rows, the other picture: the joined screenshot as it is
  // written, with the lower screen's own shot inside it.
  struct Placed {
    size_t offset = 0;
    u32 width = 0;  // 0: not read this frame
    u32 height = 0;
  };
  bool m_shotPending = false;
  std::vector<u8> m_frameRgb;
  Placed m_placed[2];  // by screen
  std::vector<u8> m_joined;  // a joined picture in another order than shown
  // Where a screen's picture goes in the block.
  size_t PlaceOf(s32 screen, u32 width, u32 height) const;
  bool IsJoinedAsShown() const;
};
