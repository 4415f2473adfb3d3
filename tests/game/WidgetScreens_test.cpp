// The content's screens built on the engine's pointer and list widgets,
// played with the mouse and the pad on the game test root: the options'
// volume rails, language arrows and list; the house's plan, on which the
// baby is dragged to a room; a damaged save slot's Delete and its question;
// the meal's pot, whose food is hidden as the cooking starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameString.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"
#include "engine/scene/Channel.h"
#include "game/model/GameSaveUI.h"
#include "tests/game/MenuRig.h"
#include "tests/support/TempDir.h"

namespace {

constexpr s32 kKeyUp = 315;
constexpr s32 kKeyDown = 317;

class WidgetScreens : public menurig::MenuRig {
 protected:
  std::string CardFolder() override { return card.path; }

  // Frames until the screen has left its level and the named one runs.
  bool Through(const char* level, s32 limit = 1500) {
    const std::string start = LevelName();
    s32 i = 0;
    for (; i < limit && LevelName() == start && Process_IsIdle(0); ++i) Frame();
    for (; i < limit; ++i) {
      if (LevelName() == level && Process_IsIdle(0)) return true;
      Frame();
    }
    return false;
  }
  // A drag of the mouse, pressed, in steps of at most 10 pixels.
  void Drag(s32 x0, s32 y0, s32 x1, s32 y1) {
    Mouse(x0, y0, true);
    Frames(2);
    const s32 steps = std::max(1, std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 10);
    for (s32 i = 1; i <= steps; ++i) {
      Mouse(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, true);
      Frame();
    }
    Frames(2);
    Mouse(x1, y1, false);
    Frames(2);
  }
  // A menu's place on the screen, centred and y up.
  std::pair<s32, s32> Place(u32 id) {
    s32 p[2] = {0, 0};
    MenuOf(id)->GetTransform().GetScreenPos(p);
    return {p[0], p[1]};
  }
  static std::string Picture(Menu* m) {
    const RTexture* t = m ? m->GetLookTexture(MENU_LOOK_NORMAL) : nullptr;
    const RImage* image = t ? t->GetImage() : nullptr;
    return image ? image->name.GetName() : "";
  }

