#pragma once
// The trait choice and the indicator menus (menu list, class 5):
//   "RacialTraits-Sel"  one menu per trait of the two parents: a touch
//                       moves to the next option and hands it to the
//                       "Sel-Racial Traits" process (kind 2 only); a locked
//                       menu shows option 0 disabled; the confirm menu,
//                       once the baby is created, queues its actions when
//                       nothing is pending on its screen;
//   "Indicator am pm"   selected look from 19:00 to midnight;
//   "Indicator Gender"  selected look for a baby of gender 1;
//   "Disable Garden"    decides on its first frame: from 8:00 to 17:59 it
//                       goes (the garden is open), otherwise it stops its
//                       own behaviour and its parent's;
//   "SeeIfInvIsFull"    shown while the inventory holds all 50 entries.
// The hours are those of the baby's clock.
class CBehavior;

CBehavior* MakeRacialTraitsSel();
CBehavior* MakeIndicatorAmPm();
CBehavior* MakeIndicatorGender();
CBehavior* MakeDisableGarden();
CBehavior* MakeSeeIfInvIsFull();
