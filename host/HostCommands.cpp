// The host window's developer commands (ids 6005 to 6013) and the "-tools"
// window dressing: the "Developer" menu, the progress status bar, the log
// window. The command handlers are EmuLauncher's; the movie command lives
// with the movie (EmuLauncher.cpp).
#include <wx/menu.h>

#include <memory>

#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RenderState.h"
#include "engine/device/RSound.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/ProcessManager.h"
#include "host/EmuLauncher.h"
#include "host/FormatInto.h"
#include "host/LogFrame.h"
#include "host/ProgressStatusBar.h"
#include "host/QGLViewBase.h"
#include "host/TextBrowser.h"
#include "host/TextDatabase.h"

namespace {
// Folder the text database is built on; it is also named in the log line when an editor opens.
const char kTextFolder[] = "/languages";
}  // namespace

// Reads m_sfxOn, m_musicOn and m_paused to set the initial checks, so those must hold their start
// values before this runs. Overlay, log window and movie entries start unchecked. The menu, the
// status bar registered as the global progress bar, and the log frame are all created here, once
// per call.
void EmuLauncher::BuildDeveloperTools() {
  wxMenu* menu = new wxMenu;
  menu->AppendCheckItem(EMU_ID_TOGGLE_OVERLAY, "Debug &Overlay\tCtrl+Shift+Z");
  menu->AppendCheckItem(EMU_ID_TOGGLE_SFX, "Sound &Effects\tCtrl+Shift+X")->Check(m_sfxOn);
  menu->AppendCheckItem(EMU_ID_TOGGLE_MUSIC, "&Music\tCtrl+Shift+S")->Check(m_musicOn);
  // Filled once the game object has read the language list.
  wxMenu* languages = new wxMenu;
  // Left empty on purpose: FillLanguageMenu finds this submenu again by its label text and fills
  // it only while it has no items.
  menu->AppendSubMenu(languages, "&Language");
  menu->AppendSeparator();
  menu->Append(EMU_ID_OPEN_TEXT_EDITOR, "Multilanguage &Text Editor...\tCtrl+Shift+A");
  menu->Append(EMU_ID_RELOAD_LEVELS, "&Reload Levels\tCtrl+Shift+R");
  menu->AppendCheckItem(EMU_ID_PAUSE, "R&unning\tCtrl+Shift+C")->Check(!m_paused);
  menu->AppendCheckItem(EMU_ID_SHOW_LOG, "Log &Window\tCtrl+Shift+V");
  menu->AppendCheckItem(EMU_ID_SAVE_MOVIE, "Record Mo&vie...\tCtrl+Shift+M");
  wxMenuBar* bar = new wxMenuBar;
  bar->Append(menu, "&Developer");
  SetMenuBar(bar);
  // FillLanguageMenu and UpdateStatusBar both return early or skip the menu while this is null.
  m_developerMenu = menu;

  // EMU_ID_SELECT_LANGUAGE has no menu entry of its own; it is reached only through the events the
  // language radio items send from FillLanguageMenu.
  Bind(wxEVT_MENU, &EmuLauncher::OnToggleOverlay, this, EMU_ID_TOGGLE_OVERLAY);
  Bind(wxEVT_MENU, &EmuLauncher::OnToggleSfx, this, EMU_ID_TOGGLE_SFX);
  Bind(wxEVT_MENU, &EmuLauncher::OnToggleMusic, this, EMU_ID_TOGGLE_MUSIC);
  Bind(wxEVT_MENU, &EmuLauncher::OnSelectLanguage, this, EMU_ID_SELECT_LANGUAGE);
  Bind(wxEVT_MENU, &EmuLauncher::OnOpenTextEditor, this, EMU_ID_OPEN_TEXT_EDITOR);
  Bind(wxEVT_MENU, &EmuLauncher::OnReloadLevels, this, EMU_ID_RELOAD_LEVELS);
  Bind(wxEVT_MENU, &EmuLauncher::OnPause, this, EMU_ID_PAUSE);
  Bind(wxEVT_MENU, &EmuLauncher::OnShowLog, this, EMU_ID_SHOW_LOG);

  // With this bar present, UpdateStatusBar leaves the frame rate to UpdateFps instead of writing
  // field 1 itself.
  m_progressBar = new ProgressStatusBar(this);
  SetStatusBar(m_progressBar);
  ProgressStatusBar::SetGlobal(m_progressBar);
  m_logFrame = new LogFrame(this);
}

// Returns without change unless the menu exists, the submenu is found and the submenu is still
// empty, so repeated calls never duplicate entries. Each language gets a fresh control id whose
// handler re-sends the event as EMU_ID_SELECT_LANGUAGE carrying the language index. For example,
// with three languages, choosing the second sends 1 to OnSelectLanguage.
void EmuLauncher::FillLanguageMenu() {
  if (!m_developerMenu) return;
  wxMenuItem* item = m_developerMenu->FindItem(m_developerMenu->FindItem("Language"));
  wxMenu* languages = item ? item->GetSubMenu() : nullptr;
  if (!languages || languages->GetMenuItemCount()) return;
  const s32 count = GameString::GetLanguageCount();
  for (s32 i = 0; i < count; ++i) {
    const int id = wxWindow::NewControlId();
    languages->AppendRadioItem(id, wxString::FromUTF8(GameString::GetLanguage(static_cast<s8>(i)).Name.c_str()));
    Bind(wxEVT_MENU,
         [this, i](wxCommandEvent&) {
           wxCommandEvent select(wxEVT_MENU, EMU_ID_SELECT_LANGUAGE);
           select.SetInt(i);
           select.SetEventObject(this);
           ProcessWindowEvent(select);
         },
         id);
  }
  // The radio item's position equals the language index because the items were appended in index
  // order to an empty submenu. An index out of range leaves the checks as they are.
  const s8 current = GameString::GetCurrentLanguage();
  if (current >= 0 && current < count) languages->FindItemByPosition(static_cast<size_t>(current))->Check();
}

