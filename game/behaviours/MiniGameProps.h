#pragma once
// The mini-games' props (list 0): the objects of the care, feeding,
// cooking and movement levels that the player picks, drags and scrubs,
// reporting into the running mini-game process.
//
// Every prop reaches the process through the accessors of its process's
// header (the running process of the current screen when it is of the
// prop's kind); a prop in a level whose process is of another kind waits
// (or stops where its family says so) and never writes into it. Only the
// virtual operations every process has (Increment, IsDone, SetBabyAnim,
// GetProgress) are called on a process of any kind.
//
// A prop whose level data lacks what it needs (its icon, target, effect,
// channel, parent) says so in one line naming the level and itself and
// leaves the level (deactivated) or skips that part, as its family says.
// Props with event sounds derive from AI_SoundProp (SoundEvents.h).
#include "engine/core/Types.h"

class CBehavior;

// Nappy change and room dirt (NappyProps.cpp).
CBehavior* MakeCleanRoomDirt();
CBehavior* MakeNappyAdhesive();
CBehavior* MakeNappySlippable();
CBehavior* MakeNappyTrashable();
CBehavior* MakeNappyNew();
CBehavior* MakeNappyCacca();
CBehavior* MakeNappyCream();
CBehavior* MakeNappyCreamJar();
CBehavior* MakeNappyTowel();

// Bath (BathProps.cpp).
CBehavior* MakeBathMixer();
CBehavior* MakeBathThermometer();
CBehavior* MakeBathSoap();
CBehavior* MakeBathWashHotspot();
CBehavior* MakeBathWetHairs();
CBehavior* MakeBathWetParts();
CBehavior* MakeBathBabyHotspot();
CBehavior* MakeBathSponge();
CBehavior* MakeBathHairDryer();
CBehavior* MakeBathHandTowel();

// Feeding and the bottle (FeedProps.cpp).
CBehavior* MakeFeedBottle();
CBehavior* MakeFeedBottlePlaceHolder();
CBehavior* MakeCookBottleDragDrop();
CBehavior* MakeCookBottleDirt();
CBehavior* MakeCookBottleEmpty();
CBehavior* MakeCookBottleMilk();
CBehavior* MakeCookBottleBiscuits();
CBehavior* MakeCookBottleFinal();
CBehavior* MakeCookBottleSterilizer();
CBehavior* MakeCookBottleHeater();
CBehavior* MakeFeedDishSpoon();

// Cooking from nine months (CookProps.cpp).
CBehavior* MakeCookChoppables();
CBehavior* MakeCookKnife();
CBehavior* MakeCookTagliere();
CBehavior* MakeCookVegetables();
CBehavior* MakeCookLighter();
CBehavior* MakeCookSpoon();
CBehavior* MakeCookEmptyDish();
CBehavior* MakeCookPot();
CBehavior* MakeCookCream();
CBehavior* MakeCookOil();
CBehavior* MakeCookHomogenized();
CBehavior* MakeCookPhase2Spoon();

// Crawling, walking, lulling and the swing (MoveProps.cpp).
CBehavior* MakeCrawlLeftHand();
CBehavior* MakeCrawlRightHand();
CBehavior* MakeWalkLeftFoot();
CBehavior* MakeWalkRightFoot();
CBehavior* MakeLullObject();
CBehavior* MakeLullCradle();
CBehavior* MakeSwingObject();
