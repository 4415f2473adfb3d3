#include "host/EmuLauncher.h"

#include <wx/app.h>
#include <wx/cursor.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/PakDAT.h"
#include "engine/core/Platform.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/Keyboard.h"
#include "engine/device/RSound.h"
#include "engine/device/Touch.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/FrameServices.h"
#include "engine/render/RMovieRecorder.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Fader.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ProcessManager.h"
#include "engine/render/GlExtensions.h"
#include "engine/render/RenderScreen.h"
#include "host/BugNote.h"
#include "host/DataRootCheck.h"
#include "host/EmuLauncherAsker.h"
#include "host/HostLog.h"
#include "host/KeyPressNotes.h"
#include "host/LaunchEmulator.h"
#include "host/QGLViewBase.h"
#include "host/Screenshot.h"
#include "host/ToolImages.h"

namespace {

constexpr f32 kMovieFrameTime = 1.0f / 30.0f;

bool KeyWentDown(s32 code) { return RKEYBOARD::IsDown(code) && !RKEYBOARD::WasDown(code); }

// The keyboard is sampled once a frame, by the host's input update: the
// table stays frozen from there to the frame's end, so the level processes'
// own updates of it (one per screen) change nothing and every reader of the
// frame sees the host's states and press edges. A press that lands inside a
// frame is the next frame's, for everyone.
class KeyboardFrameFreeze {
 public:
  KeyboardFrameFreeze() : m_saved(RKEYBOARD::IsFrozen()) {}
  ~KeyboardFrameFreeze() { RKEYBOARD::Freeze(m_saved); }
  KeyboardFrameFreeze(const KeyboardFrameFreeze&) = delete;
  KeyboardFrameFreeze& operator=(const KeyboardFrameFreeze&) = delete;
  void Freeze() { RKEYBOARD::Freeze(true); }

 private:
  bool m_saved;
};

// The host's view hooks: the level's clear colour before each frame, the
// game step in the frame, and the end of the screen's process when a view
// goes.
void HostHookBeforeFrame(QGLViewBase* view, void*) {
  if (!view) return;
  LevelData* level = Process_GetLevelData(view->GetScreen());
  if (!level) return;
  const u32 colour = level->GetSettings().FogColor;
  BlueRoses::SetClearColor(colour, 0.0f);
  view->GetFrame().SetClearColor(colour);
}

void HostHookFrame(QGLViewBase* view, void*) {
  if (!view) return;
  const s32 screen = view->GetScreen();
  if (Process_IsTouchScreen(screen)) {
    // The cursor over the screen drawn in the view: the bands beside a
    // fitted screen are off it.
    const wxPoint p = view->ScreenToClient(wxGetMousePosition());
    const s32 client[2] = {p.x, p.y};
    s32 point[2];
    view->GetFrame().ClientToScreen(client, point);
    RTouch::UpdateFromMouse(point);
  }
  if (GameInfo* game = GameInfo::Get()) game->Update();
  if (ProcessSlot* slot = Process_GetSlot(screen)) {
    slot->Update();
    // A level that came in with this step shows its colour in this frame
    // already, not from the next one on (the frame was cleared before it).
    if (LevelData* level = Process_GetLevelData(screen))
      view->GetFrame().ClearAgainIfChanged(level->GetSettings().FogColor);
    slot->Draw();
  }
}

// The end hook runs while the view is going: its screen comes with the
// hook's user data, not from the view.
const s32 kScreenIndex[2] = {0, 1};

void HostHookEnd(QGLViewBase*, void* user) {
  if (!user) return;
  const s32 screen = *static_cast<const s32*>(user);
  if (ProcessSlot* slot = Process_GetSlot(screen)) {
    Process_SetCurrentScreen(screen);
    slot->Exit();
  }
}

const ViewHooks kHostHooks = {nullptr, HostHookBeforeFrame, HostHookFrame, HostHookEnd};

void AddImageHandler(wxBitmapType type, wxImageHandler* (*make)()) {
  if (!wxImage::FindHandler(type)) wxImage::AddHandler(make());
}

// "./Data/" below the process's folder becomes "<folder>/Data/"; a root that
// would not fit stays as it is.
std::string AbsoluteRoot(const std::string& root) {
  if (root.empty() || root[0] == '/') return root;
  std::string rel = root;
  while (rel.compare(0, 2, "./") == 0) rel.erase(0, 2);
  std::string cwd = wxGetCwd().utf8_str().data();
  if (cwd.empty()) return root;
  std::string out = cwd + (cwd.back() == '/' ? "" : "/") + rel;
  return out.size() > HOST_PATH_MAX ? root : out;
}

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

}  // namespace

