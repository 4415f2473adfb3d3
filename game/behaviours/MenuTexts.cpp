/*
 * Implements the text and speech behaviours of the menu list. SendText keys broadcast their
 * printed text as a KeyTextMessage on their channel. A ReceiveText field drains those signals into
 * its buffer and stores the result after every signal. It stores into the baby's name or the work
 * photo's comment, depending on which text-entry process is on screen. LookSelectedAdvice shows an
 * option index it receives, then returns to option 0 after 5 seconds. Microphone is a state
 * machine: it starts speech recognition on a press and acts on the result. It also handles a
 * peekaboo mode driven by the game state and the peekaboo input. GetReceivedText exposes a
 * receiver's buffer once it has started.
 */
#include "game/behaviours/MenuTexts.h"

#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/RTimer.h"
#include "engine/device/Speech.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/CommonAIs.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButtonAIs.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/BabyAI.h"
#include "game/behaviours/EntryProcesses.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MenuTerms.h"
#include "game/model/BabyData.h"
#include "game/model/GameState.h"

using namespace menuterms;

namespace {

Menu* M(void* owner) { return static_cast<Menu*>(static_cast<Actor*>(owner)); }

// Flag bits of the baby's behaviour, when the level has a baby.
void SetBabyFlag(u8 bits) {
  GameState* game = GameState::Get();
  // Does nothing when there is no game state or the baby actor has no BabyAIData.
  if (BabyAIData* baby = BabyAIData::Of(game ? game->GetBabyActor() : nullptr)) baby->SetFlags(bits);
}

struct Peekaboo {
  bool start = false;
  bool hidden = false;
  s64 hiddenTime = 0;
  // Each construction reads the peekaboo input anew, so every test sees the current frame's
  // values.
  Peekaboo() { GetPeekabooInput(&start, &hidden, &hiddenTime); }
};

// The text entry's maximum: 0 under any other process, never above what a
// key's signal carries.
s32 MaxTextLength() {
  const AI_TextEntry* entry = TextEntryOfScreen();
  if (!entry) return 0;
  const s32 max = entry->GetMaxLength();
  // For example, a maximum of -1 becomes 0, and one above kMaxText becomes kMaxText, so the
  // message buffer can hold the text.
  return max < 0 ? 0 : max > KeyTextMessage::kMaxText ? KeyTextMessage::kMaxText : max;
}

const char* PrintedText(const Menu* m) {
  const char* text = m->GetText();
  // A menu with no text is treated as an empty string, which is how empty keys are detected.
  return text ? text : "";
}

// Channel set-up of the keyboard's menus: false (logged, the menu
// deactivated) without a channel or a membership in it.
bool JoinAs(Menu* m, u8 flags, const char* who) {
  Channel* channel = m->GetChannel();
  if (!channel) {
    LogError(LOG_BEHAVIOURS, "%s_Init: Menu with %s behaviour need a channel! Actor %d will be disabled",
             who, flags == CHANNEL_SEND ? "SendText" : "ReceiveText", static_cast<s32>(m->GetId()));
    m->Deactivate();
    return false;
  }
  if (!channel->FindMember(m)) {
    LogError(LOG_BEHAVIOURS, "%s_Init: Can't find Menu into the channel! Actor %d will be disabled", who,
             static_cast<s32>(m->GetId()));
    m->Deactivate();
    return false;
  }
  // After joining, the timer is reset and the menu set to entering; the receiver's StartTest waits
  // until it reaches entered.
  channel->AddMemberFlags(m, flags);
  m->userTime = 0.0f;
  m->SetPhase(MENU_PHASE_ENTERING);
  return true;
}

// "SendText".
class AiMenuSndData final : public MenuButtonAI {
 public:
  void Init(void* owner) {
    Menu* m = M(owner);
    // A key with no character on its first page starts hidden.
    if (JoinAs(m, CHANNEL_SEND, "SNDTXT") && !PrintedText(m)[0]) m->Hide(false);
  }
  s32 KeyTest(void* owner) {
    Menu* m = M(owner);
    if (const Menu* page = ParentMenu(m)) {
      // The key follows its parent page's option. For example, when the page moves to option 2,
      // the key takes option 2 and refreshes its text.
      if (page->GetOption() != m->GetOption()) {
        m->SetOption(page->GetOption(), false);
        m->RefreshText(false);
        // A key without a character on the last page comes back on a page
        // that gives it one.
        if (PrintedText(m)[0] && (m->GetFlags() & ACTOR_HIDDEN)) m->Show(true, false);
      }
    }
    // Checked every frame, so a key emptied by a page change hides and refuses presses.
    if (!PrintedText(m)[0]) {
      m->Hide(false);
      return 0;
    }
    if ((m->GetFlags() & ACTOR_HIDDEN) || !TouchPress(m) || !Checks(m)) return 0;
    Play(Template(m)->actionSfx);
    MenuAI_Rumble();
    m->SetImageState(MENU_LOOK_SELECTED);
    // Starting at 1.0 makes the first pressed frame exceed 1.0 and send at once. After that, one
    // more character is sent for each further second the key is held.
    m->userTime = 1.0f;
    return 1;
  }
  void Pressed(void* owner) {
    Menu* m = M(owner);
    m->userTime += RTimer::frameTime;
    // userTime goes 1.0 to 1.016 on the first 16 ms frame, sends, and resets to 0. The next send
    // comes only after more than a second.
    if (m->userTime <= 1.0f) return;
    m->userTime = 0.0f;
    Send(m);
  }
  s32 Released(void* owner) {
    Menu* m = M(owner);
    if (!ReleasedOverOrAway(m)) return 0;
    m->SetImageState(MENU_LOOK_NORMAL);
    return 1;
  }

