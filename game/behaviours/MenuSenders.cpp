/*
 * Implements two sender behaviours that speak on a menu's channel. Each table runs Init once, then
 * moves to a Loop state that stays. SenderChannel checks that the menu belongs to its channel and
 * marks it as a sender. If that check fails, the menu is logged and deactivated. SendPicture
 * broadcasts two text pointers each time its parent menu becomes selected. SendTime broadcasts
 * either a fixed duration once, or the frame time gathered since the last accepted signal.
 */
#include "game/behaviours/MenuSenders.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/RTimer.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Channel.h"
#include "engine/scene/CommonAIs.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButtonAIs.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MenuTerms.h"

namespace {

Menu* M(void* owner) { return static_cast<Menu*>(static_cast<Actor*>(owner)); }

// A sender's channel, or null after the error line and deactivation.
Channel* SenderChannel(Menu* m, const char* behaviour) {
  Channel* c = m->GetChannel();
  // A channel that does not list this menu counts the same as no channel.
  if (!c || !c->FindMember(m)) {
    LogError(LOG_BEHAVIOURS, "%s: menu %s has no channel to send on; deactivated", behaviour, m->GetName());
    m->Deactivate();
    return nullptr;
  }
  MenuAI_MarkChannel(m, CHANNEL_SEND);
  return c;
}

// "SendPicture if par sel".
class SendPictureData final : public BehaviorData {
 public:
  void Init(void* owner) {
    Menu* m = M(owner);
    // The copies are cut to 31 and 63 characters by the buffer sizes, so a longer template text is
    // sent truncated.
    std::snprintf(picture_, sizeof picture_, "%s", AiGetText(m->GetTemplate(), "Picture"));
    std::snprintf(folder_, sizeof folder_, "%s", AiGetText(m->GetTemplate(), "Folder"));
    // Loop also tests picture_[0], so a menu without a picture never broadcasts, even if its loop
    // state still runs.
    if (!picture_[0]) {
      LogError(LOG_BEHAVIOURS, "SendPicture if par sel: menu %s names no \"Picture\"; deactivated", m->GetName());
      m->Deactivate();
      return;
    }
    // The result is not kept; Loop fetches the channel again on every frame.
    SenderChannel(m, "SendPicture if par sel");
  }
  void Loop(void* owner) {
    Menu* m = M(owner);
    if (!picture_[0]) return;
    const Menu* parent = menuterms::ParentMenu(m);
    const bool selected = parent && parent->GetImageState() == MENU_LOOK_SELECTED;
    // told_ works as an edge latch. If the parent stays selected for three frames, only one signal
    // goes out. A refused broadcast leaves told_ at 0, so it is retried on the next selected
    // frame.
    if (selected && !told_) {
      Channel* c = m->GetChannel();
      // An empty folder travels as a null second slot. The payload size is that of the two
      // pointers, not of the texts.
      const char* slots[2] = {picture_, folder_[0] ? folder_ : nullptr};
      if (c) {
        // The previous signal is withdrawn first, so at most one picture from this sender sits on
        // the channel.
        c->Withdraw(m);
        told_ = c->Broadcast(m, -1, slots, sizeof slots) ? 1 : 0;
      }
    } else if (!selected) {
      told_ = 0;
    }
  }

 private:
  // The signal carries pointers to these: they live as long as the menu,
  // and a leaving menu takes its signals along.
  char picture_[32] = {};
  char folder_[64] = {};
  u8 told_ = 0;
};

// "SendTime".
class SendTimeData final : public BehaviorData {
 public:
  void Init(void* owner) {
    Menu* m = M(owner);
    seconds_ = AiGetF32(m->GetTemplate(), "Seconds", 0.0f);
    SenderChannel(m, "SendTime");
  }
  void Loop(void* owner) {
    Menu* m = M(owner);
    Channel* c = m->GetChannel();
    if (!c) return;
    if (seconds_ > 0.0f) {
      // said_ is never cleared, so the fixed duration is sent only once for the life of the data
      // object.
      if (!said_ && c->Broadcast(m, -1, &seconds_, sizeof seconds_)) said_ = 1;
      return;
    }
    // For example, if frames of 0.016 s are refused twice, the third accepted signal carries 0.048
    // and owed_ returns to 0.
    owed_ += RTimer::frameTime;
    // A receiver that has not taken the last signal refuses a new one:
    // the time waits for the next step.
    if (c->Broadcast(m, -1, &owed_, sizeof owed_)) owed_ = 0.0f;
  }

 private:
  f32 seconds_ = 0.0f;
  f32 owed_ = 0.0f;
  u8 said_ = 0;
};

typedef SendPictureData Sp;
const BehaviorState kSendPicture[] = {{AsHandler(&Sp::Init), gamestates::kTo<1>, 1, "AI_MENU_SENDPICTURE_INIT"},
                                      {AsHandler(&Sp::Loop), gamestates::kStay, 1, "AI_MENU_SENDPICTURE_LOOP"}};

typedef SendTimeData St;
const BehaviorState kSendTime[] = {{AsHandler(&St::Init), gamestates::kTo<1>, 1, "AI_MENU_SENDTIME_INIT"},
                                   {AsHandler(&St::Loop), gamestates::kStay, 1, "AI_MENU_SENDTIME_LOOP"}};

}  // namespace

CBehavior* MakeSendPicture() { return gamestates::Make(kSendPicture, new SendPictureData); }
CBehavior* MakeSendTime() { return gamestates::Make(kSendTime, new SendTimeData); }