EmuLauncher::EmuLauncher(wxEvtHandler* owner, int argc, const char* const* argv, GameInfo* game,
                         const std::vector<std::string>& commandWords)
    : wxFrame(), m_timer(this), m_game(game) {
  m_savedLogLevel = wxLog::GetLogLevel();
  wxLog::SetLogLevel(wxLOG_FatalError);
  RFile::InitDirStack();
  AddImageHandler(wxBITMAP_TYPE_JPEG, [] { return static_cast<wxImageHandler*>(new wxJPEGHandler); });
  AddImageHandler(wxBITMAP_TYPE_PNG, [] { return static_cast<wxImageHandler*>(new wxPNGHandler); });
  AddImageHandler(wxBITMAP_TYPE_BMP, [] { return static_cast<wxImageHandler*>(new wxBMPHandler); });
  AddPNGResourceHandler();

  m_options = ParseHostOptions(argc, argv);
  m_options.dataRoot = AbsoluteRoot(m_options.dataRoot);
  m_sfxOn = m_options.sfxOn;
  m_musicOn = m_options.musicOn;
  m_requestedTitle = FromUtf8(m_options.requestedTitle);
  ApplyHostPlatformMode(m_options);
  GetHostBaseSize(m_options.sideBySide, &m_baseWidth, &m_baseHeight);

  // The size rules apply to the finished window: while it is built and
  // realised the toolkit reports passing sizes.
  m_sizing = true;
  BuildWindow(owner);

  const std::string config = m_options.pathBase + (m_options.pathBase.empty() || m_options.pathBase.back() == '/'
                                                       ? ""
                                                       : "/") + "Config/";
  StartUp(config, commandWords);
  m_sizing = false;
  if (IsLaunchRefused()) return;
  FillLanguageMenu();

  // The pointer over the upper view is hidden unless asked for (or embedded).
  if (m_upper && !m_options.useMousePointer && !m_options.embedded) {
    wxImage blank(1, 1);
    blank.SetAlpha();
    blank.SetAlpha(0, 0, 0);
    m_upper->SetCursor(wxCursor(blank));
  }
}

