// The text editor's two hot paths, each against a baseline doing the same
// work in its plainest form:
// - loading the model (5000 ids, three languages) against loading the same
//   stores with RDb::Load and copying each id's text out of each store;
// - one filter keystroke in the editor's tree over 5000 texts against
//   rebuilding a plain toolkit tree with the same survivors (each alone, and
//   both in turn in one loop for their ratio under the same load; and the
//   keystroke searching the texts themselves, "Search in Text").
// Run under a display (xvfb-run) for the tree benchmarks.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchToolkit.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/GameString.h"
#include "engine/core/RDb.h"
#include "engine/core/RDbWriter.h"
#include "engine/core/RFile.h"
#include "host/EngineHooks.h"
#include "host/TextBrowser.h"
#include "host/TextDatabase.h"
#include "host/XTreeCtrl.h"

namespace {

constexpr int kTexts = 5000;
constexpr int kGroups = 5;
const char* const kFiles[3] = {"English", "French", "German"};

bool Write(const std::string& path, RDbWriter& writer) {
  std::vector<u8> image;
  return writer.Build(image, nullptr) && AtomicFile::WriteFile(path.c_str(), image.data(), image.size());
}

std::string Id(int i) { return "TEXT_ID_" + std::to_string(i); }

// A data root of three languages in a temporary folder, made once.
const std::string& Root() {
  static const std::string root = [] {
    char templ[] = "/tmp/dvkbench.XXXXXX";
    std::string dir = ::mkdtemp(templ) ? templ : "/tmp";
    RFile::SetRootDir(dir.c_str());
    RFile::MakeDirs("/languages");
    RDbWriter sets;
    const size_t list = sets.AddRecord("Languages");
    sets.AddS32(list, "Num", 3);
    for (int l = 0; l < 3; ++l) {
      const size_t lang = sets.AddRecord(("Lang_" + std::to_string(l)).c_str());
      sets.AddText(lang, "Name", kFiles[l]);
      sets.AddText(lang, "File", kFiles[l]);
    }
    Write(dir + "/LangSets.bin", sets);
    RDbWriter languages;
    const size_t groups = languages.AddRecord("Groups");
    languages.AddS32(groups, "Num", kGroups);
    for (int g = 0; g < kGroups; ++g) languages.AddText(groups, std::to_string(g).c_str(), ("Group " + std::to_string(g)).c_str());
    const size_t ids = languages.AddRecord("ID_List");
    languages.AddS32(ids, "Num", kTexts);
    for (int i = 0; i < kTexts; ++i) {
      languages.AddText(ids, std::to_string(i).c_str(), Id(i).c_str());
      languages.AddS32(ids, (std::to_string(i) + "GRP").c_str(), i % kGroups);
    }
    Write(dir + "/languages/Languages.bin", languages);
    for (int l = 0; l < 3; ++l) {
      RDbWriter store;
      const size_t texts = store.AddRecord("Texts");
      for (int i = 0; i < kTexts; ++i)
        store.AddText(texts, Id(i).c_str(), (std::string(kFiles[l]) + " text number " + std::to_string(i) + "\\nsecond line").c_str());
      Write(dir + "/languages/" + kFiles[l] + ".bin", store);
    }
    GameString::LoadLanguages("LangSets");
    return dir;
  }();
  return root;
}

void BM_TextDatabaseLoad(benchmark::State& state) {
  Root();
  TextDatabase db("/languages");
  for (auto _ : state) {
    db.Load(true);
    benchmark::DoNotOptimize(db.GetTextCount());
  }
  state.SetItemsProcessed(state.iterations() * kTexts * 3);
}
BENCHMARK(BM_TextDatabaseLoad)->Unit(benchmark::kMillisecond);

// The same stores read and every text copied out, ids read from the list.
void BM_StoresLoadAndCopyTexts(benchmark::State& state) {
  Root();
  for (auto _ : state) {
    RFile::PushDir(false);
    RFile::ChangeDir("/languages", false);
    RDb list;
    list.Load("Languages");
    std::vector<std::string> ids;
    std::vector<s32> groups;
    const s32 n = list.Get<s32, 13>("Num", "ID_List", 0);
    for (s32 i = 0; i < n; ++i) {
      ids.emplace_back(list.GetString(std::to_string(i).c_str(), "ID_List", ""));
      groups.push_back(list.Get<s32, 13>((std::to_string(i) + "GRP").c_str(), "ID_List", 0));
    }
    std::vector<std::vector<std::string>> texts(ids.size(), std::vector<std::string>(3));
    for (int l = 0; l < 3; ++l) {
      RDb store;
      store.Load(kFiles[l]);
      const RDb::Record* record = store.FindRecord("Texts");
      for (size_t i = 0; record && i < ids.size(); ++i) {
        const RDb::KeyRef key = record->FindKey(ids[i].c_str());
        if (key) texts[i][static_cast<size_t>(l)].assign(reinterpret_cast<const char*>(key.value));
      }
    }
    RFile::PopDir(false);
    benchmark::DoNotOptimize(texts.data());
  }
  state.SetItemsProcessed(state.iterations() * kTexts * 3);
}
BENCHMARK(BM_StoresLoadAndCopyTexts)->Unit(benchmark::kMillisecond);

// The toolkit started and the data root made; false, the benchmark
// skipped, without a display.
bool Ready(benchmark::State& state) {
  if (!bench::StartToolkit("TextEditor_bench", &InstallEngineHooks)) {
    state.SkipWithError("no display");
    return false;
  }
  Root();
  return true;
}

// The editor over the data root in a shown frame, its tree filtered as the
// search box changes; with inText the texts of the edited language are
// searched too ("Search in Text"). Gone at the end.
class EditorWindow {
 public:
  explicit EditorWindow(bool inText) {
    frame_ = new wxFrame(nullptr, wxID_ANY, "bench");
    std::unique_ptr<TextDatabase> db(new TextDatabase("/languages"));
    editor_ = new TextBrowser(frame_, "/", "../", std::move(db));
    editor_->Show();
    tree = editor_->GetTree();
    tree->GetSearchToolbar()->ToggleTool(XTreeCtrl::TOOL_FILTER, true);
    if (inText) {
      tree->GetSearchToolbar()->ToggleTool(XTreeCtrl::TOOL_SEARCH_IN_TEXT, true);
      tree->OnSearchInTextToggle();
    } else {
      tree->OnFilterToggle();
    }
  }
  ~EditorWindow() {
    editor_->Destroy();
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  XTreeCtrl* tree = nullptr;

 private:
  wxFrame* frame_ = nullptr;
  TextBrowser* editor_ = nullptr;
};

// Each iteration one keystroke: the search box set to a, then b, in turn.
void TypeInTurn(benchmark::State& state, XTreeCtrl* tree, const char* a, const char* b) {
  bool flip = false;
  for (auto _ : state) {
    tree->GetSearchBox()->SetValue(flip ? a : b);
    flip = !flip;
    benchmark::DoNotOptimize(tree->GetCount());
  }
}

// Alternating keystrokes "12" and "13" (about 150 survivors each).
void BM_EditorFilterKeystroke(benchmark::State& state) {
  if (!Ready(state)) return;
  EditorWindow editor(false);
  TypeInTurn(state, editor.tree, "12", "13");
}
BENCHMARK(BM_EditorFilterKeystroke)->Unit(benchmark::kMillisecond);

// The same keystrokes with "Search in Text": the texts of the edited
// language are searched (each holds its number: the same survivors), and
// the first match is found through the editor's text callback.
void BM_EditorFilterKeystrokeInText(benchmark::State& state) {
  if (!Ready(state)) return;
  EditorWindow editor(true);
  TypeInTurn(state, editor.tree, "number 12", "number 13");
}
BENCHMARK(BM_EditorFilterKeystrokeInText)->Unit(benchmark::kMillisecond);

// The plainest rebuild with the same survivors: a toolkit tree, the group
// items, each matching id appended, all expanded.
void PlainRebuild(wxTreeCtrl* tree, const std::vector<wxString>& ids, const wxString& filter) {
  tree->Freeze();
  tree->DeleteAllItems();
  const wxTreeItemId root = tree->AddRoot("Texts");
  wxTreeItemId groups[kGroups];
  for (int g = 0; g < kGroups; ++g) groups[g] = tree->AppendItem(root, wxString::Format("Group %d", g));
  for (int i = 0; i < kTexts; ++i)
    if (ids[static_cast<size_t>(i)].Lower().Find(filter) != wxNOT_FOUND)
      tree->AppendItem(groups[i % kGroups], ids[static_cast<size_t>(i)]);
  tree->ExpandAll();
  tree->Thaw();
}

// A plain toolkit tree in a shown frame, with the ids it is rebuilt from.
// Gone at the end.
class PlainWindow {
 public:
  PlainWindow() {
    frame_ = new wxFrame(nullptr, wxID_ANY, "bench");
    tree = new wxTreeCtrl(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS);
    frame_->Show();
    for (int i = 0; i < kTexts; ++i) ids.push_back(Id(i));
  }
  ~PlainWindow() {
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  PlainWindow(const PlainWindow&) = delete;
  PlainWindow& operator=(const PlainWindow&) = delete;

  void Rebuild(const wxString& filter) { PlainRebuild(tree, ids, filter); }

  wxTreeCtrl* tree = nullptr;
  std::vector<wxString> ids;

 private:
  wxFrame* frame_ = nullptr;
};

void BM_PlainTreeAppendSurvivors(benchmark::State& state) {
  if (!Ready(state)) return;
  PlainWindow plain;
  bool flip = false;
  for (auto _ : state) {
    plain.Rebuild(flip ? "12" : "13");
    flip = !flip;
    benchmark::DoNotOptimize(plain.tree->GetCount());
  }
}
BENCHMARK(BM_PlainTreeAppendSurvivors)->Unit(benchmark::kMillisecond);

// The two above taken turn about in one loop, so that both meet the same
// load of a shared machine: counters "editor_ms" and "plain_ms" (the mean
// of each) and "ratio" (editor / plain).
void BM_FilterKeystrokeAgainstPlainTree(benchmark::State& state) {
  if (!Ready(state)) return;
  EditorWindow editor(false);
  PlainWindow plain;
  using Clock = std::chrono::steady_clock;
  Clock::duration editorTime{}, plainTime{};
  bool flip = false;
  for (auto _ : state) {
    const char* filter = flip ? "12" : "13";
    flip = !flip;
    const Clock::time_point start = Clock::now();
    editor.tree->GetSearchBox()->SetValue(filter);
    const Clock::time_point middle = Clock::now();
    plain.Rebuild(filter);
    editorTime += middle - start;
    plainTime += Clock::now() - middle;
    benchmark::DoNotOptimize(editor.tree->GetCount() + plain.tree->GetCount());
  }
  const double n = static_cast<double>(state.iterations());
  const double editorMs = std::chrono::duration<double, std::milli>(editorTime).count() / n;
  const double plainMs = std::chrono::duration<double, std::milli>(plainTime).count() / n;
  state.counters["editor_ms"] = editorMs;
  state.counters["plain_ms"] = plainMs;
  state.counters["ratio"] = plainMs > 0 ? editorMs / plainMs : 0;
}
BENCHMARK(BM_FilterKeystrokeAgainstPlainTree)->Unit(benchmark::kMillisecond);

}  // namespace
