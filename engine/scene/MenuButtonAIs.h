#pragma once
// The engine's menu button behaviours (menu list, class id 5):
//   "menuAI_ActionButton"  a push button: the press shows the selected look,
//                          the next frame queues the action to run at once;
//   "menuAI_ButtonLike"    a button that fires and sends the screen's menus
//                          into their exit;
//   "menuAI_UpDown", "menuAI_LeftRight"
//                          voices of a list moved through with the pad
//                          (Up/Down, Left/Right) or picked by touch; the
//                          selected voice shows look 1 and fires with its
//                          selection button;
//   "AiExecuteAction"      queues its action once when it starts.
// They read the menu actor's pointer bits and pad 0, change the menu's look,
// play its sounds and queue its action in the screen's MenuProps; the level
// process runs the action after the actors' update. Nothing they keep lives
// outside the menu actor, its template and the screen's record, but for one
// flag: a single-option list voice or button-like menu that fires queues
// its action once, not again when the screen's exit reaches it.
//
// The pieces and steps below are shared with the widget behaviours
// (MenuWidgetAIs.h) and open to the game's own menu behaviours.
#include "engine/core/Types.h"
#include "engine/scene/Behavior.h"

class Menu;
class MenuProps;
class Sfx;

// Pad 0's press and release edges (0 without a pad).
u32 MenuAI_PressEdge();
u32 MenuAI_ReleaseEdge();
// Pad 0's rumble request when its flags ask for rumble feedback.
void MenuAI_Rumble();
void MenuAI_PlaySfx(Sfx* sfx);
// The current screen's record, and the other screen's (null with a single
// screen).
MenuProps* MenuAI_Props();
MenuProps* MenuAI_OtherProps();
// The touch was let go on this frame on the current screen, which takes
// touch and has no change under way.
bool MenuAI_TouchReleasedOnIdleScreen();
// Queues the menu's "OnAction" with "ActionParams" in the screen's record
// when nothing is pending there (overwrite: always), and its "OnActionExtra"
// with "ActionParamsExtra" in the other screen's the same way.
void MenuAI_Queue(Menu* menu, u8 runAtOnce, bool overwrite);
// Sends the menu's MenuID to the receivers of its channel.
void MenuAI_BroadcastId(Menu* menu);
// Marks the menu's membership of its channel (CHANNEL_SEND, CHANNEL_RECEIVE).
void MenuAI_MarkChannel(Menu* menu, u8 flags);

// The steps of the menu behaviours, shared by the engine's and open to the
// game's own (each does nothing, or answers 0, for null). "The screen" is
// the current screen's MenuProps.
//
// Handlers:
//   MenuAI_Init       the menu's timer (userTime) 0 and phase 1 (entering).
//   MenuAI_InitVoice  with MenuID 0 or more the menu becomes a voice of the
//                     screen (locked by its MenuID when not enabled) and
//                     the screen's entered count grows; then MenuAI_Init;
//                     with more than one option and an "OnValue" callback
//                     the option becomes the callback's value (option,
//                     option count) truncated, and the text is refreshed;
//                     a channel member becomes a sender.
//   MenuAI_EnterAnim  phase 2 once the position, rotation and scale tracks
//                     of the timeline are within their loops or the
//                     timeline has ended (at once without a timeline).
//   MenuAI_TrackPress look 1 while the selection button or a touch started
//                     on the menu is pressed, 0 after the release; look 2
//                     while not enabled ("wii": look 1 while pointed at).
// Conditions (true is 1):
//   MenuAI_CheckEntered      phase 2.
//   MenuAI_CheckSelected     phase 2 and MenuID the confirmed voice; then
//                            look 1 and the MenuID sent on the channel.
//   MenuAI_CheckDisabled     phase 2 and not enabled; then look 2.
//   MenuAI_CheckNotSelected  phase 2 and MenuID not the confirmed voice.
//   MenuAI_CheckDeselected   MenuID not the confirmed voice; then look 0.
//   MenuAI_CheckPicked       a touch started on the menu ("wii": the
//                            pointer over it) makes it the current voice;
//                            true once it is the confirmed voice, with the
//                            selection sound, look 1 and the channel signal.
//   MenuAI_CheckAction       an action is set, the menu is enabled and the
//                            selection button was pressed now or a touch
//                            started on it: rumble, "SFX_Action", then the
//                            confirm callback; its 0 plays
//                            "SFX_WrongAction" and refuses.
//   MenuAI_CheckActionButton the push button's form: a disabled menu or a
//                            refusing confirm plays only "SFX_WrongAction".
//   MenuAI_CheckExit         the screen's exit flag; then the timeline
//                            plays once to its end and look 0.
//   MenuAI_CheckExitPhase    the exit flag; then phase 10 and the timeline
//                            plays once to its end.
void MenuAI_Init(Menu* menu);
void MenuAI_InitVoice(Menu* menu);
void MenuAI_EnterAnim(Menu* menu);
void MenuAI_TrackPress(Menu* menu);
s32 MenuAI_CheckEntered(Menu* menu);
s32 MenuAI_CheckSelected(Menu* menu);
s32 MenuAI_CheckDisabled(Menu* menu);
s32 MenuAI_CheckNotSelected(Menu* menu);
s32 MenuAI_CheckDeselected(Menu* menu);
s32 MenuAI_CheckPicked(Menu* menu);
s32 MenuAI_CheckAction(Menu* menu);
s32 MenuAI_CheckActionButton(Menu* menu);
s32 MenuAI_CheckExit(Menu* menu);
s32 MenuAI_CheckExitPhase(Menu* menu);

// The button behaviours' data object: the handlers and conditions of their
// state tables, made of the steps above.
class MenuButtonAI : public BehaviorData {
 public:
  // Handlers.
  void StartWithVoice(void* owner);
  void StartWithoutVoice(void* owner);
  void EnterAnimation(void* owner);
  void PressLook(void* owner);
  void QueueAtOnce(void* owner);
  void QueueAndRequestExit(void* owner);
  void Navigate(void* owner, u32 previous, u32 next);
  void NavigateUpDown(void* owner);
  void NavigateLeftRight(void* owner);
  void RefreshText(void* owner);
  // Conditions.
  s32 Entered(void* owner);
  s32 SelectedOnEntry(void* owner);
  s32 DisabledOnEntry(void* owner);
  s32 NotSelectedOnEntry(void* owner);
  s32 Deselected(void* owner);
  s32 Picked(void* owner);
  s32 Fire(void* owner);
  s32 FireActionButton(void* owner);
  s32 SeveralOptions(void* owner);
  s32 Exit(void* owner);
  s32 ExitWhenDisabled(void* owner);
  s32 ExitByEnable(void* owner);
  s32 Always(void* owner);
  s32 Never(void*) { return 0; }

 private:
  // Set when ACTIVE has queued, cleared by the selected state's handler.
  u8 m_queued = 0;
};

// Factories (the registry's entries).
CBehavior* MenuAI_MakeActionButton();
CBehavior* MenuAI_MakeButtonLike();
CBehavior* MenuAI_MakeUpDown();
CBehavior* MenuAI_MakeLeftRight();
CBehavior* MenuAI_MakeExecuteAction();