void EmuLauncher::BuildWindow(wxEvtHandler* owner) {
  long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX;
  wxWindow* parent = nullptr;
  if (m_options.embedded) {
    style |= wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxFRAME_FLOAT_ON_PARENT;
    parent = wxDynamicCast(owner, wxWindow);
  }
  // A window manager keeps a window of a fixed size as it is: the frame that
  // is to fill the screen must be resizable (nothing else resizes it; the
  // size rules leave a full-screen frame alone).
  if (m_options.fullscreen) style |= wxRESIZE_BORDER;
  m_owner = owner;
  Create(parent, EMU_ID_FRAME, wxEmptyString, wxDefaultPosition, wxSize(m_baseWidth, m_baseHeight), style,
         "frame");
  SetBackgroundColour(wxColour(80, 80, 80, 255));
  RFile::SetRootDir(m_options.dataRoot.c_str());
  InstallHostLogSinks();

  Bind(wxEVT_TIMER, &EmuLauncher::OnTimer, this, m_timer.GetId());
  Bind(wxEVT_CLOSE_WINDOW, &EmuLauncher::OnClose, this);
  // Key presses told as they come while the frame itself has the focus.
  TellKeyPresses(this);
  Bind(wxEVT_SIZE, &EmuLauncher::OnSize, this);
  Bind(wxEVT_SIZING, &EmuLauncher::OnSizing, this);
  Bind(wxEVT_MOVING, &EmuLauncher::OnMoving, this);
  Bind(wxEVT_MAXIMIZE, &EmuLauncher::OnMaximize, this);
  Bind(wxEVT_MENU, &EmuLauncher::OnSaveMovie, this, EMU_ID_SAVE_MOVIE);
  if (m_options.tools) BuildDeveloperTools();

  const bool twoScreens = IsDualScreen();
  const bool sideBySide = twoScreens && m_options.sideBySide;
  m_sizer = new wxBoxSizer(sideBySide ? wxHORIZONTAL : wxVERTICAL);
  s32 w = 0, h = 0;
  GetHostScreenSize(&w, &h);

  m_upper = new QGLViewBase(this, nullptr, EMU_ID_UPPER_VIEW, QGLViewBase::STYLE_NO_BORDER, "view",
                            wxDefaultPosition, wxSize(w, h));
  m_upper->SetAxesOverlay(false);
  m_upper->SetScreen(0);
  m_upper->SetLogicalSize(w, h);
  m_upper->GetFrame().SetFitted(true);
  m_upper->AddHooks(&kHostHooks, const_cast<s32*>(&kScreenIndex[0]));
  m_upper->EnableMouse(false);
  m_upper->SetBeforeSwap(&EmuLauncher::BeforeSwap, this);
  if (twoScreens) {
    m_lower = new QGLViewBase(this, m_upper, EMU_ID_LOWER_VIEW, QGLViewBase::STYLE_NO_BORDER, "view down",
                              wxDefaultPosition, wxSize(w, h));
    m_lower->SetAxesOverlay(false);
    m_lower->SetScreen(1);
    m_lower->SetLogicalSize(w, h);
    m_lower->GetFrame().SetFitted(true);
    m_lower->AddHooks(&kHostHooks, const_cast<s32*>(&kScreenIndex[1]));
    m_lower->SetBeforeSwap(&EmuLauncher::BeforeSwap, this);
  }
  QGLViewBase::SetMainView(m_upper);
  BlueRoses::SetWindowSize(static_cast<u16>(w), static_cast<u16>(h));

  // The views keep the screen's aspect, whatever size the toolkit gave them
  // while it realised them, centred in the room the window gives them (a
  // full-screen window is wider than the screens); each view draws its
  // screen, and the 2D layer over it, at the view's whole size.
  m_upper->SetSize(wxSize(w, h));
  m_sizer->Add(m_upper, 1, wxSHAPED | wxALIGN_CENTER)->SetRatio(w, h);
  if (m_lower) {
    if (GetPlatform() == PLATFORM_DS) {
      m_separator = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                     sideBySide ? wxSize(16, -1) : wxSize(-1, 16), 0, "staticText");
      wxFont font = m_separator->GetFont();
      font.MakeBold();
      m_separator->SetFont(font);
      m_separator->SetForegroundColour(*wxWHITE);
      m_sizer->Add(m_separator, 0, wxSHAPED);
    }
    m_lower->SetSize(wxSize(w, h));
    m_sizer->Add(m_lower, 1, wxSHAPED | wxALIGN_CENTER)->SetRatio(w, h);
  }
  SetSizer(m_sizer, true);

  UpdateTitle(true);
  SetSize(GetSizeForScale(1.0f));
  Layout();
  if (m_options.fullscreen) {
    // The frame is on screen already (the views need a realised window):
    // the window manager takes it to the whole display when it runs the
    // toolkit's request.
    ShowFullScreen(true, wxFULLSCREEN_ALL);
    WaitUntilDisplaySize();
  }
  // The views draw into their windows on the display, which the toolkit
  // sizes only when it runs its events: the lower view, made after the
  // frame was shown, would otherwise draw its first frames (and every frame
  // of a caller that runs none) into a 1 x 1 window.
  m_upper->WaitUntilOnScreen();
  if (m_lower) m_lower->WaitUntilOnScreen();
  Process_SetSwapCallback(&EmuLauncher::SwapScreens, this);
}

bool EmuLauncher::WaitUntilDisplaySize(int timeoutMs) {
  auto filled = [this] {
    const int index = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetGeometry();
    const wxSize client = GetClientSize();
    return client.x >= area.width && client.y >= area.height;
  };
  for (int waited = 0; waited < timeoutMs && !filled(); waited += 5) {
    wxYield();
    if (filled()) break;
    wxMilliSleep(5);
  }
  return filled();
}

void EmuLauncher::RefuseLaunch(const std::string& problems) {
  // One line for the log: the files are joined by "; ".
  std::string line = problems;
  for (size_t at = 0; (at = line.find('\n', at)) != std::string::npos;) line.replace(at, 1, "; ");
  m_refusal = "the game cannot start: " + line;
  LogError(LOG_GAME, "The game cannot start: %s", line.c_str());
  m_timer.Stop();
  Hide();
  GetEmuLauncherAsker().ShowMessage(this, "The game cannot start.\n\n" + problems, "Dorvelkin");
  Close(true);
}