 private:
  static void Send(Menu* m) {
    Channel* channel = m->GetChannel();
    if (!channel) return;
    KeyTextMessage message;
    // Zeroing first leaves the unused text bytes as terminators.
    std::memset(&message, 0, sizeof message);
    message.tag = KeyTextMessage::kTag;
    const char* text = PrintedText(m);
    const size_t max = static_cast<size_t>(MaxTextLength());
    // Outside a text-entry process the maximum is 0, so a zero-length message is still broadcast.
    const size_t length = strnlen(text, max);
    std::memcpy(message.text, text, length);
    message.length = static_cast<u8>(length);
    channel->Broadcast(m, -1, &message, sizeof message);
  }
};

// "ReceiveText".
class AiMenuRcvData final : public MenuButtonAI {
 public:
  // Null until StartTest has run, so callers can tell an unstarted field from an empty one.
  const char* GetText() const { return started_ ? text_ : nullptr; }

  void Init(void* owner) { JoinAs(M(owner), CHANNEL_RECEIVE, "RCVTXT"); }
  s32 StartTest(void* owner) {
    Menu* m = M(owner);
    const AI_TextEntry* entry = TextEntryOfScreen();
    // Waits for both the entered phase and a text-entry process on screen; the maximum is read
    // only then.
    if (m->GetPhase() != MENU_PHASE_ENTERED || !entry) return 0;
    max_ = MaxTextLength();
    // The name entry starts from the default name; any other entry starts from the work photo's
    // comment, or empty without a game state.
    if (entry->Is(PROCESS_NAME)) {
      DefaultName(defaultName_);
      Set(defaultName_);
    } else if (GameState* game = GameState::Get()) {
      Set(game->Photos().WorkPhoto().comment.c_str());
    } else {
      Set("");
    }
    started_ = 1;
    return 1;
  }
  void Get(void* owner) {
    Menu* m = M(owner);
    Channel* channel = m->GetChannel();
    if (!channel) return;
    const AI_TextEntry* entry = TextEntryOfScreen();
    const bool name = entry && entry->Is(PROCESS_NAME);
    const bool comment = entry && entry->Is(PROCESS_PHOTO_COMMENT);
    // Signals are taken until none is left; each takes its text out of the
    // payload it carried.
    for (s32 guard = 0; guard < 256; ++guard) {
      Signal* signal = channel->GetSignal(m);
      if (!signal) break;
      KeyTextMessage message;
      std::memcpy(&message, signal->GetData(), sizeof message);
      // The signal is copied, then removed before use, so each key press is applied once.
      channel->RemoveSignal(signal);
      // A wrong tag or a length above kMaxText counts as 0 characters. A valid message also counts
      // only up to its first zero byte.
      const u8 received = message.tag == KeyTextMessage::kTag && message.length <= KeyTextMessage::kMaxText
                              ? static_cast<u8>(strnlen(message.text, message.length))
                              : 0;
      message.text[received] = 0;
      Take(m, message.text, received, name);
      // Storing after every signal keeps the game state in step, even if the field leaves before
      // the next frame.
      if (name) StoreName();
      if (comment) StoreComment();
    }
  }

