#include "host/BootGame.h"

#include <cstring>
#include <string>

#include "engine/core/GameString.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/device/Input.h"
#include "engine/render/FontPrint.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"

namespace {

const char kTitleBehaviour[] = "Boot Title";
const char kTitleText[] = "BOOT_TITLE";
const char kTitleFont[] = "f_title";
const u32 kLevelBehaviours = N_EVENT;

// The title screen's level behaviour: one state that prints the title every
// frame. The font is taken from the shared list on the first frame and given
// back with the behaviour.
class BootTitleData : public BehaviorData {
 public:
  ~BootTitleData() override {
    if (m_font) GetFontList().Release(m_font);
  }

  void Show(void*) {
    if (!m_font && !m_missing) {
      m_font = GetFontList().Get(Hash(kTitleFont), 0);
      if (!m_font) {
        m_missing = true;
        LogError(LOG_GAME, "%s: the title font \"%s\" cannot be loaded", kTitleBehaviour, kTitleFont);
      }
    }
    if (!m_font) return;
    const char* text = GameString::GetText(kTitleText);
    if (!text) text = kTitleText;
    // The log tells which text the title shows, once a change.
    if (m_told != text) {
      m_told = text;
      LogInfo(LOG_GAME, "%s shows \"%s\"", kTitleBehaviour, text);
    }
    TextState& state = GetTextState();
    const TextState saved = state;
    state.colour = 0xFFFFFFFFu;
    state.matrix = nullptr;
    // Screen text is placed from the screen's centre.
    m_font->PrintCentered(0, -m_font->GetLineHeight() / 2, text);
    state = saved;
  }

 private:
  FontPrint* m_font = nullptr;
  bool m_missing = false;
  std::string m_told;
};

const BehaviorState kTitleStates[] = {
    {AsHandler(&BootTitleData::Show), nullptr, 0, "BOOT_TITLE_SHOW"},
};

CBehavior* MakeBootTitle() { return new CBehavior(kTitleStates, 1, new BootTitleData); }

bool IsListed(const Hash& name, u32 classId) {
  for (const AiListNode* node = GetAiLists()[classId].head; node; node = node->next)
    if (node->name.hash == name.hash) return true;
  return false;
}

}  // namespace

bool RegisterBootBehaviours() {
  const Hash name(kTitleBehaviour);
  return !IsListed(name, kLevelBehaviours) && RegisterAI(&MakeBootTitle, name, kLevelBehaviours);
}

bool UnregisterBootBehaviours() { return UnregisterAI(&MakeBootTitle, Hash(kTitleBehaviour), kLevelBehaviours); }

const char* FindStartupLanguage(int count, const char* const* words) {
  if (!words) return nullptr;
  for (int i = 0; i + 1 < count; ++i)
    if (words[i] && std::strcmp(words[i], "-lang") == 0) return words[i + 1];
  return nullptr;
}

BootGame::BootGame() : m_registered(RegisterBootBehaviours()) { Input::Init(INPUT_FLAGS, INPUT_PADS); }

// A listing made by another (a test registering it for its own) is theirs.
BootGame::~BootGame() {
  if (m_registered) UnregisterBootBehaviours();
}

void BootGame::Init(uintptr_t count, uintptr_t words) {
  GameInfo::Init(count, words);
  if (!GameString::LoadLanguages("LangSets")) {
    LogError(LOG_GAME, "LangSets: the language list cannot be read; no texts");
    return;
  }
  const char* language =
      FindStartupLanguage(static_cast<int>(count), reinterpret_cast<const char* const*>(words));
  GameString::SetLanguageByPrefix(language);
  GameString::InitTexts();
}