  TempDir card;
};

// Ids of the options' menus.
constexpr u32 kMusicKnob = 4, kEffectsKnob = 7, kFlag = 9;

// The knobs start where the volumes put them: the music's 400 pixels of rail
// across from x -200, the effects' 160 up from y -100. A knob dragged sets
// its volume by where it is left on its rail, stays on its rail however the
// pointer strays, and stops at the rail's ends.
TEST_F(WidgetScreens, OptionsKnobsSetTheVolumesAlongTheirRails) {
  G().SetMusicVolume(127);
  G().SetSfxVolume(0);
  Enter("Menu_Options");
  Frames(3);
  EXPECT_EQ(std::make_pair(200, 120), Place(kMusicKnob));
  EXPECT_EQ(std::make_pair(-200, -100), Place(kEffectsKnob));

  struct Case {
    u32 knob;
    s32 x0, y0, x1, y1;  // the drag
    std::pair<s32, s32> left;  // where the knob is left
    s32 volume;
  } const cases[] = {
      {kMusicKnob, 200, 120, 0, 120, {0, 120}, 201 * 127 / 400},
      {kMusicKnob, 0, 120, 100, 40, {100, 120}, 301 * 127 / 400},    // strayed down: kept on the rail
      {kMusicKnob, 100, 120, -310, 120, {-200, 120}, 1 * 127 / 400},  // past the start
      {kEffectsKnob, -200, -100, -200, -20, {-200, -20}, 81 * 127 / 160},
      {kEffectsKnob, -200, -20, -120, 150, {-200, 60}, 160 * 127 / 160},  // past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + ", " + std::to_string(c.y1));
    Drag(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(c.left, Place(c.knob));
    EXPECT_EQ(c.volume, c.knob == kMusicKnob ? G().GetMusicVolume() : G().GetSfxVolume());
  }
  EXPECT_EQ("Menu_Options", LevelName());
}

// The list: the pad's Down goes from "Default volumes" to Back and Up back
// again; A on "Default volumes" puts both volumes back to full and shows the
// screen again, its knobs at the rails' ends; A on Back leaves for the title.
TEST_F(WidgetScreens, OptionsListGoesUpAndDownAndActs) {
  G().SetMusicVolume(20);
  G().SetSfxVolume(30);
  Enter("Menu_Options");
  Frames(3);
  EXPECT_EQ(0, Props()->GetCurrentVoice());
  Press({kKeyDown});
  Frames(2);
  EXPECT_EQ(1, Props()->GetCurrentVoice());
  EXPECT_EQ("AI_MENU_SELECTED_UD", StateOf(MenuOf(13)));
  Press({kKeyUp});
  Frames(2);
  EXPECT_EQ(0, Props()->GetCurrentVoice());
  Press({menurig::kKeyA});
  ASSERT_TRUE(Through("Menu_Options"));
  EXPECT_EQ(127, G().GetMusicVolume());
  EXPECT_EQ(127, G().GetSfxVolume());
  Frames(3);
  EXPECT_EQ(std::make_pair(200, 120), Place(kMusicKnob));
  EXPECT_EQ(std::make_pair(-200, 60), Place(kEffectsKnob));
  Press({kKeyDown});
  Frames(2);
  Press({menurig::kKeyA});
  EXPECT_TRUE(Through("Menu_Title")) << LevelName();
}

// The title menu's Options, touched, leaves for the options.
TEST_F(WidgetScreens, TitlesOptionsLeaveForTheOptions) {
  Enter("Menu_Title");
  Frames(3);
  Mouse(0, -95, true);
  Frame();
  Mouse(0, -95, false);
  EXPECT_TRUE(Through("Menu_Options")) << LevelName();
}

// The language arrows act when pressed and slid off, not when let go on
// them: ">" turns English to French and its flag, "<" back.
TEST_F(WidgetScreens, LanguageArrowsTurnTheLanguageWhenSlidOff) {
  Enter("Menu_Options");
  Frames(3);
  ASSERT_EQ(0, GameString::GetCurrentLanguage());
  EXPECT_EQ("s_flagen", Picture(MenuOf(kFlag)));
  Mouse(240, 20, true);  // pressed and let go on ">"
  Frames(3);
  Mouse(240, 20, false);
  Frames(3);
  EXPECT_EQ(0, GameString::GetCurrentLanguage());
  Drag(240, 20, 240, 90);  // pressed and slid off
  Frames(3);
  EXPECT_EQ(1, GameString::GetCurrentLanguage());
  EXPECT_EQ("s_flagfr", Picture(MenuOf(kFlag)));
  Drag(60, 20, 60, -50);  // "<"
  Frames(3);
  EXPECT_EQ(0, GameString::GetCurrentLanguage());
  EXPECT_EQ("s_flagen", Picture(MenuOf(kFlag)));
}

// The house's plan: the baby dragged onto the romper room's place is left
// there (no other room takes it); a touch on the room beside the baby goes
// to the room (or its tutorial first).
TEST_F(WidgetScreens, BabyDraggedOntoARoomOfThePlanGoesThere) {
  Enter("Menu_GlobHome");
  Frames(3);
  const u32 baby = 8, romper = 11;
  ASSERT_EQ(std::make_pair(0, -70), Place(baby));
  Drag(0, -70, 5, -185);
  Frames(2);
  EXPECT_EQ(std::make_pair(0, -190), Place(baby));  // snapped onto the room
  EXPECT_EQ("AI_MENUPLACEHOLDERTARGET_DROPPEDIN", StateOf(MenuOf(romper)));
  for (u32 other : {9u, 10u, 12u, 13u}) EXPECT_NE("AI_MENUPLACEHOLDERTARGET_DROPPEDIN", StateOf(MenuOf(other)));
  EXPECT_EQ("Menu_GlobHome", LevelName());
  Mouse(38, -190, true);  // the room, beside the baby
  Frames(2);
  Mouse(38, -190, false);
  Frames(3);
  ASSERT_FALSE(Process_IsIdle(0) && LevelName() == "Menu_GlobHome");
  for (s32 i = 0; i < 300 && !Process_IsIdle(0); ++i) Frame();
  EXPECT_TRUE(LevelName() == "Room_Romper" || LevelName() == "Tutorial") << LevelName();
}

// The house's plan as compiled: its buttons (the rooms, the status, the
// rooms the baby is dropped on) lie side by side on the 640x480 screen, no
// two sharing a pixel; and each room of the plan takes the dragged baby.
TEST_F(WidgetScreens, ThePlansButtonsLieApartOnTheScreenAndEachRoomTakesTheBaby) {
  Enter("Menu_GlobHome");
  Frames(3);
  struct Button {
    Menu* menu;
    s32 x0, y0, x1, y1;
  };
  struct Found {
    std::vector<Button> buttons;
    std::vector<u32> targets;  // ids: the screen is entered again for each
  } found;
  Pool()->ForEach(
      [](Actor* a, void* arg) -> s32 {
        Found* f = static_cast<Found*>(arg);
        Menu* m = Menu_Cast(a);
        if (!m || !m->GetTemplate()) return 1;
        const Hash& bhv = m->GetTemplate()->bhv;
        const bool target = bhv == Hash("AiMenuPlaceHolderTarget");
        if (!target && !(bhv == Hash("ActionButton+OnChange"))) return 1;
        s16 r[4];
        m->GetScreenRect(r);
        f->buttons.push_back({m, std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])});
        if (target) f->targets.push_back(m->GetId());
        return 1;
      },
      &found, false);
  ASSERT_EQ(found.buttons.size(), 11u);  // five rooms, the status, five places
  ASSERT_EQ(found.targets.size(), 5u);
  for (size_t i = 0; i < found.buttons.size(); ++i) {
    const Button& a = found.buttons[i];
    SCOPED_TRACE(a.menu->GetName());
    EXPECT_LT(a.x0, a.x1);
    EXPECT_LT(a.y0, a.y1);
    EXPECT_GE(a.x0, -320);
    EXPECT_LE(a.x1, 320);
    EXPECT_GE(a.y0, -240);
    EXPECT_LE(a.y1, 240);
    for (size_t j = i + 1; j < found.buttons.size(); ++j) {
      const Button& b = found.buttons[j];
      EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1) << "covers " << b.menu->GetName();
    }
  }
  // Each place takes the baby dragged onto it (and no other place does),
  // the baby snapped onto it.
  const u32 baby = 8;
  for (u32 target : found.targets) {
    SCOPED_TRACE("place " + std::to_string(target));
    Enter("Menu_GlobHome");
    Frames(3);
    ASSERT_NE(MenuOf(target), nullptr);
    const auto to = Place(target);
    const auto from = Place(baby);
    Drag(from.first, from.second, to.first + 5, to.second + 5);
    Frames(2);
    EXPECT_EQ(to, Place(baby));
    for (u32 other : found.targets)
      EXPECT_EQ(other == target, StateOf(MenuOf(other)) == "AI_MENUPLACEHOLDERTARGET_DROPPEDIN") << other;
  }
}

