// Moving a selection of keys along a track: refused where keys would
// collide or leave the timeline, and otherwise every key lands at its new
// time with its own payload, also when the selection moves onto the times
// its own keys leave.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/REventTable.h"
#include "tests/scene/TimelineTestKit.h"

using namespace timelinetest;

namespace {

// A position track with keys at 0, 5 and 10 whose x is the key's time.
REvent* Track(REventTable& t) {
  REvent* e = t.NewEvent(EvtPos, 1);
  for (s16 time : {0, 5, 10}) AddVec(e, time, time, 0, 0);
  return e;
}

// "time:x" of every key, in order.
std::string Keys(const REvent* e) {
  std::string out;
  for (s32 i = 0; i < e->count; ++i) {
    KeyVec3 v;
    std::memcpy(&v, e->PayloadAt(i), sizeof v);
    out += (out.empty() ? "" : " ") + std::to_string(e->TimeAt(i)) + ":" + std::to_string(static_cast<int>(v.v[0]));
  }
  return out;
}

struct MoveCase {
  const char* name;
  std::vector<s16> selected;  // times of the listed keys
  s32 offset;
  bool keep;
  bool moved;
  const char* after;              // the track afterwards
  std::vector<s16> listAfter;     // times the list points at afterwards
};

class MoveKeys : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveKeys, MovesOrRefusesWhole) {
  const MoveCase& c = GetParam();
  REventTable table;
  REvent* e = Track(table);
  std::vector<u8*> list;
  for (s16 t : c.selected) list.push_back(e->FindKeyAt(t));
  EXPECT_EQ(c.moved, e->MoveKeys(list, c.offset, c.keep));
  EXPECT_EQ(c.after, Keys(e));
  ASSERT_EQ(c.selected.size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    ASSERT_NE(list[i], nullptr) << i;
    EXPECT_EQ(c.listAfter[i], REvent::KeyTime(list[i])) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Selections, MoveKeys,
    ::testing::Values(
        MoveCase{"two_forward", {0, 5}, 2, false, true, "2:0 7:5 10:10", {2, 7}},
        // Onto the time the selection's own later key leaves.
        MoveCase{"onto_own_key_forward", {5, 10}, 5, false, true, "0:0 10:5 15:10", {10, 15}},
        MoveCase{"two_backward", {5, 10}, -3, false, true, "0:0 2:5 7:10", {2, 7}},
        MoveCase{"backward_onto_unlisted_key", {5, 10}, -5, false, false, "0:0 5:5 10:10", {5, 10}},
        MoveCase{"onto_unlisted_key", {0, 5}, 5, false, false, "0:0 5:5 10:10", {0, 5}},
        MoveCase{"below_frame_zero", {5, 10}, -6, false, false, "0:0 5:5 10:10", {5, 10}},
        MoveCase{"past_the_last_frame", {10}, 32760, false, false, "0:0 5:5 10:10", {10}},
        MoveCase{"copy_beside", {0}, 3, true, true, "0:0 3:0 5:5 10:10", {3}},
        // A copy counts every key: onto its own time, or one it keeps.
        MoveCase{"copy_onto_itself", {0}, 0, true, false, "0:0 5:5 10:10", {0}},
        MoveCase{"copy_onto_own_key", {0, 5}, 5, true, false, "0:0 5:5 10:10", {0, 5}}),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

TEST(MoveKeysRefusal, ForeignPointersAndBorrowedTracksChangeNothing) {
  REventTable table;
  REvent* e = Track(table);
  REventTable other;
  REvent* foreign = Track(other);
  std::vector<u8*> list = {e->FindKeyAt(0), foreign->FindKeyAt(5)};
  EXPECT_FALSE(e->MoveKeys(list, 1, false));
  list = {e->FindKeyAt(0) + 1};  // inside a key, not at its start
  EXPECT_FALSE(e->MoveKeys(list, 1, false));
  list.clear();
  EXPECT_FALSE(e->MoveKeys(list, 1, false));
  EXPECT_EQ("0:0 5:5 10:10", Keys(e));

  // A track that borrows another's keys (an imported animation) never
  // edits them: neither a move nor a single key's move.
  REventTable copyTable;
  REvent* copy = copyTable.NewEvent(EvtPos, 1);
  ASSERT_NE(copy, nullptr);
  copy->BorrowKeys(*e);
  list = {copy->FindKeyAt(5)};
  EXPECT_FALSE(copy->MoveKeys(list, 1, false));
  EXPECT_EQ(nullptr, copy->MoveKey(5, 1, false));
  EXPECT_EQ("0:0 5:5 10:10", Keys(e));
  EXPECT_EQ("0:0 5:5 10:10", Keys(copy));
}

}  // namespace