void EmuLauncher::StartUp(const std::string& configFolder, const std::vector<std::string>& commandWords) {
  (void)configFolder;  // the scene configuration folder keeps nothing here
  if (!m_upper) return;
  m_upper->MakeCurrent();
  BlueRoses::SetSwapInterval(1);
  QGLViewBase* views[2] = {m_upper, m_lower};
  for (QGLViewBase* view : views) {
    if (!view) continue;
    const s32 screen = view->GetScreen();
    if (ProcessSlot* slot = Process_GetSlot(screen)) slot->Init(screen);
    Process_InitOAM(screen);
    Process_InitFader(screen);
  }
  BlueRoses::ResetStats();
  const DataRootFile archive = MountGameArchive();
  RFile::ChangeDir("/", false);
  RDb params;
  const DataRootFile parameters = LoadStartupParameters(params);
  const std::string problems = DescribeDataRootProblems({archive, parameters}, RFile::GetRootDir());
  if (!problems.empty()) {
    RefuseLaunch(problems);
    return;
  }
  BlueRoses::SetFlagBits(BR_MIPMAP | BR_LOADING_ICON, true);
  m_upper->ApplyScreen();

  std::vector<std::string> words = SplitStartupText(params.GetString("argv", "PARAMS", nullptr));
  words.insert(words.end(), commandWords.begin(), commandWords.end());
  if (GetPlatform() == PLATFORM_DS) BlueRoses::SetFlagBits(BR_MIPMAP, false);
  m_startup = ScanStartupWords(words);
  if (m_startup.forceTextureFilter) BlueRoses::SetFlagBits(BR_MIPMAP, true);

  RSound::Init(1);
  m_soundStarted = true;
  RFile::ChangeDir("/menu", false);
  BlueRoses::InitLoadingIcon("s_loading_icon");
  BlueRoses::ShowLoadingIcon(1, 0.0f);

  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  if (m_game) m_game->Init(static_cast<uintptr_t>(words.size()), reinterpret_cast<uintptr_t>(argv.data()));

  RFile::PushDir(false);
  m_minifont = GetFontList().Get(Hash("minifont"));
  RFile::PopDir(false);
  BlueRoses::GetCamera().Init(nullptr);

  s32 w = 0, h = 0;
  GetHostScreenSize(&w, &h);
  if (m_startup.fullscreen) {
    int index = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetGeometry();
    w = area.width;
    h = area.height;
    if (h > 0 && static_cast<f32>(w) / static_cast<f32>(h) > 1.4f) SetWideScreen(true);
  }
  BlueRoses::SetLogicalSize(static_cast<u16>(w), static_cast<u16>(h));
  m_upper->SetLogicalSize(w, h);
  BlueRoses::SetWindowSize(static_cast<u16>(w), static_cast<u16>(h));

  LevelData::EnableLoadAbort(true);
  if (!m_startup.up.empty() || !m_startup.dn.empty()) {
    RSound::EnableMusic(true);
    RSound::EnableSfx(true);
    RFile::ChangeDir("/levels", false);
    if (!m_startup.up.empty()) Go2Level(m_startup.up.c_str(), 0, 0, 0.0f);
    if (!m_startup.dn.empty()) Go2Level(m_startup.dn.c_str(), 1, 0, 0.0f);
  }
  for (QGLViewBase* view : views)
    if (view) view->StoreCamera();

  RTimer::frameTimeBase = 0;
  RTimer::frameTime = 0.0f;
  UpdateFrame();
  Raise();
  SetFocus();
  m_timer.StartOnce(EMU_FRAME_TIMER_MS);
  params.Unload();
}

EmuLauncher::~EmuLauncher() {
  m_timer.Stop();
  if (m_upper && m_upper->MakeCurrent()) BlueRoses::FreeLoadingIcon();
  StopMovie();
  Process_SetSwapCallback(nullptr, nullptr);
  // The lower view shares the upper one's GL objects: it goes first. Each
  // view ends its screen's process.
  if (m_lower) {
    if (QGLViewBase::GetMainView() == m_lower) QGLViewBase::SetMainView(nullptr);
    delete m_lower;
    m_lower = nullptr;
  }
  if (m_upper) {
    if (QGLViewBase::GetMainView() == m_upper) QGLViewBase::SetMainView(nullptr);
    delete m_upper;
    m_upper = nullptr;
  }
  if (m_minifont) GetFontList().Release(m_minifont);
  m_minifont = nullptr;
  delete m_game;
  m_game = nullptr;
  if (m_soundStarted) RSound::Shutdown();
  LevelData::EnableLoadAbort(false);
  PakDAT::UnmountAll();
  RFile::Shutdown();
  LogInfo(LOG_GAME, "Shutting Down EmuLauncher");
  if (IsLaunchRefused()) {
    LogInfo(LOG_GAME, "The launch ended: %s", m_refusal.c_str());
    // The launcher ends with the code (an embedding program decides its own).
    if (m_owner && !m_options.embedded) {
      wxCommandEvent ended(wxEVT_MENU, LAUNCH_ENDED_ID);
      ended.SetInt(LAUNCH_EXIT_REFUSED);
      m_owner->SafelyProcessEvent(ended);
    }
  }
  if (m_owner) m_owner->SetClientData(nullptr);
  InstallHostLogSinks();
  RemovePNGResourceHandler();
  wxLog::SetLogLevel(m_savedLogLevel);
}