// A slot saved, then damaged on the card: its Delete (the only one enabled:
// the empty slots' are not) makes it current and asks; No (the pad's B)
// keeps it, Yes empties it and goes back to the slots; the other slots stay.
TEST_F(WidgetScreens, ADamagedSlotsDeleteEmptiesIt) {
  Menu_GetActionCallback(80)(nullptr, "Menu_Slots");  // the start-up: the slots read
  ASSERT_TRUE(Through("Menu_Slots"));
  G().Baby().SetName("Lou");
  Menu_GetActionCallback(11)(nullptr, "Menu_Slots");  // slot 2 current
  ASSERT_TRUE(Through("Menu_Slots"));
  Menu_GetActionCallback(13)(nullptr, "Menu_Slots");  // saved
  ASSERT_TRUE(Through("Menu_Slots"));
  ASSERT_EQ(0, G().SaveFlow().GetHeader(2).empty);
  std::vector<u8> bytes = savetest::ReadCard();
  ASSERT_GT(bytes.size(), 3 * savetest::kRegion);
  bytes[2 * savetest::kRegion + 100] ^= 0x04;
  savetest::WriteCard(bytes);
  const std::vector<u8> slot0 = savetest::Slot(bytes, 0);

  Restart();
  Menu_GetActionCallback(80)(nullptr, "Menu_Slots");
  ASSERT_TRUE(Through("Menu_Slots"));
  ASSERT_EQ(1, G().SaveFlow().GetHeader(2).damaged);
  Frames(3);
  Mouse(250, 100, true);  // the empty first slot's Delete: disabled
  Frame();
  Mouse(250, 100, false);
  Frames(20);
  EXPECT_TRUE(LevelName() == "Menu_Slots" && Process_IsIdle(0));
  Mouse(250, -80, true);
  Frame();
  Mouse(250, -80, false);
  ASSERT_TRUE(Through("Menu_DeleteSlot"));
  Frames(3);
  Press({menurig::kKeyB});  // No
  ASSERT_TRUE(Through("Menu_Slots"));
  EXPECT_EQ(1, G().SaveFlow().GetHeader(2).damaged);
  EXPECT_EQ(bytes, savetest::ReadCard());
  Frames(3);
  Mouse(250, -80, true);
  Frame();
  Mouse(250, -80, false);
  ASSERT_TRUE(Through("Menu_DeleteSlot"));
  Frames(3);
  Mouse(-100, -100, true);  // Yes
  Frame();
  Mouse(-100, -100, false);
  ASSERT_TRUE(Through("Menu_Slots"));
  EXPECT_EQ(1, G().SaveFlow().GetHeader(2).empty);
  EXPECT_EQ(0, G().SaveFlow().GetHeader(2).damaged);
  EXPECT_EQ(slot0, savetest::Slot(savetest::ReadCard(), 0));
}

