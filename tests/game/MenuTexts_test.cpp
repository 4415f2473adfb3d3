// The keyboard ("SendText", "ReceiveText"), the advice that follows a
// button ("LookSelectedAdvice"), the option list ("ChangeListText") and the
// microphone button on the test levels of the game root.
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/device/AudioSource.h"
#include "engine/device/Speech.h"
#include "engine/scene/Channel.h"
#include "game/behaviours/MenuTexts.h"
#include "tests/game/MenuRig.h"
#include "tests/support/Recorders.h"

namespace {

// The keys of the test keyboards: A, B, a blank, BACKSPACE (and a long key
// of twenty characters where the level has one), one each 100 pixels.
enum KeyId { A, B, SPACE, BACK, LONG };
s32 KeyX(KeyId k) { return -240 + 100 * static_cast<s32>(k); }

class Keyboard : public menurig::MenuRig {
 protected:
  // Taps a key and lets it go; the menus see the touch a frame after it
  // came, the key sends the frame after that and the receiver takes the
  // text in the next.
  void Type(KeyId k) {
    Tap(KeyX(k), 0);
    Frames(2);
  }
  const char* Edited(u32 receiver = 1) { return GetReceivedText(MenuOf(receiver)); }
};

class KeyboardInKeyTexts : public Keyboard {
 protected:
  std::vector<std::string> Words() override { return {"-lang", "kt"}; }
};

class KeyboardWithoutTexts : public Keyboard {
 protected:
  std::vector<std::string> Words() override { return {"-lang", "nt"}; }
};

// The name keyboard (at most ten characters, the default name "BABY"): the
// first accepted key replaces the default name; BACKSPACE; no blank first;
// trailing blanks cut from the stored name; an empty text stores the
// default name.
TEST_F(Keyboard, NameKeyboardEditsWithinItsRules) {
  struct Case {
    const char* name;
    std::vector<KeyId> keys;
    const char* edited;
    const char* stored;
  } const cases[] = {
      {"one letter", {A}, "A", "A"},
      {"ten letters", {A, B, B, B, B, B, B, B, B, B}, "ABBBBBBBBB", "ABBBBBBBBB"},
      {"an eleventh is refused", {A, B, B, B, B, B, B, B, B, B, A}, "ABBBBBBBBB", "ABBBBBBBBB"},
      {"BACKSPACE at ten", {A, B, B, B, B, B, B, B, B, B, BACK, A}, "ABBBBBBBBA", "ABBBBBBBBA"},
      {"BACKSPACE", {A, B, BACK}, "A", "A"},
      {"no blank first", {SPACE}, "", "BABY"},
      {"trailing blanks cut", {A, SPACE, SPACE}, "A  ", "A"},
      {"inner blank kept", {A, SPACE, B}, "A B", "A B"},
      {"emptied: the default name", {A, BACK}, "", "BABY"},
      {"BACKSPACE on the default name", {BACK}, "", "BABY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    G().Baby().SetName("OLD");
    Enter("T_Keys");
    Frames(2);
    ASSERT_STREQ("BABY", Edited());
    for (KeyId k : c.keys) Type(k);
    EXPECT_STREQ(c.edited, Edited());
    EXPECT_STREQ(c.stored, G().Baby().GetName());
  }
}

// A key held down sends its text again about once a second; the page key
// switches every key to its other text.
TEST_F(Keyboard, HeldKeyRepeatsEachSecondAndPagesSwitchTheKeys) {
  Enter("T_Keys");
  Frames(2);
  Mouse(KeyX(A), 0, true);
  Seconds(2.5f);  // sent at once, after one second and after two
  Mouse(KeyX(A), 0, false);
  Frames(2);
  EXPECT_STREQ("AAA", Edited());
  Tap(-250, -200);  // the page key
  Frames(2);
  EXPECT_STREQ("a", MenuOf(3)->GetText());
  Type(A);
  EXPECT_STREQ("AAAa", Edited());
}

// Two receivers on one channel each take their own copy of every key's
// text; a key longer than the entry's maximum is cut to it; a default name
// longer than a name is cut too.
TEST_F(KeyboardInKeyTexts, EveryReceiverTakesItsOwnTextCutToTheMaximum) {
  Enter("T_KeysTwo");
  Frames(2);
  // Receivers 1 and 2, the page key 3, keys 4 (A) .. 8 (the long key).
  EXPECT_STREQ("ALEXANDRA ", Edited(1));
  EXPECT_STREQ("ALEXANDRA ", Edited(2));
  Type(LONG);
  EXPECT_STREQ("ABCDEFGHIJ", Edited(1));
  EXPECT_STREQ("ABCDEFGHIJ", Edited(2));
  EXPECT_STREQ("ABCDEFGHIJ", G().Baby().GetName());
  Type(BACK);
  Type(A);
  EXPECT_STREQ("ABCDEFGHIA", Edited(1));
  EXPECT_STREQ("ABCDEFGHIA", Edited(2));
}

// The comment keyboard takes sixteen characters into the photo being taken.
TEST_F(KeyboardInKeyTexts, CommentTakesSixteenCharacters) {
  G().Photos().WorkPhoto().comment = "old";
  Enter("T_KeysComment");
  Frames(2);
  EXPECT_STREQ("old", Edited());
  Type(BACK);
  Type(BACK);
  Type(BACK);
  Type(LONG);
  EXPECT_STREQ("ABCDEFGHIJKLMNOP", Edited());
  EXPECT_STREQ("ABCDEFGHIJKLMNOP", G().Photos().WorkPhoto().comment.c_str());
  Type(A);  // a seventeenth is refused
  EXPECT_STREQ("ABCDEFGHIJKLMNOP", Edited());
}

// Without a text table the keys have nothing to print and hide; the edited
// text starts empty, and an emptied name is the empty name.
TEST_F(KeyboardWithoutTexts, NoTextTableGivesTheEmptyName) {
  Enter("T_Keys");
  Frames(2);
  EXPECT_TRUE(MenuOf(3)->GetFlags() & ACTOR_HIDDEN);
  ASSERT_NE(nullptr, Edited());
  EXPECT_STREQ("", Edited());
  // A text sent on the channel as a key sends it.
  KeyTextMessage message = {};
  message.tag = KeyTextMessage::kTag;
  std::strcpy(message.text, "BACKSPACE");
  message.length = 9;
  Channel* keys = MenuOf(1)->GetChannel();
  ASSERT_NE(nullptr, keys);
  ASSERT_TRUE(keys->SendSignal(MenuOf(3), MenuOf(1), &message, sizeof message));
  Frame();
  EXPECT_STREQ("", G().Baby().GetName());
}

// Under a process that is no text entry the keys send nothing and the
// receiver never starts; the keys' signals wait and are dropped with the
// level (they carry their text, so nothing is left to free).
TEST_F(Keyboard, KeysUnderAnotherProcessSendNothing) {
  Enter("T_KeysShop");
  Frames(2);
  Type(A);
  Type(A);
  Type(B);
  EXPECT_EQ(nullptr, Edited());
  EXPECT_EQ("AI_MENU_RCVTXT_ENTER_ANIM", StateOf(MenuOf(1)));
  Channel* keys = MenuOf(1)->GetChannel();
  ASSERT_NE(nullptr, keys);
  EXPECT_EQ(2u, keys->GetSignalCount());  // one pending per key
  Enter("T_Keys");
  EXPECT_STREQ("BABY", Edited());
}

// A key or receiver without a channel, or outside it, is logged and goes.
TEST_F(Keyboard, KeyboardWithoutItsChannelIsLoggedAndGoes) {
  LogRecorder log;
  Enter("T_Keys");
  Frames(2);
  Channel* keys = MenuOf(4)->GetChannel();
  Channel::Leave(keys, MenuOf(4));  // key B leaves the channel
  MenuOf(4)->GetBehavior()->Restart(MenuOf(4));
  Frame();
  EXPECT_TRUE(log.Contains("SNDTXT_Init: Can't find Menu into the channel! Actor 4 will be disabled", 'E'));
  EXPECT_FALSE(MenuOf(4)->IsActive());
  Type(A);
  EXPECT_STREQ("A", Edited());
}

// "LookSelectedAdvice": MenuIDs 1 to option count - 1 show that option; 0
// and the count itself change nothing; five seconds after the last change
// the advice is back at option 0.
TEST_F(Keyboard, AdviceTakesMenuIdsWithinItsOptionsAndFallsBack) {
  Record();
  Enter("T_Buttons");
  Frames(2);
  Menu* button = MenuOf(1);
  Menu* advice = MenuOf(2);
  Channel* channel = button->GetChannel();
  ASSERT_NE(nullptr, channel);
  struct Case {
    s32 id;
    s32 option;
  } const cases[] = {{2, 2}, {0, 2}, {4, 2}, {-1, 2}, {3, 3}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    channel->Broadcast(button, -1, &c.id, sizeof c.id);
    Frame();
    EXPECT_EQ(c.option, advice->GetOption());
    EXPECT_EQ(nullptr, channel->GetSignal(advice));  // taken in any case
  }
  Seconds(4.8f);
  EXPECT_EQ(1, advice->GetOption());
  Seconds(0.4f);
  EXPECT_EQ(0, advice->GetOption());
}

// "Microphone": a press starts listening; a recognised word runs the menu's
// action at once and, matching the menu's own text, its change callback.
class Microphone : public menurig::WithRecordedWord<menurig::MenuRig> {};

TEST_F(Microphone, RecognisedWordRunsTheActionAndTheChange) {
  ASSERT_TRUE(RSpeech::IsMicReady());
  Enter("T_Mic");
  Frames(2);
  Menu* mic = MenuOf(1);
  Tap(0, 0);
  EXPECT_EQ("AI_MENU_MIC_ACTIVE", StateOf(mic));
  EXPECT_EQ(16, G().GetActivity());
  const s32 changes = rec_.changes;
  const auto start = std::chrono::steady_clock::now();
  while (StateOf(mic) == "AI_MENU_MIC_ACTIVE" && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(1u, rec_.actions.size());
  EXPECT_EQ("heard", rec_.actions[0].params);
  EXPECT_STREQ("mama", RSpeech::GetMatchText());
  EXPECT_EQ(changes + 1, rec_.changes);  // the word is the menu's own text
  EXPECT_EQ("AI_MENU_MIC_LOOP", StateOf(mic));
  EXPECT_EQ(GameState::kNoActivity, G().GetActivity());
}

}  // namespace
