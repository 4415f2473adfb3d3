/*
 * Registers the game's behaviours with the runtime from two constant tables. kGameAIs gives each
 * registration's list, display name, state count and process kind, in registration order. kWritten
 * pairs a list and a display name with the factory that builds that behaviour. A compile-time
 * check proves that every row of kGameAIs finds a factory with the same list and name. At run time
 * each group function registers one slice of rows, looking each factory up by list and hashed
 * name, and RegisterGameAIs installs the menu hooks before running the six groups in a fixed
 * order.
 */
#include "game/behaviours/GameAIs.h"

#include "engine/core/Hash.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "game/behaviours/BabyAI.h"
#include "game/behaviours/BabySpeak.h"
#include "game/behaviours/CareProcesses.h"
#include "game/behaviours/EntryProcesses.h"
#include "game/behaviours/FoodProcesses.h"
#include "game/behaviours/GameMenuHooks.h"
#include "game/behaviours/LayerAIs.h"
#include "game/behaviours/MenuButtons.h"
#include "game/behaviours/MenuCameras.h"
#include "game/behaviours/MenuCarousel.h"
#include "game/behaviours/MenuIndicators.h"
#include "game/behaviours/MenuSenders.h"
#include "game/behaviours/MenuTexts.h"
#include "game/behaviours/MiniGameControls.h"
#include "game/behaviours/MiniGameProps.h"
#include "game/behaviours/MoveProcesses.h"
#include "game/behaviours/ParamTestAIs.h"
#include "game/behaviours/ProcessRoom.h"
#include "game/behaviours/RoomObjectAIs.h"
#include "game/behaviours/ScreenProcesses.h"
#include "game/behaviours/SpecialBabyAIs.h"
#include "game/behaviours/TestProcesses.h"