// ---------------------------------------------------------------------------
// Frames

void EmuLauncher::OnTimer(wxTimerEvent&) {
  Tick(IsActive());
  // Re-armed after the frame: paint, idle and pending events (a Destroy
  // among them) run between two frames.
  if (!m_closing) m_timer.StartOnce(EMU_FRAME_TIMER_MS);
}

void EmuLauncher::Tick(bool active) {
  if (active && !m_paused) {
    UpdateFrame();
    return;
  }
  RTimer::ClearBase();
  Input::FlushAll();
}

void EmuLauncher::UpdateFrame() {
  if (!m_upper) return;
  RTimer::Update();
  RSound::Handler();
  KeyboardFrameFreeze keyboard;
  if (m_paused) {
    RTimer::frameTime = 0.0f;
    Input::FlushAll();
  } else {
    Input::UpdateAll();
  }
  keyboard.Freeze();
  if (IsRecording()) RTimer::frameTime = kMovieFrameTime;

  if (RKEYBOARD::IsEnabled() && KeyWentDown(EMU_KEY_F2)) WriteBugNote();
  m_shotPending = RKEYBOARD::IsEnabled() && KeyWentDown(EMU_KEY_PRINT);
  // The block keeps its size: a shot or a movie frame allocates nothing once
  // the sizes are known.
  for (Placed& p : m_placed) p.width = p.height = 0;

  Process_UpdateFaders(RTimer::frameTime);

  RenderView(m_upper, 0);
  if (m_lower) RenderView(m_lower, 1);
  if (m_shotPending) TakeShots();
  m_shotPending = false;
  // Movie frames: the picture shown on top first.
  if (IsRecording()) {
    const s32 first = m_lower && m_swapped ? 1 : 0;
    FeedMovie(first);
    if (m_lower) FeedMovie(1 - first);
  }

  UpdateStatusBar();
  UpdateTitle(false);
  if (GetSystemState() == 4) Close(true);
}

void EmuLauncher::RenderView(QGLViewBase* view, s32 screen) {
  QGLViewBase::SetMainView(view);
  view->SetLevel(Process_GetLevelData(screen), Process_GetPool(screen));
  // With two views the renderer's cache of GL state describes the other
  // view's context: it starts afresh in this one.
  if (m_lower && view->MakeCurrent()) BlueRoses::ResetGLState();
  view->Render();
}

void EmuLauncher::BeforeSwap(QGLViewBase* view, void* user) {
  EmuLauncher* self = static_cast<EmuLauncher*>(user);
  const s32 screen = view->GetScreen() ? 1 : 0;
  // Pictures the game asked for while this frame was drawn.
  if (BlueRoses::HasScreenCaptureRequests(screen)) {
    view->ApplyScreen();
    BlueRoses::ServeScreenCaptures(screen);
  }
  if (!self->m_shotPending && !self->IsRecording()) return;
  Placed& placed = self->m_placed[screen];
  const u32 w = static_cast<u32>(view->GetViewportWidth());
  const u32 h = static_cast<u32>(view->GetViewportHeight());
  placed.offset = self->PlaceOf(screen, w, h);
  if (!ReadPictureAt(view, self->m_frameRgb, placed.offset, &placed.width, &placed.height))
    placed.width = placed.height = 0;
}

size_t EmuLauncher::PlaceOf(s32 screen, u32 width, u32 height) const {
  // With two screens the one shown below follows the top one and the band.
  const bool below = m_lower && ((screen == 1) != m_swapped);
  return below ? static_cast<size_t>(width) * (height + SCREENSHOT_BAND_ROWS) * 3 : 0;
}

namespace {
// Mesa can hand the rows over top first (GL_MESA_pack_invert), which saves
// turning them; asked once, with the first context.
bool PackInvert() {
  static const bool offered = GlExtensions::HasGL("GL_MESA_pack_invert");
  return offered;
}
constexpr GLenum kPackInvertMesa = 0x8758;
}  // namespace

bool EmuLauncher::ReadPictureAt(QGLViewBase* view, std::vector<u8>& block, size_t offset, u32* width,
                                u32* height) {
  *width = *height = 0;
  if (!view || !view->MakeCurrent()) return false;
  view->GetFrame().ApplyScreen();
  // The whole view, whatever game viewport its screen keeps: both screens'
  // pictures have the sizes their places were made for.
  const s32 x = 0, y = 0;
  const u32 w = static_cast<u32>(view->GetViewportWidth());
  const u32 h = static_cast<u32>(view->GetViewportHeight());
  if (!w || !h) return false;
  const size_t row = static_cast<size_t>(w) * 3;
  if (block.size() < offset + row * h) block.resize(offset + row * h);
  u8* rgb = block.data() + offset;
  const bool invert = PackInvert();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (invert) glPixelStorei(kPackInvertMesa, GL_TRUE);
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGB, GL_UNSIGNED_BYTE, rgb);
  if (invert) glPixelStorei(kPackInvertMesa, GL_FALSE);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Otherwise GL gives the bottom row first: the rows are turned in place.
  if (!invert)
    for (u32 top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(rgb + top * row, rgb + (top + 1) * row, rgb + bottom * row);
  *width = w;
  *height = h;
  return true;
}

