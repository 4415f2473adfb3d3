// Actor templates: the shared reader, its section copies and the class-keyed
// template list.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/DB.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/LevelFile.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

namespace {

// The readers' compile-time key hashes are the store's name hashes.
TEST(ActorTemplate, KeyHashesMatchTheNameHash) {
  // The names cover the empty string, mixed case, slashes, characters just outside the letter
  // ranges and bytes with the high bit set; each must hash the same through the compile-time
  // reader key and the store's runtime hash.
  const char* names[] = {"", "_id", "Coord_Super_offset", "MassCenter_N", "bbox.pos", "MiXeD\\Case/Z",
                         "\xe9t\xc9\x80", "AZaz@[`{"};
  for (const char* n : names) EXPECT_EQ(KeyHash(n), Hash::Compute(n)) << n;
  // The static_assert proves KeyHash is usable in a constant expression; a one-character key
  // hashes to that character's code, so "a" gives 97.
  static_assert(KeyHash("a") == 97u, "computed when compiling");
}

// One copy scenario: the store text to compile, the new section names that must appear in the copy
// store, and the names that must not.
struct CopyCase {
  const char* what;
  const char* source;
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

// Runs of sections are copied under their new names up to the first gap,
// and the copies are found by bisection (sorted by hash).
TEST(ActorTemplate, SectionCopiesStopAtTheFirstGap) {
  // In the first case _id 0x1a makes the sections carry "_1a": MassCenter_1a_0 becomes
  // MassCenter_0, but MassCenter_1a_2 is dropped because _1a_1 is missing, and evt_1a_3 is dropped
  // after the gap at evt_1a_2. In the second, AnimNum 2 numbers the timelines, so Timeline_1a_3
  // and its evt_1a_3_0 are not copied. In the third, _id 5 matches no "_1a" section.
  const CopyCase cases[] = {
      {"one timeline, bodies with a gap",
       "[T]\nid _id = 0x1a\n"
       "[Timeline_1a]\nint k = 1\n[MassCenter_1a_0]\nint flags = 4\n[MassCenter_1a_2]\nint k = 1\n"
       "[evt_1a_0]\nint k = 1\n[evt_1a_1]\nint k = 1\n[evt_1a_3]\nint k = 1\n[AI_DATA_1a]\nint speed = 7\n",
       {"Timeline_0", "MassCenter_0", "evt_0_0", "evt_0_1"},
       {"Timeline_1", "MassCenter_1", "MassCenter_2", "evt_0_2", "evt_0_3", "Timeline_1a"}},
      {"two numbered timelines with their events",
       "[T]\nid _id = 0x1a\nu8 AnimNum = 2\n"
       "[Timeline_1a_0]\nint k = 1\n[Timeline_1a_1]\nint k = 1\n[Timeline_1a_3]\nint k = 1\n"
       "[evt_1a_0_0]\nint k = 1\n[evt_1a_1_0]\nint k = 1\n[evt_1a_1_1]\nint k = 1\n[evt_1a_3_0]\nint k = 1\n"
       "[MassCenter_1a_0]\nint k = 1\n[MassCenter_1a_1]\nint k = 1\n",
       {"Timeline_0", "Timeline_1", "evt_0_0", "evt_1_0", "evt_1_1", "MassCenter_0", "MassCenter_1"},
       {"Timeline_2", "Timeline_3", "evt_3_0", "evt_2_0"}},
      {"nothing to copy", "[T]\nid _id = 5\n[Timeline_1a]\nint k = 1\n", {}, {"Timeline_0", "MassCenter_0"}},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own store so records from one case cannot satisfy another.
    RDb store;
    // The store is loaded with revision 13, which Read is expected to carry into the template.
    ASSERT_TRUE(scenetest::LoadStore(store, c.source, 13));
    NodeEvent* t = NodeEvent::Create(CLASS_GENERIC);
    NodeEvent::Read(t, store, "T", CLASS_GENERIC, "tmpl");
    // A template that copies nothing has no store of copies at all.
    const RDb* copies = t->sections.get();
    // The copy store exists exactly when at least one section was copied.
    EXPECT_EQ(copies != nullptr, !c.present.empty());
    // Lookups go through the null check because a case with nothing to copy has no copy store.
    for (const char* name : c.present) EXPECT_NE(copies ? copies->FindRecord(name) : nullptr, nullptr) << name;
    for (const char* name : c.absent) EXPECT_EQ(copies ? copies->FindRecord(name) : nullptr, nullptr) << name;
    // The record count must equal the expected names, so AI_DATA and the unrenamed originals add
    // no records to the copy store.
    EXPECT_EQ(copies ? copies->GetRecordCount() : 0, static_cast<s32>(c.present.size()));
    EXPECT_EQ(t->revision, 13);
    delete t;
  }
}

// Each typed key in the section lands in the field of the same name; "name" values are stored as
// hashes, except the id key, which keeps its readable text.
TEST(ActorTemplate, ReadsTheKeysAndTheBehaviourParameters) {
  RDb store;
  ASSERT_TRUE(scenetest::LoadStore(store,
                                   "[Crate]\nu16 flag0 = 0x245\nu16b Priority = 9\nname Name = BigCrate\n"
                                   "name ChannelName = Boxes\nu8 ChnType = 3\nid _id = 0x2b\nname bhv = AI_Spin\n"
                                   "name id = crate\n[AI_DATA_2b]\nint speed = 7\n"));
  NodeEvent* t = NodeEvent::Create(CLASS_ENTITY);
  NodeEvent::Read(t, store, "Crate", CLASS_ENTITY, "tmpl");
  EXPECT_EQ(t->flag0, 0x245);
  EXPECT_EQ(t->Priority, 9);
  EXPECT_EQ(t->Name, Hash("BigCrate"));
  EXPECT_EQ(t->ChannelName, Hash("Boxes"));
  EXPECT_EQ(t->ChnType, 3);
  EXPECT_EQ(t->_id, 0x2b);
  EXPECT_EQ(t->bhv, Hash("AI_Spin"));
  EXPECT_STREQ(t->id.GetName(), "crate");
  // The AI_DATA section whose suffix matches _id 0x2b becomes the template's behaviour parameters.
  ASSERT_NE(t->aiData, nullptr);
  // The extra parentheses keep the template argument comma from splitting the macro's arguments.
  EXPECT_EQ((t->aiData->Get<s32, 9>("speed")), 7);
  delete t;

  // A section without keys keeps the defaults: starts active, no behaviour.
  NodeEvent* bare = NodeEvent::Create(CLASS_SOUND);
  // "Missing" is not a section of the store, so Read leaves every field at its Create value.
  NodeEvent::Read(bare, store, "Missing", CLASS_SOUND, "tmpl");
  EXPECT_EQ(bare->flag0, 1);
  EXPECT_TRUE(bare->bhv.IsEmpty());
  EXPECT_EQ(bare->aiData, nullptr);
  // Even without a section, eventID comes from the class the caller passed.
  EXPECT_EQ(bare->eventID, CLASS_SOUND);
  delete bare;
}

// The caller's class wins over "eventID" (logged with level, section and
// key); only a reader that names no class takes it from the section.
TEST(ActorTemplate, EventIdNeverChangesTheCallersClass) {
  // The recorder captures every log line written while it lives.
  LogRecorder log;
  RDb store;
  ASSERT_TRUE(scenetest::LoadStore(store, "[Lamp]\nu8 eventID = 0\n[Plain]\nu8 eventID = 6\n"));
  NodeEvent* t = NodeEvent::Create(CLASS_LIGHT);
  NodeEvent::Read(t, store, "Lamp", CLASS_LIGHT, "lvl");
  EXPECT_EQ(t->eventID, CLASS_LIGHT);
  EXPECT_TRUE(log.Contains("lvl: [Lamp] eventID", 'W'));
  log.clear();
  // Plain's eventID of 6 draws no warning when read as CLASS_LIGHT, unlike Lamp's 0.
  NodeEvent::Read(t, store, "Plain", CLASS_LIGHT, "lvl");
  EXPECT_TRUE(log.records().empty());
  delete t;
  // ReadEventId reads the key straight from the store, without making a template.
  EXPECT_EQ(NodeEvent::ReadEventId(store, "Plain"), 6u);
  NodeEvent* open = NodeEvent::Create(CLASS_NONE);
  // With CLASS_NONE the reader has no class of its own and takes the section's 6.
  NodeEvent::Read(open, store, "Plain", CLASS_NONE, "lvl");
  EXPECT_EQ(open->eventID, 6);
  delete open;
}

TEST(ActorTemplate, BodyCountsOutsideTheStoreAreLogged) {
  LogRecorder log;
  RDb store;
  // Section A holds a negative body count and section B a count of 1000.
  ASSERT_TRUE(scenetest::LoadStore(store, "[A]\nint MassCenter_N = -4\n[B]\nint MassCenter_N = 1000\n"));
  NodeEvent* t = NodeEvent::Create(CLASS_ENTITY);
  // The negative count is read without any log line.
  NodeEvent::Read(t, store, "A", CLASS_ENTITY, "lvl");
  EXPECT_TRUE(log.records().empty());
  NodeEvent::Read(t, store, "B", CLASS_ENTITY, "lvl");
  // The error names the level, the section, the key and the refused value.
  EXPECT_TRUE(log.Contains("lvl: [B] MassCenter_N: 1000", 'E'));
  delete t;
}

// The fixture writes a template named Crate into both the Entity and the Generic class folders,
// telling them apart by their bhv, and then points the data root at the temporary folder.
class TemplateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // flag0 = 0 differs from the default of 1, so the test can tell a read file from defaults.
    Write("Entity", "Crate", "[Crate]\nname bhv = AI_Entity\nu16 flag0 = 0\n");
    Write("Generic", "Crate", "[Crate]\nname bhv = AI_Generic\n");
    // root_ is declared after dir_, so it is destroyed first and the data root is restored before
    // the temporary folder goes away.
    root_.emplace(dir_.path);
  }
  // mkdir results are ignored, so writing a second file into existing folders still works.
  void Write(const std::string& cls, const std::string& name, const std::string& text) {
    const std::string folder = dir_.path + "/template/" + cls;
    ::mkdir((dir_.path + "/template").c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    scenetest::WriteFile(folder + "/" + name + ".bin", scenetest::Compile(text));
  }
  TempDir dir_;
  std::optional<DataRootScope> root_;
};

// One name in two class folders gives two templates; each is shared by
// its holders and deleted with the last one.
TEST_F(TemplateFiles, ListIsKeyedByClassAndName) {
  // The list may already hold templates from elsewhere, so counts are checked relative to this
  // starting value.
  const s32 before = TemplateList_Count();
  // The class goes in the upper 16 bits of the second argument; the low bits stay zero to ask for
  // the shared template.
  NodeEvent* e1 = TemplateList_Get("Crate", CLASS_ENTITY << 16);
  NodeEvent* e2 = TemplateList_Get("Crate", CLASS_ENTITY << 16);
  NodeEvent* g = TemplateList_Get("Crate", CLASS_GENERIC << 16);
  ASSERT_NE(e1, nullptr);
  ASSERT_NE(g, nullptr);
  // The second Get for the same class and name returns the same object and raises its count to 2.
  EXPECT_EQ(e1, e2);
  EXPECT_NE(e1, g);
  EXPECT_EQ(e1->refCount, 2);
  EXPECT_EQ(e1->bhv, Hash("AI_Entity"));
  // eventID follows the class folder the template was loaded from.
  EXPECT_EQ(e1->eventID, CLASS_ENTITY);
  EXPECT_EQ(e1->flag0, 0);
  EXPECT_EQ(g->bhv, Hash("AI_Generic"));
  EXPECT_EQ(g->eventID, CLASS_GENERIC);
  EXPECT_STREQ(g->name.GetName(), "Crate");
  EXPECT_TRUE(g->HasName());
  EXPECT_EQ(TemplateList_Count(), before + 2);

  // Release returns 0 while references remain, 1 when the last one deletes the template, and 2 for
  // a pointer that is not listed, including nullptr.
  EXPECT_EQ(TemplateList_Release(e1), 0);
  EXPECT_EQ(TemplateList_Release(e2), 1);
  EXPECT_EQ(TemplateList_Release(g), 1);
  NodeEvent stray;  // named, never listed
  stray.name = "Crate";
  // By now no Crate is listed, so a stray object with that name is not found.
  EXPECT_EQ(TemplateList_Release(&stray), 2);
  EXPECT_EQ(TemplateList_Release(nullptr), 2);
  EXPECT_EQ(TemplateList_Count(), before);
}

TEST_F(TemplateFiles, MissingFileGivesDefaultsAndEmptyNamesAreNeverShared) {
  LogRecorder log;
  NodeEvent* t = TemplateList_Get("Nowhere", CLASS_SWITCH << 16);
  ASSERT_NE(t, nullptr);
  // The error gives the path under the class folder (Switch) that was looked for.
  EXPECT_TRUE(log.Contains("Cannot load template: /template/Switch/Nowhere", 'E'));
  EXPECT_EQ(t->flag0, 1);
  EXPECT_TRUE(t->bhv.IsEmpty());
  EXPECT_EQ(t->eventID, CLASS_SWITCH);
  // A template made from defaults is still listed under its name, so the second Get shares it and
  // the first release returns 0.
  EXPECT_EQ(TemplateList_Get("Nowhere", CLASS_SWITCH << 16), t);  // still shared by name
  EXPECT_EQ(TemplateList_Release(t), 0);
  EXPECT_EQ(TemplateList_Release(t), 1);

  // An empty name makes a new, unlisted template on each call, each with one reference, and each
  // release deletes it.
  NodeEvent* a = TemplateList_Get("", CLASS_GENERIC << 16);
  NodeEvent* b = TemplateList_Get("", CLASS_GENERIC << 16);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_FALSE(a->HasName());
  EXPECT_EQ(a->refCount, 1);
  EXPECT_EQ(TemplateList_Release(a), 1);
  EXPECT_EQ(TemplateList_Release(b), 1);
}

TEST_F(TemplateFiles, RefusesNamesThatAreNotOneShortPathComponentAndCopies) {
  LogRecorder log;
  // The refused names contain path separators, "..", a colon prefix in either case, a double dot
  // inside the name, or 32 characters.
  const char* bad[] = {"../Entity/Crate", "a/b", "a\\b", "..", "host:Crate", "HOST:x", "x..y",
                       "abcdefghijklmnopqrstuvwxyz012345"};
  for (const char* name : bad) {
    EXPECT_EQ(TemplateList_Get(name, CLASS_ENTITY << 16), nullptr) << name;
    EXPECT_TRUE(log.Contains("Template name refused", 'E')) << name;
    log.clear();
  }
  // 31 characters is still accepted, so the refusal above comes from the length alone.
  EXPECT_TRUE(NodeEvent::IsValidName("abcdefghijklmnopqrstuvwxyz01234"));  // 31 characters

  NodeEvent* held = TemplateList_Get("Crate", CLASS_ENTITY << 16);
  // A nonzero low part asks for a copy, which is refused with an error and leaves the held
  // template's count unchanged.
  EXPECT_EQ(TemplateList_Get("Crate", (CLASS_ENTITY << 16) | 1), nullptr);
  EXPECT_TRUE(log.Contains("Clone not allowed for NodeEvent", 'E'));
  EXPECT_EQ(held->refCount, 1);
  TemplateList_Release(held);

  // A class without a template folder cannot have named templates.
  EXPECT_EQ(TemplateList_Get("Crate", CLASS_NONE << 16), nullptr);
  // CLASS_NONE maps to no folder, so the lookup fails before any file is opened.
  EXPECT_TRUE(log.Contains("has no template folder", 'E'));
}

}  // namespace