namespace {

// The registrations in registration order: list, display name, states, kind.
constexpr GameAiInfo kGameAIs[] = {
    {0, "Just Animation", 1, -1},
    {0, "Clean Room-Dirt", 3, -1},
    {0, "NONE", 1, -1},
    {0, "Bhv NONE", 1, -1},
    {0, "Nappy-Adhesive", 3, -1},
    {0, "Nappy-Slippable Nappy", 2, -1},
    {0, "Nappy-Trashable Nappy", 5, -1},
    {0, "Nappy-New Nappy", 5, -1},
    {0, "Bath-Water Mixer", 6, -1},
    {0, "Bath-Thermometer", 5, -1},
    {0, "Bath-Wash Hotspot", 4, -1},
    {0, "Bath-Sponge", 4, -1},
    {0, "Bath-Wet Hairs", 5, -1},
    {0, "Bath-Baby Hotspot", 2, -1},
    {0, "Bath-Wet body parts", 4, -1},
    {0, "Crawl-Left Hand", 2, -1},
    {0, "Crawl-Right Hand", 2, -1},
    {0, "Nappy-Cacca", 3, -1},
    {0, "Nappy-Cream", 4, -1},
    {0, "Rotate Old AI", 1, -1},
    {0, "Bath-Soap", 5, -1},
    {0, "Bath-Hair Dryer", 4, -1},
    {0, "Bath-Hand Towel", 4, -1},
    {0, "Nappy-Cream Jar", 4, -1},
    {0, "Nappy-Towel", 4, -1},
    {0, "Disable Toys And Food", 4, -1},
    {0, "Feed-Bottle-Biberon", 5, -1},
    {0, "ObjectInRoom", 1, -1},
    {0, "Feed-Bottle-Biberon PlaceHolder", 1, -1},
    {0, "Lull-ObjectInRoom", 1, -1},
    {0, "Lull-ObjectInRoom Scotoliamento", 1, -1},
    {0, "Cook-Bottle-Drag 'n' Drop", 5, -1},
    {0, "Cook-Bottle-Dirt Biberon", 6, -1},
    {0, "Cook-Bottle-Empty Biberon", 4, -1},
    {0, "Cook-Bottle-Milk", 5, -1},
    {0, "Cook-Bottle-Biscuits", 5, -1},
    {0, "Cook-Bottle-Final Biberon", 6, -1},
    {0, "Scene Placed Object", 1, -1},
    {0, "NodePool Placed Object", 1, -1},
    {0, "Generic Helper", 1, -1},
    {0, "Cook-9-12-Vegetables", 5, -1},
    {0, "Cook-9-12-Lighter", 3, -1},
    {0, "Cook-9-12-Spoon", 6, -1},
    {0, "Cook-9-12-Pot", 6, -1},
    {0, "Cook-9-12-Cream", 5, -1},
    {0, "ObjectInFemaleHair", 1, -1},
    {0, "Cook-9-12-Oil", 5, -1},
    {0, "Cook-9-12-Homogenized", 5, -1},
    {0, "Cook-9-12-Fase 2 Spoon", 5, -1},
    {0, "Feed-Dish-Spoon", 6, -1},
    {0, "Walk-Left Foot", 2, -1},
    {0, "Walk-Right Foot", 2, -1},
    {0, "Generic-Effect Dummy", 2, -1},
    {0, "Swing-ObjectInRoom", 1, -1},
    {0, "VisibilityOnSignal", 3, -1},
    {0, "Cook-9-12-Choppables", 5, -1},
    {0, "Cook-Bottle-Sterilizer", 1, -1},
    {0, "Cook-Bottle-Heater", 1, -1},
    {0, "Cook-9-12-Knife", 4, -1},
    {0, "Cook-9-12-Empty Dish", 2, -1},
    {0, "Cook-9-12-Tagliere", 2, -1},
    {5, "AiShowCam", 9, -1},
    {5, "Game2 - Test", 3, -1},
    {5, "Game2 - Prova", 3, -1},
    {5, "ChangeSelection", 5, -1},
    {5, "FadeOnCommand", 5, -1},
    {5, "Marker OnChange", 2, -1},
    {5, "GenericMarker", 3, -1},
    {5, "Collector", 5, -1},
    {5, "OnTouchPress", 5, -1},
    {5, "SendText", 5, -1},
    {5, "ReceiveText", 4, -1},
    {5, "ActionButton+OnChange", 5, -1},
    {5, "Thermometer", 3, -1},
    {5, "SelButton+OnChange", 6, -1},
    {5, "Microphone", 6, -1},
    {5, "RacialTraits-Sel", 1, -1},
    {5, "FollowCursor if par act", 4, -1},
    {5, "PlaceHolder-Target", 8, -1},
    {5, "LookSelectedAdvice", 2, -1},
    {5, "MG-Lull-Slider", 8, -1},
    {5, "MG-Feed-Dish-Smoke", 2, -1},
    {5, "MG-Balance-Marker", 2, -1},
    {5, "MG-Balance-Rub Bar", 3, -1},
    {5, "MG-Walk-Rub Bar", 3, -1},
    {5, "MG-Swing-Slider", 9, -1},
    {5, "MenuOpt-PickMask", 2, -1},
    {5, "Disable Garden", 1, -1},
    {5, "SeeIfInvIsFull", 1, -1},
    {5, "MG-Clean-Tool Sidebar", 1, -1},
    {5, "ChangeListText", 1, -1},
    {5, "MG-Slidebar Cook", 3, -1},
    {5, "MG-Slidebar Cook912", 3, -1},
    {5, "NONE", 1, -1},
    {5, "HandWriting", 1, -1},
    {5, "MG-Biberon-Slider", 3, -1},
    {5, "Cook-9-12-Show/Hide", 2, -1},
    {5, "AI_Menu_HideMeOnStart", 2, -1},
    {5, "AiWiiGamePointer", 2, -1},
    {5, "AiWiiGamePointerInvisible", 2, -1},
    {5, "OnTouchExecuteOnAction", 5, -1},
    {5, "Indicator am pm", 2, -1},
    {5, "Indicator Gender", 2, -1},
    {5, "Show Camera Content", 6, -1},
    {5, "SendPicture if par sel", 2, -1},
    {5, "SendTime", 2, -1},
    {11, "Test", 2, -1},
    {11, "BootScreen Wii", 4, -1},
    {11, "Menu For Load-Save", 2, -1},
    {11, "Credits", 3, PROCESS_CREDITS},
    {11, "MG-Clean Room", 3, PROCESS_CLEAN_ROOM},
    {11, "MG-Change Nappy", 9, PROCESS_CHANGE_NAPPY},
    {11, "Sel-Racial Traits", 2, PROCESS_RACIAL_TRAITS},
    {11, "Sel-Name", 2, PROCESS_NAME},
    {11, "MG-Bath Fill", 11, PROCESS_BATH_FILL},
    {11, "Inventory", 1, PROCESS_MENU_SCREEN},
    {11, "Quick Action", 4, PROCESS_QUICK_ACTION},
    {11, "ProcessRoom", 3, PROCESS_ROOM},
    {11, "Shop", 2, PROCESS_MENU_SCREEN},
    {11, "MG-Crawl Teach", 3, PROCESS_CRAWL_TEACH},
    {11, "MG-Feed Biberon", 5, PROCESS_FEED_BIBERON},
    {11, "MG-Lull", 3, PROCESS_LULL},
    {11, "MG-Cook Biberon", 6, PROCESS_COOK},
    {11, "MG-Cook Bib9-12", 6, PROCESS_COOK},
    {11, "MG-Dish", 4, PROCESS_DISH},
    {11, "MG-Balance", 10, PROCESS_BALANCE},
    {11, "Photo - Comment", 2, PROCESS_PHOTO_COMMENT},
    {11, "MG-Walk Teach", 5, PROCESS_WALK_TEACH},
    {11, "TestAnim", 2, PROCESS_MENU_SCREEN},
    {11, "MG-Swing", 3, PROCESS_SWING},
    {11, "Game Status", 2, PROCESS_MENU_SCREEN},
    {11, "Load Slots", 2, PROCESS_MENU_SCREEN},
    {7, "Baby Speak", 1, -1},
    {0, "Baby 4-9 mo", 9, -1},
    {0, "Baby ExternAnim", 2, -1},
    {0, "Baby Tickling", 2, -1},
    {0, "Baby 0-4 mo", 8, -1},
    {0, "Baby TestAnim", 2, -1},
    {0, "Baby 9-12 mo", 11, -1},
    {0, "Baby 12+ mo", 12, -1},
    {0, "AI_Baby_Morphing", 1, -1},
    {8, "Active when PhotoBook", 2, -1},
    {8, "Cook-9-12-Show/Hide", 2, -1},
};
// Computed from the array's size, so adding or removing a row changes it at once.
constexpr s32 kGameAiCount = static_cast<s32>(sizeof kGameAIs / sizeof kGameAIs[0]);
// Pins the size so that a row added or removed without updating the group sizes below stops the
// build.
static_assert(kGameAiCount == 143, "the game registers 143 behaviours");

// Group boundaries in the table (first row, row count).
enum : s32 {
  // Each group starts where the previous one ends: the first rows are 0, 61, 106, 132, 133 and
  // 141, and the table ends at 143. RegisterRows takes rows by index alone, and each row keeps the
  // list it names, so a wrong count would move rows into another group's call without changing
  // their lists.
  kEntityFirst = 0,
  kEntityCount = 61,
  kMenuFirst = kEntityFirst + kEntityCount,
  kMenuCount = 45,
  kProcessFirst = kMenuFirst + kMenuCount,
  kProcessCount = 26,
  kSpeakFirst = kProcessFirst + kProcessCount,
  kSpeakCount = 1,
  kBabyFirst = kSpeakFirst + kSpeakCount,
  kBabyCount = 8,
  kLayerFirst = kBabyFirst + kBabyCount,
  kLayerCount = 2
};
// Proves the six ranges tile the table, with no row left out or registered twice, because each
// First is built from the previous group's end.
static_assert(kLayerFirst + kLayerCount == kGameAiCount, "the six groups cover the table");

// Every registration's factory, by list and display name.
struct WrittenAi {
  // List the factory belongs to. Together with the name it forms the key, since one display name
  // can stand in two lists.
  u8 list;
  // Matched exactly against a row's name at compile time and by its hash at run time.
  const char* name;
  // Called by the runtime to build a new CBehavior for this registration.
  BehaviorFactory make;
};
// Grouped by the headers that declare the factories, not in table order. Lookups scan the whole
// array, so entry order matters only between entries sharing a list and a name, where the first
// wins.
constexpr WrittenAi kWritten[] = {
    // The room process, the baby and the room objects.
    {0, "Just Animation", MakeJustAnimation},
    {0, "NONE", MakeEntityNone},
    {0, "Bhv NONE", MakeEntityNone2},
    {0, "Rotate Old AI", MakeRotateOldAI},
    {0, "Disable Toys And Food", MakeDisableToysAndFood},
    {0, "ObjectInRoom", MakeObjectInRoom},
    {0, "Scene Placed Object", MakeScenePlacedObject},
    {0, "NodePool Placed Object", MakeNodePoolPlacedObject},
    {0, "Generic Helper", MakeGenericHelper},
    {0, "ObjectInFemaleHair", MakeObjectInFemaleHair},
    {0, "Generic-Effect Dummy", MakeGenericEffectDummy},
    {0, "VisibilityOnSignal", MakeVisibilityOnSignal},
    {11, "ProcessRoom", MakeProcessRoom},
    {0, "Baby 4-9 mo", MakeBaby4to9},
    {0, "Baby ExternAnim", MakeBabyExternAnim},
    {0, "Baby Tickling", MakeBabyTickling},
    {0, "Baby 0-4 mo", MakeBaby0to4},
    {0, "Baby TestAnim", MakeBabyTestAnim},
    {0, "Baby 9-12 mo", MakeBaby9to12},
    {0, "Baby 12+ mo", MakeBaby12Plus},
    {0, "AI_Baby_Morphing", MakeBabyMorphing},
    // Menus: buttons and pointers, texts, traits and indicators, cameras,
    // carousel and markers, show/hide and parameter tests.
    {5, "AiShowCam", MakeShowCam},
    {5, "Game2 - Test", MakeParamTest},
    {5, "Game2 - Prova", MakeParamProbe},
    {5, "ChangeSelection", MakeChangeSelection},
    {5, "FadeOnCommand", MakeFadeOnCommand},
    {5, "Marker OnChange", MakeMarkerOnChange},
    {5, "GenericMarker", MakeGenericMarker},
    {5, "Collector", MakeCollector},
    {5, "OnTouchPress", MakeOnTouchPress},
    {5, "SendText", MakeSendText},
    {5, "ReceiveText", MakeReceiveText},
    {5, "ActionButton+OnChange", MakeActionButtonOnChange},
    {5, "SelButton+OnChange", MakeSelButtonOnChange},
    {5, "Microphone", MakeMicrophone},
    {5, "RacialTraits-Sel", MakeRacialTraitsSel},
    {5, "FollowCursor if par act", MakeFollowCursor},
    {5, "PlaceHolder-Target", MakePlaceHolderTarget},
    {5, "LookSelectedAdvice", MakeLookSelectedAdvice},
    {5, "MenuOpt-PickMask", MakePickMask},
    {5, "Disable Garden", MakeDisableGarden},
    {5, "SeeIfInvIsFull", MakeSeeIfInvIsFull},
    {5, "ChangeListText", MakeChangeListText},
    {5, "NONE", MakeMenuNone},
    {5, "HandWriting", MakeHandWriting},
    {5, "Cook-9-12-Show/Hide", MakeCookShowHideMenu},
    {5, "AI_Menu_HideMeOnStart", MakeHideMeOnStart},
    {5, "AiWiiGamePointer", MakeGamePointer},
    {5, "AiWiiGamePointerInvisible", MakeGamePointerInvisible},
    {5, "OnTouchExecuteOnAction", MakeOnTouchExecute},
    {5, "Indicator am pm", MakeIndicatorAmPm},
    {5, "Indicator Gender", MakeIndicatorGender},
    {5, "Show Camera Content", MakeShowCameraContent},
    {5, "SendPicture if par sel", MakeSendPicture},
    {5, "SendTime", MakeSendTime},
    // Screen processes: start, save, credits, creation, text entry,
    // inventory, shop, quick action and the development levels.
    {11, "Test", MakeTestProcess},
    {11, "BootScreen Wii", MakeBootScreen},
    {11, "Menu For Load-Save", MakeLoadSaveProcess},
    {11, "Credits", MakeCreditsProcess},
    {11, "Sel-Racial Traits", MakeRacialTraitsProcess},
    {11, "Sel-Name", MakeNameProcess},
    {11, "Inventory", MakeInventoryProcess},
    {11, "Quick Action", MakeQuickActionProcess},
    {11, "Shop", MakeShopProcess},
    {11, "Photo - Comment", MakePhotoCommentProcess},
    {11, "TestAnim", MakeTestAnimProcess},
    {11, "Game Status", MakeGameStatusProcess},
    {11, "Load Slots", MakeLoadSlotsProcess},
    // The baby's words and the layers.
    {7, "Baby Speak", MakeBabySpeak},
    {8, "Active when PhotoBook", MakeActiveWhenPhotoBook},
    {8, "Cook-9-12-Show/Hide", MakeCookShowHideLayer},
    // Mini-games: the care, feeding, cooking and movement processes, their
    // controls and their props.
    {11, "MG-Clean Room", MakeCleanRoomProcess},
    {11, "MG-Change Nappy", MakeChangeNappyProcess},
    {11, "MG-Bath Fill", MakeBathFillProcess},
    {11, "MG-Feed Biberon", MakeFeedBiberonProcess},
    {11, "MG-Cook Biberon", MakeCookBiberonProcess},
    {11, "MG-Cook Bib9-12", MakeCookMealProcess},
    {11, "MG-Dish", MakeDishProcess},
    {11, "MG-Crawl Teach", MakeCrawlTeachProcess},
    {11, "MG-Lull", MakeLullProcess},
    {11, "MG-Swing", MakeSwingProcess},
    {11, "MG-Balance", MakeBalanceProcess},
    {11, "MG-Walk Teach", MakeWalkTeachProcess},
    {5, "MG-Lull-Slider", MakeLullSlider},
    {5, "MG-Swing-Slider", MakeSwingSlider},
    {5, "MG-Biberon-Slider", MakeBiberonSlider},
    {5, "MG-Balance-Marker", MakeBalanceMarker},
    {5, "MG-Balance-Rub Bar", MakeBalanceRubBar},
    {5, "MG-Walk-Rub Bar", MakeWalkRubBar},
    {5, "MG-Slidebar Cook", MakeSlidebarCook},
    {5, "MG-Slidebar Cook912", MakeSlidebarCook912},
    {5, "Thermometer", MakeThermometer},
    {5, "MG-Feed-Dish-Smoke", MakeDishSmoke},
    {5, "MG-Clean-Tool Sidebar", MakeCleanToolSidebar},
    {0, "Clean Room-Dirt", MakeCleanRoomDirt},
    {0, "Nappy-Adhesive", MakeNappyAdhesive},
    {0, "Nappy-Slippable Nappy", MakeNappySlippable},
    {0, "Nappy-Trashable Nappy", MakeNappyTrashable},
    {0, "Nappy-New Nappy", MakeNappyNew},
    {0, "Nappy-Cacca", MakeNappyCacca},
    {0, "Nappy-Cream", MakeNappyCream},
    {0, "Nappy-Cream Jar", MakeNappyCreamJar},
    {0, "Nappy-Towel", MakeNappyTowel},
    {0, "Bath-Water Mixer", MakeBathMixer},
    {0, "Bath-Thermometer", MakeBathThermometer},
    {0, "Bath-Soap", MakeBathSoap},
    {0, "Bath-Wash Hotspot", MakeBathWashHotspot},
    {0, "Bath-Wet Hairs", MakeBathWetHairs},
    {0, "Bath-Wet body parts", MakeBathWetParts},
    {0, "Bath-Baby Hotspot", MakeBathBabyHotspot},
    {0, "Bath-Sponge", MakeBathSponge},
    {0, "Bath-Hair Dryer", MakeBathHairDryer},
    {0, "Bath-Hand Towel", MakeBathHandTowel},
    {0, "Feed-Bottle-Biberon", MakeFeedBottle},
    {0, "Feed-Bottle-Biberon PlaceHolder", MakeFeedBottlePlaceHolder},
    {0, "Cook-Bottle-Drag 'n' Drop", MakeCookBottleDragDrop},
    {0, "Cook-Bottle-Dirt Biberon", MakeCookBottleDirt},
    {0, "Cook-Bottle-Empty Biberon", MakeCookBottleEmpty},
    {0, "Cook-Bottle-Milk", MakeCookBottleMilk},
    {0, "Cook-Bottle-Biscuits", MakeCookBottleBiscuits},
    {0, "Cook-Bottle-Final Biberon", MakeCookBottleFinal},
    {0, "Cook-Bottle-Sterilizer", MakeCookBottleSterilizer},
    {0, "Cook-Bottle-Heater", MakeCookBottleHeater},
    {0, "Feed-Dish-Spoon", MakeFeedDishSpoon},
    {0, "Cook-9-12-Choppables", MakeCookChoppables},
    {0, "Cook-9-12-Knife", MakeCookKnife},
    {0, "Cook-9-12-Tagliere", MakeCookTagliere},
    {0, "Cook-9-12-Vegetables", MakeCookVegetables},
    {0, "Cook-9-12-Lighter", MakeCookLighter},
    {0, "Cook-9-12-Spoon", MakeCookSpoon},
    {0, "Cook-9-12-Empty Dish", MakeCookEmptyDish},
    {0, "Cook-9-12-Pot", MakeCookPot},
    {0, "Cook-9-12-Cream", MakeCookCream},
    {0, "Cook-9-12-Oil", MakeCookOil},
    {0, "Cook-9-12-Homogenized", MakeCookHomogenized},
    {0, "Cook-9-12-Fase 2 Spoon", MakeCookPhase2Spoon},
    {0, "Crawl-Left Hand", MakeCrawlLeftHand},
    {0, "Crawl-Right Hand", MakeCrawlRightHand},
    {0, "Walk-Left Foot", MakeWalkLeftFoot},
    {0, "Walk-Right Foot", MakeWalkRightFoot},
    {0, "Lull-ObjectInRoom", MakeLullObject},
    {0, "Lull-ObjectInRoom Scotoliamento", MakeLullCradle},
    {0, "Swing-ObjectInRoom", MakeSwingObject},
};

// Compile-time string equality. It advances both pointers while the characters match and a is not
// at its terminator, then reports equal only if both stopped on the same character. "NONE" against
// "NONE" reaches both terminators together and gives true; "Bath-Soap" against "Bath-Sponge" stops
// at 'o' against 'p' and gives false. Both pointers must be non-null; every name in the two tables
// is a literal.
constexpr bool SameName(const char* a, const char* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// Scans all of kWritten for each of the 143 rows and needs a match on both list and name. Being
// constexpr, it runs inside the static_assert below, so a row without a factory stops the build
// rather than reaching RegisterAI with a null factory.
constexpr bool EveryRowHasItsFactory() {
  for (const GameAiInfo& row : kGameAIs) {
    bool found = false;
    // Once found is true, the || skips SameName, but the loop still walks to the end of kWritten.
    for (const WrittenAi& w : kWritten) found = found || (w.list == row.list && SameName(w.name, row.name));
    if (!found) return false;
  }
  return true;
}
static_assert(EveryRowHasItsFactory(), "every registration has its factory in kWritten");

// Finds a row's factory at run time by comparing lists and name hashes. Row 2 (list 0, "NONE")
// gives MakeEntityNone and row 93 (list 5, "NONE") gives MakeMenuNone. Likewise,
// "Cook-9-12-Show/Hide" gives the menu factory in row 96 and the layer factory in row 142. The row
// must lie in 0..142, since kGameAIs is indexed without a check.
BehaviorFactory FactoryOf(s32 row) {
  const Hash name(kGameAIs[row].name);
  for (const WrittenAi& w : kWritten)
    if (w.list == kGameAIs[row].list && Hash(w.name).GetHash() == name.GetHash()) return w.make;
  return nullptr;
}

// Registers rows first through first+count-1 in table order, each under its own list, so the order
// of calls fixes the order of behaviours within a list. For example, RegisterRows(kBabyFirst,
// kBabyCount) registers rows 133 to 140, the eight baby behaviours of list 0.
void RegisterRows(s32 first, s32 count) {
  for (s32 i = first; i < first + count; ++i) RegisterAI(FactoryOf(i), Hash(kGameAIs[i].name), kGameAIs[i].list);
}

}  // namespace

// Each wrapper registers one contiguous slice of the table, so any group can be registered without
// the others.
void RegisterGameEntityAIs() { RegisterRows(kEntityFirst, kEntityCount); }
void RegisterGameMenuAIs() { RegisterRows(kMenuFirst, kMenuCount); }
void RegisterGameProcessAIs() { RegisterRows(kProcessFirst, kProcessCount); }
void RegisterBabySpeakAI() { RegisterRows(kSpeakFirst, kSpeakCount); }
void RegisterGameBabyAIs() { RegisterRows(kBabyFirst, kBabyCount); }
void RegisterGameLayerAIs() { RegisterRows(kLayerFirst, kLayerCount); }

// Entity rows are registered before baby rows, so list 0 receives its 61 object behaviours ahead
// of the 8 baby ones. Lists 5, 11, 7 and 8 each come from a single group.
void RegisterGameAIs() {
  // The menus' callbacks reach the behaviours through the model's hooks.
  InstallGameMenuHooks();
  RegisterGameEntityAIs();
  RegisterGameMenuAIs();
  RegisterGameProcessAIs();
  RegisterBabySpeakAI();
  RegisterGameBabyAIs();
  RegisterGameLayerAIs();
}

// Always 143, the size of kGameAIs checked by the static_assert above.
s32 GetGameAiCount() { return kGameAiCount; }

// Null for any index outside 0..142, such as -1 or 143. Otherwise it points into the constant
// table, which lives for the whole program.
const GameAiInfo* GetGameAiInfo(s32 index) { return index >= 0 && index < kGameAiCount ? &kGameAIs[index] : nullptr; }