 private:
  // The localised default name cut to the maximum; empty without a text.
  void DefaultName(char* out) const {
    const char* text = BabyData::GetDefaultName();
    // Cut to max_, so with max_ 0 the default name is empty and the clearing in Take never
    // triggers.
    const size_t length = text ? strnlen(text, static_cast<size_t>(max_)) : 0;
    if (length) std::memcpy(out, text, length);
    out[length] = 0;
  }
  void Set(const char* text) {
    // Null is taken as empty, and the copy is limited to max_ characters.
    length_ = static_cast<u8>(strnlen(text ? text : "", static_cast<size_t>(max_)));
    if (length_) std::memcpy(text_, text, length_);
    text_[length_] = 0;
  }
  void Take(Menu* m, const char* text, u8 received, bool name) {
    NodeMenu* t = Template(m);
    // The first key replaces the default name.
    if (name && defaultName_[0] && std::strcmp(text_, defaultName_) == 0) Set("");
    // A key whose printed text is exactly BACKSPACE deletes one character instead of being
    // inserted.
    if (std::strcmp(text, "BACKSPACE") == 0) {
      if (length_ > 0) {
        text_[--length_] = 0;
        Play(t->actionSfx);
      } else {
        Play(t->wrongActionSfx);
      }
      return;
    }
    // For example, with max_ 8, length_ 7 and 2 characters received, the key is refused. A leading
    // space is also refused on an empty buffer.
    if (length_ + received > max_ || (length_ == 0 && text[0] == ' ')) {
      Play(t->wrongActionSfx);
      return;
    }
    std::memcpy(text_ + length_, text, received);
    length_ = static_cast<u8>(length_ + received);
    text_[length_] = 0;
    Play(t->actionSfx);
  }
  void StoreName() const {
    GameState* game = GameState::Get();
    if (!game) return;
    // An empty buffer stores the default name. Trailing spaces are trimmed, but at least one
    // character is kept: "Ann  " becomes "Ann", while " " stays " ".
    const char* source = length_ ? text_ : BabyData::GetDefaultName();
    if (!source) source = "";
    size_t end = std::strlen(source);
    while (end > 1 && source[end - 1] == ' ') --end;
    char name[KeyTextMessage::kMaxText + 1] = {};
    if (end > KeyTextMessage::kMaxText) end = KeyTextMessage::kMaxText;
    std::memcpy(name, source, end);
    game->Baby().SetName(name);
  }
  void StoreComment() const {
    if (GameState* game = GameState::Get()) game->Photos().WorkPhoto().comment = text_;
  }

  char text_[KeyTextMessage::kMaxText + 1] = {};
  char defaultName_[KeyTextMessage::kMaxText + 1] = {};
  s32 max_ = 0;
  u8 length_ = 0;
  u8 started_ = 0;
};

// "LookSelectedAdvice".
class TextAdvicerData final : public MenuButtonAI {
 public:
  // Each loop pass takes at most one signal from the channel.
  void Init(void* owner) { MenuAI_MarkChannel(M(owner), CHANNEL_RECEIVE); }
  void Loop(void* owner) {
    Menu* m = M(owner);
    m->userTime += RTimer::frameTime;
    if (Channel* channel = m->GetChannel()) {
      if (Signal* signal = channel->GetSignal(m)) {
        s32 v;
        std::memcpy(&v, signal->GetData(), sizeof v);
        // The payload's first four bytes are read as an index. 0, negatives and indices at or
        // above OptNum are ignored, but the signal is still removed.
        if (v > 0 && v < Template(m)->OptNum) {
          m->SetOption(v, false);
          m->RefreshText(false);
          // A valid signal restarts the timer, so each new advice is shown for a full 5 seconds.
          m->userTime = 0.0f;
        }
        channel->RemoveSignal(signal);
      }
    }
    // Without a fresh signal, a shown advice falls back to option 0 once more than 5 seconds have
    // passed.
    if (m->GetOption() > 0 && m->userTime > 5.0f) {
      m->SetOption(0, false);
      m->RefreshText(false);
    }
  }
};

// "ChangeListText".
class ChangeListTextData final : public MenuButtonAI {
 public:
  void Loop(void* owner) {
    Menu* m = M(owner);
    // Each touch moves to the next option; the look returns to normal on release or when the
    // pointer leaves.
    if (TouchPress(m)) {
      m->SetImageState(MENU_LOOK_SELECTED);
      Play(Template(m)->actionSfx);
      m->NextOption(true);
      m->RefreshText(false);
    } else if (ReleasedOverOrAway(m)) {
      m->SetImageState(MENU_LOOK_NORMAL);
    }
  }
};

// "Microphone".
class MicrophoneData final : public MenuButtonAI {
 public:
  // userTime counts failed or unanswered listens. Result calls the change callback once it reaches
  // 3 and then resets it.
  void Init(void* owner) { M(owner)->userTime = 0.0f; }
  // Speech is updated only in the loop and active states; the sleep, wait and peekaboo states have
  // no handler.
  void Update(void*) { RSpeech::Update(); }