// Flips the overlay on both views without reading the menu's check state; either view may be
// absent.
void EmuLauncher::OnToggleOverlay(wxCommandEvent& event) {
  if (m_upper) m_upper->ToggleOverlay();
  if (m_lower) m_lower->ToggleOverlay();
  event.Skip();
}

// The event's int is the item's new check state. When turning effects off, every playing effect is
// stopped and the sound handler runs once before effects are disabled.
void EmuLauncher::OnToggleSfx(wxCommandEvent& event) {
  const bool on = event.GetInt() != 0;
  if (!on) {
    RSound::StopAllSfx();
    RSound::Handler();
  }
  m_sfxOn = on;
  RSound::EnableSfx(on);
  event.Skip();
}

void EmuLauncher::OnToggleMusic(wxCommandEvent& event) {
  m_musicOn = event.GetInt() != 0;
  RSound::EnableMusic(m_musicOn);
  event.Skip();
}

// The int is the language index set by the radio item's handler; without a game object the choice
// is dropped.
void EmuLauncher::OnSelectLanguage(wxCommandEvent& event) {
  if (m_game) m_game->SetLanguage(event.GetInt());
}

// Each call builds a new database and a new editor window; the database's ownership moves into the
// editor. m_textEditor tracks only the latest editor, and the destroy handler clears it only if it
// still points to that editor, so closing an older window never clears a newer one.
void EmuLauncher::OnOpenTextEditor(wxCommandEvent&) {
  std::unique_ptr<TextDatabase> database(new TextDatabase(kTextFolder, Process_GetPool(0)));
  database->AllowGroupEditing(true);
  // The version-control tools work on the data root's own languages folder.
  TextBrowser* editor = new TextBrowser(this, RFile::GetRootDir(), "../", std::move(database));
  m_textEditor = editor;
  editor->Bind(wxEVT_DESTROY, [this, editor](wxWindowDestroyEvent& e) {
    if (m_textEditor == editor && e.GetEventObject() == editor) m_textEditor = nullptr;
    e.Skip();
  });
  editor->Show();
  LogInfo(LOG_TOOLS, "Multilanguage Text Editor opened on %s", kTextFolder);
}

TextBrowser* EmuLauncher::GetTextEditor() const { return m_textEditor; }

// Changes into "/levels" first, then reloads the start-up level of screen 0 and of screen 1; a
// screen with no start-up level name is skipped.
void EmuLauncher::OnReloadLevels(wxCommandEvent& event) {
  RFile::ChangeDir("/levels", false);
  if (!m_startup.up.empty()) Go2Level(m_startup.up.c_str(), 0, 0, 0.0f);
  if (!m_startup.dn.empty()) Go2Level(m_startup.dn.c_str(), 1, 0, 0.0f);
  event.Skip();
}

void EmuLauncher::OnPause(wxCommandEvent& event) {
  // The command reads "running".
  m_paused = event.GetInt() == 0;
  event.Skip();
}

void EmuLauncher::OnShowLog(wxCommandEvent& event) {
  if (m_logFrame) m_logFrame->Show(event.GetInt() != 0);
  event.Skip();
}

// Field 0 example: with the blink phase on, the guard band flag set and no recording, the text is
// "0 byte  --- Guardband Check!!! ---".
void EmuLauncher::UpdateStatusBar() {
  // A movie refused (no file, a file that cannot be made) unchecks its entry.
  if (m_developerMenu && m_developerMenu->IsChecked(EMU_ID_SAVE_MOVIE) != IsRecording())
    m_developerMenu->Check(EMU_ID_SAVE_MOVIE, IsRecording());
  wxStatusBar* bar = GetStatusBar();
  if (!bar) return;
  // The memory in use (none counted on this platform), and in the second
  // half of every half second the guard band's and the movie's notes.
  const bool blink = RTimer::Blink(0.5f);
  const bool guardband = blink && (BlueRoses::GetFlags() & BR_GUARDBAND);
  const bool recording = blink && IsRecording();
  FastString<1024> text;
  FormatInto(text, "%d byte%s%s", 0, guardband ? "  --- Guardband Check!!! ---" : "",
             recording ? "  --- Recording!!! ---" : "");
  bar->SetStatusText(wxString::FromUTF8(text.c_str()), 0);
  // Without the progress bar, field 1 gets the rate in six columns with three decimals, e.g. 59.94
  // gives "fps:59.940".
  if (m_progressBar) {
    m_progressBar->UpdateFps();
  } else if (bar->GetFieldsCount() > 1) {
    FormatInto(text, "fps:%6.3f", static_cast<double>(RTimer::fpsMeter.fps));
    bar->SetStatusText(wxString::FromUTF8(text.c_str()), 1);
  }
}
