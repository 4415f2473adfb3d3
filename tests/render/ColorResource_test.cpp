/*
 * Exercises the shared colour list. Load replaces its contents from a compiled database file, and
 * lookups go by id or by name without regard to case. AddByName and AddByColor reuse matching
 * entries, and releases count down and hand ids back to the IDGen for later entries. Every test
 * shares the list, so FreeAll empties it around them, and the image loader's colour hook reads
 * colours from it.
 */
#include "engine/render/ColorResource.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/RFile.h"
#include "engine/render/RImage.h"
#include "tests/support/TempDir.h"
#include "tests/core/RDbTestData.h"
#include "tests/support/Recorders.h"
#include "tests/support/DataRootScope.h"

namespace {

// Members are set up before the constructor body runs, so the data root already points at the
// fixture when FreeAll clears the list. The destructor body clears it again before the root scope
// is destroyed.
struct ColorListRoot {
  DataRootScope dataRoot{DataRootScope::Fixture("root")};
  ColorListRoot() { ColorResource::FreeAll(); }
  ~ColorListRoot() { ColorResource::FreeAll(); }
};

s32 EntryCount() { return ColorResource::GetList().Count(); }

TEST(ColorResource, LoadReadsEveryRecordAndDefaultsMissingOnes) {
  ColorListRoot root;
  ASSERT_TRUE(ColorResource::Load("/database/ColorList"));
  ASSERT_EQ(EntryCount(), 4);
  struct Want {
    u16 id;
    u32 colour;
    const char* name;
  } want[] = {{7, 0xFF0000FFu, "Red"}, {0, 0xFFFFFFFFu, ""}, {12, 0x8000FF00u, "HalfGreen"}, {7, 0xFFFF0000u, "Blue"}};
  const ColorResource* e = ColorResource::GetList().First();
  for (const Want& w : want) {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, w.id) << w.name;
    EXPECT_EQ(e->colour, w.colour) << w.name;
    EXPECT_STREQ(e->name.GetName(), w.name);
    EXPECT_EQ(e->refCount, 1);
    e = ColorResource::GetNext(e);
  }
  EXPECT_EQ(e, nullptr);
  // Duplicate ids: lookups find the first.
  EXPECT_TRUE(ColorResource::IsName(ColorResource::FindById(7), "Red"));
  // Name lookups ignore case.
  EXPECT_EQ(ColorResource::FindByName("BLUE")->colour, 0xFFFF0000u);
  EXPECT_EQ(ColorResource::ColorOf(12), 0x8000FF00u);
  // An id with no entry gives opaque white.
  EXPECT_EQ(ColorResource::ColorOf(99), 0xFFFFFFFFu);
  EXPECT_EQ(ColorResource::FindByName(nullptr), nullptr);
}

// "NumColors" cannot ask for more colours than the store has keys: here six
// (the count and five names), so six colours, the last one missing its record.
TEST(ColorResource, AHugeColourCountIsBoundedByTheStoresKeys) {
  TempDir tmp;
  // 2147483647 is the largest s32. Loading must log an error naming NumColors at level E and still
  // succeed with six entries.
  std::string source = "[Groups]\ns32 NumColors = 2147483647\n";
  for (int i = 0; i < 5; ++i)
    source += "[Color_" + std::to_string(i) + "]\nstring Name = C" + std::to_string(i) + "\n";
  tmp.Write("Colors.bin", CompileRdb(source, false));
  DataRootScope root(tmp.path);
  ColorResource::FreeAll();
  LogRecorder log;
  ASSERT_TRUE(ColorResource::Load("Colors"));
  EXPECT_TRUE(log.Contains("NumColors", 'E'));
  EXPECT_EQ(EntryCount(), 6);
  EXPECT_NE(ColorResource::FindByName("C4"), nullptr);
  ColorResource::FreeAll();
}

// The entry is appended straight into the list with NO_ID, bypassing Add, yet lookups and releases
// by that id still find nothing.
TEST(ColorResource, NoColourIdIsNeverFound) {
  ColorListRoot root;
  ColorResource* e = ColorResource::GetList().AppendNew();
  e->id = ColorResource::NO_ID;
  EXPECT_EQ(ColorResource::FindById(ColorResource::NO_ID), nullptr);
  EXPECT_EQ(ColorResource::ColorOf(ColorResource::NO_ID), 0xFFFFFFFFu);
  EXPECT_EQ(ColorResource::ReleaseById(ColorResource::NO_ID), 0);
}

TEST(ColorResource, LoadingAgainKeepsOnlyTheNewColoursAndLeaksNoIds) {
  ColorListRoot root;
  IDGen& ids = ColorResource::GetIDGen();
  ASSERT_TRUE(ColorResource::Load("/database/ColorList"));
  u16 lastAfterFirst = ids.LastLowID();
  // 300 more loads, each one replacing the whole list.
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(ColorResource::Load("/database/ColorList"));
  EXPECT_EQ(EntryCount(), 4);
  EXPECT_EQ(ColorResource::ColorOf(12), 0x8000FF00u);
  // The id taken while making each entry went back: repeated loads do not
  // use up new ids.
  EXPECT_EQ(ids.LastLowID(), lastAfterFirst);
}