  s32 PeekabooStart(void*) { return Peekaboo().start; }
  s32 PeekabooStartStop(void*) {
    // A peekaboo start during a listen stops recognition and moves to sleep.
    if (!Peekaboo().start) return 0;
    RSpeech::RecogStop(false);
    return 1;
  }
  s32 PeekabooStartArm(void*) {
    if (!Peekaboo().start) return 0;
    RSpeech::RecogStop(false);
    // A new peekaboo start during peekaboo listening arms the baby's peekaboo flag before going
    // back to sleep.
    SetBabyFlag(BabyAIData::FLAG_PEEKABOO);
    return 1;
  }

  s32 ListenTest(void* owner) {
    Menu* m = M(owner);
    GameState* game = GameState::Get();
    // A pending peekaboo value of 1 is consumed here without listening.
    if (game && game->GetPeekaboo() == 1) {
      game->SetPeekaboo(0);
      return 0;
    }
    if (!m->IsEnabled()) {
      m->SetImageState(MENU_LOOK_DISABLED);
      return 0;
    }
    if (!Press(m)) {
      // Restores the normal look once the menu is enabled again; other looks are left alone.
      if (m->GetImageState() == MENU_LOOK_DISABLED) m->SetImageState(MENU_LOOK_NORMAL);
      return 0;
    }
    if (!RSpeech::IsMicReady()) {
      // Without a ready microphone, only the change callback runs, and the menu stays in the loop.
      ChangeCall(m);
      return 0;
    }
    RSpeech::SetListenTimeout(3000);
    // A failed start adds 3, so the next result reaches the threshold at once. A successful start
    // adds 1, so three unproductive listens reach it.
    m->userTime += RSpeech::RecogStart(true) ? 1.0f : 3.0f;
    // Activity 16 is set only when no activity is running, so an existing activity is not
    // replaced.
    if (game && game->GetActivity() == GameState::kNoActivity) game->SetActivity(16);
    m->SetImageState(MENU_LOOK_SELECTED);
    return 1;
  }

  s32 ResultTest(void* owner) { return Result(M(owner), false); }
  s32 PeekabooResultTest(void* owner) { return Result(M(owner), true); }

  s32 PeekabooListenTest(void* owner) {
    Menu* m = M(owner);
    GameState* game = GameState::Get();
    const Peekaboo in;
    // Listens only while peekaboo is 1 and the input reports hidden with a hiddenTime of at most
    // 2. Otherwise the menu stays asleep.
    if (!game || game->GetPeekaboo() != 1 || !in.hidden || in.hiddenTime > 2) return 0;
    if (m->IsEnabled()) {
      RSpeech::SetListenTimeout(1500);
      if (RSpeech::RecogStart(true)) {
        m->SetImageState(MENU_LOOK_SELECTED);
        game->SetActivity(16);
        return 1;
      }
    }
    // Reached when the menu is disabled or recognition fails to start, which ends peekaboo.
    game->SetPeekaboo(0);
    return 0;
  }
  s32 PeekabooRefusalTest(void* owner) {
    Menu* m = M(owner);
    GameState* game = GameState::Get();
    const Peekaboo in;
    const bool peekaboo = game && game->GetPeekaboo() == 1;
    // Refuses only while hidden, and then only if the time is over 2, the menu is disabled, or
    // peekaboo is not on. In any other case the menu stays asleep.
    if (!in.hidden || !(in.hiddenTime > 2 || !m->IsEnabled() || !peekaboo)) return 0;
    m->SetImageState(MENU_LOOK_DISABLED);
    if (peekaboo) {
      game->SetActivity(GameState::kNoActivity);
      if (!m->IsEnabled()) game->SetPeekaboo(0);
    }
    return 1;
  }