void EmuLauncher::FeedMovie(s32 screen) {
  RMovieRecorder* recorder = m_recorder;
  const Placed& picture = m_placed[screen];
  u8* buffer = recorder ? recorder->GetReadBuffer() : nullptr;
  const u32 w = picture.width, h = picture.height;
  if (!buffer || !w || static_cast<s32>(w) != recorder->GetWidth() || static_cast<s32>(h) != recorder->GetHeight())
    return;
  // Top row first RGB -> bottom row first RGBA, as the recorder reads GL.
  const u8* pixels = m_frameRgb.data() + picture.offset;
  for (u32 y = 0; y < h; ++y) {
    const u8* src = pixels + static_cast<size_t>(h - 1 - y) * w * 3;
    u8* dst = buffer + static_cast<size_t>(y) * w * 4;
    for (u32 x = 0; x < w; ++x) {
      dst[x * 4 + 0] = src[x * 3 + 0];
      dst[x * 4 + 1] = src[x * 3 + 1];
      dst[x * 4 + 2] = src[x * 3 + 2];
      dst[x * 4 + 3] = 0xFF;
    }
  }
  recorder->WriteFrame();
}

std::string EmuLauncher::RunningLevelName(s32 screen) const {
  LevelData* level = Process_GetLevelData(screen);
  return level ? std::string(level->GetLevelName().name.c_str()) : std::string();
}

void EmuLauncher::TakeShots() {
  if (!m_lower) {
    std::string name = m_startup.up.empty() ? RunningLevelName(0) : m_startup.up;
    if (name.empty()) name = "Screen_Up";
    const Placed& p = m_placed[0];
    if (!p.width) return;
    WriteScreenshot(FreeScreenshotName("+shot", name.c_str()), m_frameRgb.data() + p.offset, p.width, p.height,
                    SCREENSHOT_QUALITY_ONE);
    return;
  }
  std::string lowerName = RunningLevelName(1);
  if (lowerName.empty()) lowerName = "Screen_Down";
  const Placed& lower = m_placed[1];
  if (lower.width)
    WriteScreenshot(FreeScreenshotName("", lowerName.c_str()), m_frameRgb.data() + lower.offset, lower.width,
                    lower.height, SCREENSHOT_QUALITY_ONE);
  if (m_swapped)
    SaveScreenshot("Game", m_lower, m_upper);
  else
    SaveScreenshot("Game", m_upper, m_lower);
}

bool EmuLauncher::IsJoinedAsShown() const {
  const Placed& a = m_placed[0];
  const Placed& b = m_placed[1];
  return a.width && b.width && a.width == b.width && a.height == b.height;
}

bool EmuLauncher::SaveScreenshot(const char* base, QGLViewBase* first, QGLViewBase* second) {
  if (!first || !second || !IsJoinedAsShown()) return false;
  const s32 top = first->GetScreen() ? 1 : 0;
  const s32 bottom = second->GetScreen() ? 1 : 0;
  const u32 w = m_placed[top].width, h = m_placed[top].height;
  const std::string name = FreeScreenshotName("", base);
  if (name.empty()) return false;
  const size_t picture = static_cast<size_t>(w) * h * 3;
  const u8* joined = nullptr;
  if (top != bottom && m_placed[top].offset == 0 && m_placed[bottom].offset == picture + w * SCREENSHOT_BAND_ROWS * 3) {
    // The block already holds the pictures in this order: only the band.
    std::memset(m_frameRgb.data() + picture, 0, static_cast<size_t>(w) * SCREENSHOT_BAND_ROWS * 3);
    joined = m_frameRgb.data();
  } else {
    StackScreensInto(m_frameRgb.data() + m_placed[top].offset, m_frameRgb.data() + m_placed[bottom].offset, w, h,
                     m_joined);
    joined = m_joined.data();
  }
  return WriteScreenshot(name, joined, w, h * 2 + SCREENSHOT_BAND_ROWS, SCREENSHOT_QUALITY_TWO);
}

// ---------------------------------------------------------------------------
// Title

