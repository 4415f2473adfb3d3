#pragma once
// The game's text, channel and microphone behaviours of the menu list:
//   "SendText"            a key of the on-screen keyboard: on a touch press
//                         (and every second while held) it sends its
//                         printed text, cut to the text entry's maximum,
//                         to the receivers of its channel; a parent menu
//                         switches the whole keyboard between its pages;
//   "ReceiveText"         the edited text: takes what the keys send
//                         ("BACKSPACE" removes the last character), keeps
//                         it within the text entry's maximum, refuses a
//                         first blank, and stores it as the baby's name
//                         ("Sel-Name", trailing blanks cut, the localised
//                         default name when empty) or the comment of the
//                         photo being taken ("Photo - Comment");
//   "LookSelectedAdvice"  shows the option of the MenuID received on its
//                         channel (0 < id < "OptNum") and goes back to
//                         option 0 five seconds after the last change;
//   "ChangeListText"      the next of its own options on each touch;
//   "Microphone"          listens for a word when pressed, tells the baby
//                         that an utterance ended and runs its action for
//                         a recognised word.
//
// Key texts travel by value in the signal's payload (KeyTextMessage): at
// most 16 characters, a terminator and the length, so no text is left to
// free when a signal is refused or dropped, and every receiver of a channel
// reads its own copy. The text entry (its kind and maximum) is the running
// screen process of kind 3 or 12; under any other process the maximum is
// 0: keys send empty texts and the receiver never starts.
//
// The microphone tells the baby's behaviour through its flags
// (BabyAIData: 2 an utterance ended, 16 the peekaboo reaction armed). The
// peekaboo input (BabyAI.h: start flag, hidden flag, hidden time) that would
// lead it into its sleeping states is written by nothing in the game; it
// stays 0.
#include "engine/core/Types.h"
#include "engine/scene/Channel.h"

class CBehavior;
class Menu;

// The payload of a key's signal.
struct KeyTextMessage {
  enum : u32 { kTag = 0x54584554u };  // "TEXT"
  enum : u8 { kMaxText = 16 };
  u32 tag;
  char text[kMaxText + 1];
  u8 length;
};
static_assert(sizeof(KeyTextMessage) <= SIGNAL_PAYLOAD_SIZE, "a key's text travels inside one signal");

// The edited text of a menu running "ReceiveText", or null (another
// behaviour, or no text yet). What the menus' text callback 4 shows.
const char* GetReceivedText(Menu* menu);

CBehavior* MakeSendText();
CBehavior* MakeReceiveText();
CBehavior* MakeLookSelectedAdvice();
CBehavior* MakeChangeListText();
CBehavior* MakeMicrophone();