 private:
  static s32 Result(Menu* m, bool peekaboo) {
    GameState* game = GameState::Get();
    // A disabled menu or a busy screen cancels the listen and returns to the loop.
    if (!m->IsEnabled() || !Process_IsIdle(PROCESS_SELECT_CURRENT)) {
      RSpeech::RecogStop(true);
      m->SetImageState(MENU_LOOK_NORMAL);
      if (game) game->SetActivity(GameState::kNoActivity);
      return 1;
    }
    const u8 r = RSpeech::RecogCheck(true);
    // A busy result keeps the state, so the check repeats on the next frame.
    if (r == RSpeech::RESULT_BUSY) return 0;
    NodeMenu* t = Template(m);
    if (r == RSpeech::RESULT_RECOGNISED || r == RSpeech::RESULT_UNCLEAR) {
      SetBabyFlag(peekaboo ? BabyAIData::FLAG_PEEKABOO : BabyAIData::FLAG_UTTERANCE);
      // Only a recognised result outside peekaboo runs the action; an unclear result just sets the
      // baby's flag.
      if (!peekaboo && r == RSpeech::RESULT_RECOGNISED && t->OnAction >= 0) {
        m->userTime = 0.0f;
        ActionCall(m);
      }
    } else if (r == RSpeech::RESULT_IDLE || (r == RSpeech::RESULT_ERROR && !peekaboo)) {
      RSpeech::RecogStop(false);
    }
    m->SetImageState(MENU_LOOK_NORMAL);
    if (t->OnChangeMe >= 0) {
      const char* matched = r == RSpeech::RESULT_RECOGNISED ? RSpeech::GetMatchText() : nullptr;
      const bool same = matched && std::strcmp(matched, PrintedText(m)) == 0;
      // The change callback runs in any of three cases. The first is after enough failed listens.
      // The second is silence outside peekaboo. The third is a recognised phrase that equals the
      // menu's printed text.
      if (m->userTime >= 3.0f || (!peekaboo && RSpeech::GetVoiceLevel() == 0) || same) {
        ChangeCall(m);
        m->userTime = 0.0f;
      }
    }
    if (game) game->SetActivity(GameState::kNoActivity);
    return 1;
  }
};

// State tables.

typedef AiMenuSndData Snd;
const BehaviorTransition kEnteredTo2[] = {{AsCondition(&MenuButtonAI::Entered), -1.0f, 2}};
const BehaviorTransition kSndNormal[] = {{AsCondition(&Snd::KeyTest), -1.0f, 3},
                                         {AsCondition(&MenuButtonAI::Exit), -1.0f, 4}};
const BehaviorTransition kSndPressed[] = {{AsCondition(&Snd::Released), -1.0f, 2},
                                          {AsCondition(&MenuButtonAI::Exit), -1.0f, 4}};
const BehaviorState kSendText[] = {{AsHandler(&Snd::Init), gamestates::kTo<1>, 1, "AI_MENU_SNDTXT_INIT"},
                                   {AsHandler(&MenuButtonAI::EnterAnimation), kEnteredTo2, 1, "AI_MENU_SNDTXT_ENTER_ANIM"},
                                   {nullptr, kSndNormal, 2, "AI_MENU_SNDTXT_NORMAL"},
                                   {AsHandler(&Snd::Pressed), kSndPressed, 2, "AI_MENU_SNDTXT_PRESSED"},
                                   {nullptr, gamestates::kTo<4>, 1, "AI_MENU_SNDTXT_EXIT_ANIM"}};

typedef AiMenuRcvData Rcv;
const BehaviorTransition kRcvEnter[] = {{AsCondition(&Rcv::StartTest), -1.0f, 2}};
const BehaviorTransition kRcvGet[] = {{AsCondition(&MenuButtonAI::Exit), -1.0f, 3}};
const BehaviorState kReceiveText[] = {{AsHandler(&Rcv::Init), gamestates::kTo<1>, 1, "AI_MENU_RCVTXT_INIT"},
                                      {AsHandler(&MenuButtonAI::EnterAnimation), kRcvEnter, 1, "AI_MENU_RCVTXT_ENTER_ANIM"},
                                      {AsHandler(&Rcv::Get), kRcvGet, 1, "AI_MENU_RCVTXT_GET"},
                                      {nullptr, gamestates::kTo<3>, 1, "AI_MENU_RCVTXT_EXIT_ANIM"}};

typedef TextAdvicerData Adv;
const BehaviorState kAdvicer[] = {{AsHandler(&Adv::Init), gamestates::kTo<1>, 1, "AI_TextAdvicer_INIT"},
                                  {AsHandler(&Adv::Loop), gamestates::kTo<1>, 1, "AI_TextAdvicer_LOOP"}};

typedef ChangeListTextData Clt;
const BehaviorState kChangeListText[] = {{AsHandler(&Clt::Loop), gamestates::kStay, 1, "AI_MENU_ChangeListText_LOOP"}};

typedef MicrophoneData Mic;
// State 0 is the init state; the enumerators number the rest from 1.
enum : s8 { kMicLoop = 1, kMicActive, kMicSleep, kMicWaitDisabled, kMicPeekaboo };
const BehaviorTransition kMicLoopT[] = {{AsCondition(&Mic::PeekabooStart), -1.0f, kMicSleep},
                                        {AsCondition(&Mic::ListenTest), -1.0f, kMicActive}};
const BehaviorTransition kMicActiveT[] = {{AsCondition(&Mic::PeekabooStartStop), -1.0f, kMicSleep},
                                          {AsCondition(&Mic::ResultTest), -1.0f, kMicLoop}};
const BehaviorTransition kMicSleepT[] = {{AsCondition(&Mic::PeekabooListenTest), -1.0f, kMicPeekaboo},
                                         {AsCondition(&Mic::PeekabooRefusalTest), -1.0f, kMicWaitDisabled}};
const BehaviorTransition kMicWaitT[] = {{AsCondition(&Mic::PeekabooStart), -1.0f, kMicSleep},
                                        {nullptr, 3.0f, kMicLoop}};
const BehaviorTransition kMicPeekabooT[] = {{AsCondition(&Mic::PeekabooStartArm), -1.0f, kMicSleep},
                                            {AsCondition(&Mic::PeekabooResultTest), -1.0f, kMicLoop}};
const BehaviorState kMicrophone[] = {{AsHandler(&Mic::Init), gamestates::kTo<kMicLoop>, 1, "AI_MENU_MIC_INIT"},
                                     {AsHandler(&Mic::Update), kMicLoopT, 2, "AI_MENU_MIC_LOOP"},
                                     {AsHandler(&Mic::Update), kMicActiveT, 2, "AI_MENU_MIC_ACTIVE"},
                                     {nullptr, kMicSleepT, 2, "AI_MENU_MIC_SLEEP"},
                                     {nullptr, kMicWaitT, 2, "AI_MENU_MIC_WAIT_DISABLED"},
                                     {nullptr, kMicPeekabooT, 2, "AI_MENU_MIC_PEEKABOO"}};

}  // namespace

const char* GetReceivedText(Menu* menu) {
  CBehavior* b = menu ? menu->GetBehavior() : nullptr;
  // The dynamic_cast returns null for a menu driven by any other behaviour, and the function then
  // returns null.
  const AiMenuRcvData* data = b ? dynamic_cast<const AiMenuRcvData*>(b->GetData()) : nullptr;
  return data ? data->GetText() : nullptr;
}

CBehavior* MakeSendText() { return gamestates::Make(kSendText, new AiMenuSndData); }
CBehavior* MakeReceiveText() { return gamestates::Make(kReceiveText, new AiMenuRcvData); }
CBehavior* MakeLookSelectedAdvice() { return gamestates::Make(kAdvicer, new TextAdvicerData); }
CBehavior* MakeChangeListText() { return gamestates::Make(kChangeListText, new ChangeListTextData); }
CBehavior* MakeMicrophone() { return gamestates::Make(kMicrophone, new MicrophoneData); }