bool EmuLauncher::ScreenTitleName(s32 screen, const char** name) const {
  Fader* fader = Process_GetFader(screen);
  if (fader && (fader->GetPending() != &FadeNoneProcess || !fader->IsIdle())) return false;
  LevelData* level = Process_GetLevelData(screen);
  *name = level ? level->GetLevelName().name.c_str() : "";
  return true;
}

std::string EmuLauncher::LevelTitleText() const {
  std::string title = GetPlatformName(GetPlatform());
  title += " - ";
  const char* up = "";
  const char* dn = "";
  bool hasUp = ScreenTitleName(0, &up);
  bool hasDn = m_lower && ScreenTitleName(1, &dn);
  if (m_swapped) {
    std::swap(up, dn);
    std::swap(hasUp, hasDn);
  }
  if (hasUp) title += up;
  if (hasUp && hasDn) title += "|";
  if (hasDn) title += dn;
  return title;
}

void EmuLauncher::UpdateTitle(bool initial) {
  if (!m_requestedTitle.empty() || m_options.hasTitle) {
    if (initial) SetTitle(m_requestedTitle);
    return;
  }
  // Composed every frame into blocks kept from one frame to the next; the
  // toolkit hears of it only when the text changed.
  std::string& title = m_titleScratch;
  title.assign(GetPlatformName(GetPlatform()));
  title += " - ";
  bool hasUp = false, hasDn = false;
  const char* up = "";
  const char* dn = "";
  if (initial) {
    up = m_startup.up.c_str();
    hasUp = true;
    if (m_lower) {
      dn = m_startup.dn.c_str();
      hasDn = true;
    }
  } else {
    hasUp = ScreenTitleName(0, &up);
    hasDn = m_lower && ScreenTitleName(1, &dn);
  }
  if (m_swapped) {
    std::swap(up, dn);
    std::swap(hasUp, hasDn);
  }
  if (hasUp) title += up;
  if (hasUp && hasDn && !m_separator) title += "|";
  if (hasDn) {
    if (m_separator) {
      std::string& label = m_labelScratch;
      label.clear();
      if (m_options.sideBySide) {
        // Each character (of the UTF-8 text) on a line of its own.
        for (const char* c = dn; *c; ++c) {
          label += *c;
          if ((static_cast<u8>(c[1]) & 0xC0) != 0x80) label += '\n';
        }
      } else {
        label = dn;
      }
      if (label != m_labelText) {
        m_labelText = label;
        m_separator->SetLabel(FromUtf8(label));
      }
    } else {
      title += dn;
    }
  }
  if (title != m_titleText || initial) {
    m_titleText = title;
    m_windowTitle = FromUtf8(title);
    if (GetTitle() != m_windowTitle) SetTitle(m_windowTitle);
  }
}

// ---------------------------------------------------------------------------
// Size

wxSize EmuLauncher::GetSizeForScale(f32 scale) {
  const wxSize client = GetClientSize();
  const wxSize outer = GetSize();
  int w = static_cast<int>(static_cast<f32>(m_baseWidth) * scale) - client.x + outer.x;
  int h = static_cast<int>(static_cast<f32>(m_baseHeight) * scale) - client.y + outer.y;
  if (m_separator) h += m_separator->GetSize().y;
  return wxSize(w, h);
}

void EmuLauncher::SetScale(f32 scale, bool centre) {
  const wxSize size = GetSizeForScale(RoundHostScale(scale));
  if (!centre) {
    SetSize(size);
    return;
  }
  int index = wxDisplay::GetFromWindow(this);
  const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetGeometry();
  SetSize((area.width - size.x) / 2 + area.x, (area.height - size.y) / 2 + area.y, size.x, size.y);
}

bool EmuLauncher::SnapToClientSize(const wxSize& client) {
  if (IsFullScreen() || m_sizing || m_baseWidth <= 0 || m_baseHeight <= 0) return false;
  if (client.x <= 0 || client.y <= 0) return false;
  const f32 scale = (static_cast<f32>(client.x) / static_cast<f32>(m_baseWidth) +
                     static_cast<f32>(client.y) / static_cast<f32>(m_baseHeight)) *
                    0.5f;
  m_sizing = true;
  const wxSize target = GetSizeForScale(RoundHostScale(scale));
  if (target != GetSize()) SetSize(target);
  m_sizing = false;
  RTimer::ClearBase();
  return true;
}

void EmuLauncher::OnSize(wxSizeEvent& event) {
  event.Skip();
  SnapToClientSize(GetClientSize());
}