// The meal's pot holds its food (the rice and the meat, told what to show
// by the cream and the homogenized) hidden as the cooking starts: the plain
// node above them hides itself and them. A show word of the cream shows the
// rice alone; the node stays hidden.
TEST_F(WidgetScreens, ThePotsFoodIsHiddenUntilTheCookingShowsIt) {
  G().Baby().SetPhase(2);
  Enter("MiniG_Cook_9_12");
  Frames(2);
  // Found by their behaviour and placement, not their ids, which move as the
  // level gains objects: the hiding node, and the rice then the meat (the
  // pot's two shown-on-a-word objects, placed under the node).
  std::vector<Actor*> actors;
  Pool()->ForEach(
      [](Actor* a, void* out) {
        static_cast<std::vector<Actor*>*>(out)->push_back(a);
        return s32{1};  // go on
      },
      &actors, false);
  Actor* node = nullptr;
  for (Actor* a : actors)
    if (StateOf(a) == "AI_HideMeOnStart_LOOP") node = a;
  ASSERT_NE(node, nullptr);
  std::vector<Actor*> food;
  for (Actor* a : actors)
    if (StateOf(a) == "AI_VISIBILITY_LOOP") food.push_back(a);
  ASSERT_EQ(food.size(), 2u);
  std::sort(food.begin(), food.end(), [](Actor* a, Actor* b) { return a->GetId() < b->GetId(); });
  Actor* rice = food[0];
  Actor* meat = food[1];
  auto hidden = [](Actor* a) { return (a->GetFlags() & ACTOR_HIDDEN) != 0; };
  ASSERT_EQ("AI_HideMeOnStart_LOOP", StateOf(node));
  EXPECT_TRUE(hidden(node));
  EXPECT_TRUE(hidden(rice));
  EXPECT_TRUE(hidden(meat));
  // The cream's word on its channel: the cream is the channel's other member.
  Actor* cream = nullptr;
  for (Actor* a : actors)
    if (a != rice && a->GetChannel() == rice->GetChannel()) cream = a;
  ASSERT_NE(cream, nullptr);
  const u32 show = 0x2FF;
  ASSERT_TRUE(rice->GetChannel()->Broadcast(cream, -1, &show, sizeof show));
  Frames(2);
  EXPECT_FALSE(hidden(rice));
  EXPECT_TRUE(hidden(meat));
  EXPECT_TRUE(hidden(node));
}

}  // namespace