TEST(ColorResource, MissingFileEmptiesTheListAndNamesTheBinFile) {
  ColorListRoot root;
  ColorResource::AddByName("Kept");
  LogRecorder log;
  // Failure clears the list, including entries added before it. It logs one message that adds the
  // .bin suffix to the name.
  EXPECT_FALSE(ColorResource::Load("/database/NoColors"));
  EXPECT_EQ(EntryCount(), 0);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_NE(log.records()[0].text.find("ColorResource::Load() Error on loading /database/NoColors.bin"),
            std::string::npos);
}

TEST(ColorResource, AddReusesEntriesAndReleaseCountsDown) {
  ColorListRoot root;
  u16 a = ColorResource::AddByName("Sky");
  // The second add matches case-insensitively and returns the same id, and refCount stays 1.
  EXPECT_EQ(ColorResource::AddByName("sky"), a);
  EXPECT_EQ(ColorResource::FindById(a)->refCount, 1);
  EXPECT_EQ(ColorResource::ColorOf(a), 0xFFFFFFFFu);
  EXPECT_EQ(ColorResource::AddByName(nullptr), ColorResource::NO_ID);

  u16 c = ColorResource::AddByColor(0x11223344u);
  EXPECT_NE(c, a);
  EXPECT_EQ(ColorResource::AddByColor(0x11223344u), c);
  char expect[16];
  // Colours added by value are named Col_ plus the id in four zero-padded digits: id 5 becomes
  // Col_0005.
  std::snprintf(expect, sizeof expect, "Col_%04d", c);
  EXPECT_STREQ(ColorResource::FindById(c)->name.GetName(), expect);
  EXPECT_EQ(EntryCount(), 2);

  // With two references forced, the first release returns 1 and keeps the entry, and the second
  // returns 0 and removes it.
  ColorResource::FindById(c)->refCount = 2;
  EXPECT_EQ(ColorResource::ReleaseById(c), 1);
  EXPECT_EQ(ColorResource::ReleaseById(c), 0);
  EXPECT_EQ(ColorResource::FindById(c), nullptr);
  // Sky was added twice but held one reference, so a single release removes it. Later releases of
  // a missing name, of null or of a null entry also return 0.
  EXPECT_EQ(ColorResource::ReleaseByName("Sky"), 0);
  EXPECT_EQ(ColorResource::ReleaseByName("Sky"), 0);
  EXPECT_EQ(ColorResource::ReleaseByName(nullptr), 0);
  EXPECT_EQ(ColorResource::Release(nullptr), 0);
  EXPECT_EQ(EntryCount(), 0);
  EXPECT_EQ(ColorResource::GetList().First(), nullptr);
  EXPECT_EQ(ColorResource::GetList().Last(), nullptr);
  // Released ids come back for the next entries.
  u16 again = ColorResource::AddByName("Sea");
  EXPECT_TRUE(again == a || again == c);
}

// An entry holding the no id, and a store that gives one id to two colours:
// once the list is cleared, new colours still get ids of their own.
TEST(ColorResource, NewColoursNeverGetTheNoIdOrAnotherColoursId) {
  ColorListRoot root;
  ColorResource::GetList().AppendNew()->id = ColorResource::NO_ID;
  ColorResource::FreeAll();
  ASSERT_TRUE(ColorResource::Load("/database/ColorList"));  // ids 7, 0, 12 and 7 again
  ColorResource::FreeAll();
  std::set<u16> ids;
  for (u32 i = 0; i < 8; ++i) {
    const u16 id = ColorResource::AddByColor(0x10203000u + i);
    EXPECT_NE(id, ColorResource::NO_ID);
    EXPECT_TRUE(ids.insert(id).second) << "id " << id << " handed out twice";
    EXPECT_EQ(ColorResource::ColorOf(id), 0x10203000u + i);
  }
}

// Remove unlinks an entry and returns the one after it, or null at the tail. Deleting the entry is
// left to the caller.
TEST(ColorResource, RemoveKeepsTheLinksOfTheOthers) {
  ColorResourceList list;
  ColorResource* a = list.AppendNew();
  ColorResource* b = list.AppendNew();
  ColorResource* c = list.AppendNew();
  EXPECT_EQ(list.Remove(b), c);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->prev, a);
  delete b;
  EXPECT_EQ(list.Remove(c), nullptr);
  EXPECT_EQ(list.Last(), a);
  delete c;
  EXPECT_EQ(list.Count(), 1);
}

}  // namespace

namespace {

TEST(ColorResource, ImageLoadHookGetsTheColourOfAnId) {
  // The list is cleared here because this test runs without ColorListRoot.
  ColorResource::FreeAll();
  const u16 id = ColorResource::AddByColor(0x80402010u);
  EXPECT_EQ(static_cast<u32>(RImage::NotifyLoadHookColor(nullptr, id)), 0x80402010u);
  // An id without a colour (and the no-colour id) passes opaque white.
  EXPECT_EQ(static_cast<u32>(RImage::NotifyLoadHookColor(nullptr, static_cast<u16>(id + 1))), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<u32>(RImage::NotifyLoadHookColor(nullptr, 65535)), 0xFFFFFFFFu);
  ColorResource::FreeAll();
}

}  // namespace