void EmuLauncher::OnSizing(wxSizeEvent& event) {
  // The proposal is the outer rectangle; its client part is what the views
  // would get.
  wxRect proposed = event.GetRect();
  const wxSize frame = GetSize() - GetClientSize();
  if (!SnapToClientSize(proposed.GetSize() - frame)) {
    event.Skip();
    return;
  }
  proposed.SetSize(GetSize());
  event.SetRect(proposed);
}

void EmuLauncher::OnMoving(wxMoveEvent& event) { event.Skip(); }

void EmuLauncher::OnMaximize(wxMaximizeEvent&) {
  const wxSize outer = GetSize();
  const f32 sx = static_cast<f32>(outer.x) / static_cast<f32>(m_baseWidth);
  const f32 sy = static_cast<f32>(outer.y) / static_cast<f32>(m_baseHeight);
  SetScale(sx < sy ? sx : sy, true);
}

void EmuLauncher::SwapScreens(void* window) {
  EmuLauncher* self = static_cast<EmuLauncher*>(window);
  if (!self) return;
  self->m_swapped = !self->m_swapped;
  if (!self->m_lower || !self->m_sizer) return;
  const size_t lowerIndex = self->m_separator ? 2 : 1;
  self->m_sizer->Detach(static_cast<int>(lowerIndex));
  self->m_sizer->Detach(0);
  QGLViewBase* top = self->m_swapped ? self->m_lower : self->m_upper;
  QGLViewBase* bottom = self->m_swapped ? self->m_upper : self->m_lower;
  // Placed as they were made: each keeps the screen's shape and grows with
  // the window.
  s32 w = 0, h = 0;
  GetHostScreenSize(&w, &h);
  self->m_sizer->Insert(0, top, 1, wxSHAPED | wxALIGN_CENTER)->SetRatio(w, h);
  self->m_sizer->Insert(lowerIndex, bottom, 1, wxSHAPED | wxALIGN_CENTER)->SetRatio(w, h);
  self->m_sizer->Layout();
}

// ---------------------------------------------------------------------------
// Closing

void EmuLauncher::OnClose(wxCloseEvent&) {
  // "Shutting Down EmuLauncher" is logged by the destructor, after the
  // teardown's own lines, so that it is the last line of the log.
  m_closing = true;
  m_timer.Stop();
  Destroy();
}

// ---------------------------------------------------------------------------
// Movie and bug note

bool EmuLauncher::IsRecording() const { return BlueRoses::IsMovieRecording(m_recorder); }

void EmuLauncher::OnSaveMovie(wxCommandEvent& event) {
  if (!event.GetInt()) {
    StopMovie();
    return;
  }
  std::string path;
  if (GetEmuLauncherAsker().AskSaveFile(this, "Save movie", "Avi Files (*.avi)|*.avi", &path)) StartMovie(path);
}

bool EmuLauncher::StartMovie(const std::string& path) {
  if (!m_upper || path.empty()) return false;
  StopMovie();
  std::string host = path;
  if (host[0] != '/') host = std::string(wxGetCwd().utf8_str().data()) + "/" + host;
  host = "host:" + host;
  m_upper->MakeCurrent();
  m_upper->ApplyScreen();
  BlueRoses::SetMovieFormat(AviWriter::AVI_MJPEG);
  m_recorder = BlueRoses::StartMovie(host.c_str(), 0, m_lower ? 2u : 1u);
  BlueRoses::SetMovieFormat(AviWriter::AVI_UNCOMPRESSED);
  m_upper->SetMovieRecorder(m_recorder);
  if (m_lower) m_lower->SetMovieRecorder(m_recorder);
  return m_recorder != nullptr;
}

void EmuLauncher::StopMovie() {
  if (!m_recorder) return;
  // One recorder for both views: stopped once.
  BlueRoses::StopMovie(m_recorder);
  m_recorder = nullptr;
  if (m_upper) m_upper->SetMovieRecorder(nullptr);
  if (m_lower) m_lower->SetMovieRecorder(nullptr);
}

void EmuLauncher::WriteBugNote() {
  const std::string location = BugNoteLocation(GameInfo::Get());
  std::string note;
  if (!GetEmuLauncherAsker().AskText(this, location, "Note", &note)) return;
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  AppendBugNote(BugNoteFileName(), FormatBugNote(LevelTitleText(), local, location, note));
  // The keys typed into the dialog do not reach the game: the table takes
  // their state now (a sample of its own, inside the frozen frame).
  const bool frozen = RKEYBOARD::IsFrozen();
  RKEYBOARD::Freeze(false);
  RKEYBOARD::Update();
  RKEYBOARD::Freeze(frozen);
  if (Input* pad = Input::Get(0)) Input::Flush(pad);
}
