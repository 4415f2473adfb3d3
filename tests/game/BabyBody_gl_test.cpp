// The baby body on a baby entity drawn in a real view frame: the six actor
// parts show the meshes of the slots' parts, the read-back shows the parts'
// textures on their materials, and the bib part stays empty unless a bib is
// worn. The baby scene and its textures come from our tools (scenec and
// ImageMagick, build/fixtures/gameroot/objects); the body tables are the
// game's own (content/root).
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/render/View.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Entity.h"
#include "engine/scene/NodePool.h"
#include "game/model/BabyBody.h"
#include "host/ViewFrame.h"
#include "tests/game/GameModelFixture.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/Recorders.h"

namespace {

const int kSize = 128;
const f32 kCameraDistance = 160.0f;

// Where the baby scene puts each material's square (content/scenes/baby.txt).
enum Cell { kHair, kFace, kLeftEye, kRightEye, kLeftArm, kTorso, kRightArm, kBibCell, kLegs, kFeet, kCellCount };
const f32 kCellCentre[kCellCount][2] = {{-36, 24}, {-12, 24}, {12, 24}, {36, 24}, {-36, 0},
                                        {-12, 0},  {12, 0},   {36, 0},  {-36, -24}, {-12, -24}};
const char* const kCellName[kCellCount] = {"hair", "face", "left eye", "right eye", "left arm",
                                           "torso", "right arm", "bib", "legs", "feet"};

// Colours of the content's part textures (content/images/images.txt), 0xRRGGBB.
enum : u32 {
  kBlack = 0x000000,  // the clear colour: nothing drawn
  kWhite = 0xFFFFFF,  // a material with no texture
  kBibColour = 0x0080FF,
  kFaceColour = 0xFFC080,
  kSkinColour = 0xF0B078,
  kLeftEyeColour = 0x0000FF,
  kRightEyeColour = 0x00FFFF,
  kHairColour = 0x804000,
  kSweaterColour = 0x808000,
  kNappyColour = 0xC0C0FF,
  kDirtColour = 0x606060,
};
// The first outfit's T-shirt, shorts and shoes by gender.
const u32 kOutfitColour[2][3] = {{0xFF0080, 0x800080, 0xFFFF00}, {0x00FF00, 0x008000, 0xFF0000}};

// Part ids of the game's tables used below (content/root/database/Enemy_Parts).
enum : s32 { kBibPart = 6, kBibWithoutList = 5, kSweaterPart = 43 };

void GameStep(QGLViewBase*, void* user) {
  BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  static_cast<NodePool*>(user)->Draw();
}

class BabyBodyFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(root.Loaded());
    view = new ViewFrame(0);
    ASSERT_TRUE(window.MakeCurrent());
    view->SetClientSize(kSize, kSize);
    view->SetClearColor(0xFF000000);
    RMatrix placement;
    placement.Identity();
    placement.SetTranslation(0.0f, 0.0f, -kCameraDistance);
    camera.Init(&placement);
    view->SetCamera(&camera);
    view->SetHooks(GameStep, nullptr, &cp.pool);
  }
  void TearDown() override { delete view; }

  // A baby entity showing the scene "baby" of "/objects", active in the pool.
  Entity* MakeBaby() {
    NodeEvent* t = TemplateList_Get("", CLASS_ENTITY << 16);
    if (!t) return nullptr;
    t->id = "baby";
    Actor* a = cp.pool.CreateActor(t);
    if (!a) {
      TemplateList_Release(t);
      return nullptr;
    }
    a->SetId(cp.pool.GetIdGen().NewID());
    cp.pool.AddActivate(a);
    return static_cast<Entity*>(a);
  }

  // Draws a frame and reads the colour (0xRRGGBB) at the centre of each cell.
  void Draw(u32 colours[kCellCount]) {
    for (s32 c = 0; c < kCellCount; ++c) colours[c] = kBlack;
    cp.pool.Update();
    view->Frame();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<u8> rgba = GlWindow::ReadBack(kSize, kSize);
    const f32 k = BlueRoses::GetProjectionScale() / kCameraDistance;  // pixels per unit at z = 0
    for (s32 c = 0; c < kCellCount; ++c) {
      const s32 x = kSize / 2 + static_cast<s32>(std::lround(kCellCentre[c][0] * k));
      const s32 y = kSize / 2 + static_cast<s32>(std::lround(kCellCentre[c][1] * k));
      ASSERT_TRUE(x >= 0 && x < kSize && y >= 0 && y < kSize) << kCellName[c];
      const u8* p = &rgba[(static_cast<size_t>(y) * kSize + x) * 4];
      colours[c] = static_cast<u32>(p[0]) << 16 | static_cast<u32>(p[1]) << 8 | p[2];
    }
  }

  // Each listed cell shows its colour (each channel within 8).
  static void ExpectCells(const u32 seen[kCellCount], std::initializer_list<std::pair<Cell, u32>> want,
                          const char* what) {
    for (const auto& w : want) {
      const u32 s = seen[w.first];
      bool close = true;
      for (s32 shift = 0; shift <= 16; shift += 8) {
        const s32 d = static_cast<s32>((s >> shift) & 0xFF) - static_cast<s32>((w.second >> shift) & 0xFF);
        if (d > 8 || d < -8) close = false;
      }
      EXPECT_TRUE(close) << what << ": " << kCellName[w.first] << " shows " << std::hex << s << ", not "
                         << w.second;
    }
  }

  // The mesh entry an actor part shows, as a mesh index of the baby scene
  // (-1 empty, -2 a mesh not of the baby's scene).
  static s32 PartMesh(const Entity* baby, s32 part) {
    const void* p = baby->GetPart(part);
    if (!p) return -1;
    const RScene* scene = baby->GetScene();
    for (u16 m = 0; m < scene->meshCount; ++m)
      if (p == &scene->meshes[m]) return m;
    return -2;
  }

  GlWindow window{kSize, kSize};
  GameRootScope root;
  scenetest::CurrentPool cp;
  ViewFrame* view = nullptr;
  View camera;
};

// A new baby of two parents of traits 0 wears its first outfit; saved and
// loaded back it shows the bare presets until InitBabyBody re-dresses the
// entity: then the six parts show the meshes of the slots' parts (the hair
// and the legs win the parts they share with the head and the shoes), every
// material shows its part's texture (the skin put back under the T-shirt
// shows on the arms), and the bib part is empty.
TEST_F(BabyBodyFrameTest, InitBabyBodyRedressesTheEntityFromTheStoredDress) {
  BabyBody born;
  born.InheritTraits(BabyBody::Traits(), BabyBody::Traits());
  BabyStream s;
  ASSERT_TRUE(born.Save(s.s));
  BabyBody body;
  ASSERT_TRUE(body.Load(s.s));
  const s32 g = body.GetTraits().gender;
  const s32 first = g == 1 ? 81 : 84;
  ASSERT_NE(first, body.GetSlotPart(BabyBody::kBody));  // bare until re-dressed

  Entity* baby = MakeBaby();
  ASSERT_NE(baby, nullptr);
  ASSERT_NE(baby->GetScene(), nullptr);
  ASSERT_EQ(6, baby->GetScene()->meshCount);
  LogRecorder log;
  body.InitBabyBody(baby, true);
  EXPECT_FALSE(log.Contains("BabyBody", 'E'));
  EXPECT_EQ(first, body.GetSlotPart(BabyBody::kBody));
  EXPECT_EQ(first + 1, body.GetSlotPart(BabyBody::kLegs));
  EXPECT_EQ(first + 2, body.GetSlotPart(BabyBody::kShoes));
  for (s32 slot = 0; slot < BabyBody::kSlotCount; ++slot) EXPECT_FALSE(body.IsSlotChanged(slot)) << slot;

  ASSERT_EQ(BabyBody::kActorParts, baby->GetPartCount());
  const s32 meshes[BabyBody::kActorParts] = {0, 1, 2, -1, 4, 5};
  for (s32 part = 0; part < BabyBody::kActorParts; ++part)
    EXPECT_EQ(meshes[part], PartMesh(baby, part)) << "actor part " << part;

  u32 seen[kCellCount];
  Draw(seen);
  ExpectCells(seen,
              {{kHair, kHairColour},
               {kFace, kFaceColour},
               {kLeftEye, kRightEyeColour},  // both eyes share a material: the right eye's texture comes last
               {kRightEye, kRightEyeColour},
               {kLeftArm, kSkinColour},
               {kTorso, kOutfitColour[g][0]},
               {kRightArm, kSkinColour},
               {kBibCell, kBlack},
               {kLegs, kOutfitColour[g][1]},
               {kFeet, kOutfitColour[g][2]}},
              "re-dressed");
}

// ApplyToMesh applies one changed slot: a sweater covers the arms, and a
// T-shirt after it gives them their skin back, because the naked body's
// texture goes back on its materials before the garment's goes on.
TEST_F(BabyBodyFrameTest, AGarmentChangePutsTheSkinBackFirst) {
  BabyBody body;
  body.InheritTraits(BabyBody::Traits(), BabyBody::Traits());
  const s32 g = body.GetTraits().gender;
  const s32 tshirt = g == 1 ? 81 : 84;
  Entity* baby = MakeBaby();
  ASSERT_NE(baby, nullptr);
  body.InitBabyBody(baby, true);

  struct Step {
    const char* what;
    s32 part;
    u32 torso, arms;
  };
  const Step steps[] = {{"sweater", kSweaterPart, kSweaterColour, kSweaterColour},
                        {"T-shirt over the sweater", tshirt, kOutfitColour[g][0], kSkinColour},
                        {"sweater again", kSweaterPart, kSweaterColour, kSweaterColour}};
  for (const Step& st : steps) {
    body.SetCloth(BabyBody::kBody, st.part, BabyBody::kMaskOutfit);  // same mask: only the body slot changes
    EXPECT_TRUE(body.IsSlotChanged(BabyBody::kBody)) << st.what;
    body.ApplyToMesh(baby, BabyBody::kBody);
    EXPECT_FALSE(body.IsSlotChanged(BabyBody::kBody)) << st.what;
    EXPECT_EQ(1, PartMesh(baby, 1)) << st.what;
    u32 seen[kCellCount];
    Draw(seen);
    ExpectCells(seen,
                {{kTorso, st.torso},
                 {kLeftArm, st.arms},
                 {kRightArm, st.arms},
                 {kLegs, kOutfitColour[g][1]},
                 {kFace, kFaceColour}},
                st.what);
  }
}

// A bib shows on actor part 3; a bib part without a material list shows its
// mesh and leaves the texture as it was; ApplyPresets with the entity takes
// the bib off and empties the part again.
TEST_F(BabyBodyFrameTest, BibsComeAndGoOnTheirOwnPart) {
  BabyBody body;
  body.InheritTraits(BabyBody::Traits(), BabyBody::Traits());
  Entity* baby = MakeBaby();
  ASSERT_NE(baby, nullptr);
  body.InitBabyBody(baby, true);
  ASSERT_EQ(-1, PartMesh(baby, 3));

  struct Step {
    const char* what;
    s32 part;
    u32 bib;
  };
  const Step steps[] = {{"a bib without material list on the bare bib", kBibWithoutList, kWhite},
                        {"a bib", kBibPart, kBibColour},
                        {"the bib without material list keeps the texture", kBibWithoutList, kBibColour}};
  for (const Step& st : steps) {
    body.SetCloth(BabyBody::kBib, st.part, -1);
    body.ApplyToMesh(baby, BabyBody::kBib);
    EXPECT_EQ(3, PartMesh(baby, 3)) << st.what;
    u32 seen[kCellCount];
    Draw(seen);
    ExpectCells(seen, {{kBibCell, st.bib}, {kHair, kHairColour}}, st.what);
  }

  body.ApplyPresets(baby);
  EXPECT_EQ(-1, body.GetSlotPart(BabyBody::kBib));
  EXPECT_EQ(-1, PartMesh(baby, 3));
  u32 seen[kCellCount];
  Draw(seen);
  // The bare presets: the skin on the whole body and the nappy on the legs.
  ExpectCells(seen,
              {{kBibCell, kBlack},
               {kTorso, kSkinColour},
               {kLeftArm, kSkinColour},
               {kLegs, kNappyColour},
               {kHair, kHairColour},
               {kFace, kFaceColour}},
              "presets");
}

// A clean nappy goes on the legs at once; the dirt texture goes on the
// materials of the part the legs slot shows.
TEST_F(BabyBodyFrameTest, NappyAndDirtGoOnTheLegs) {
  BabyBody body;
  body.InheritTraits(BabyBody::Traits(), BabyBody::Traits());
  const s32 g = body.GetTraits().gender;
  Entity* baby = MakeBaby();
  ASSERT_NE(baby, nullptr);
  body.InitBabyBody(baby, true);
  u32 seen[kCellCount];

  body.SetNappy(baby);  // over the whole outfit: the body back to its preset, the shoes too
  EXPECT_EQ(BabyBody::kNappyPart, body.GetSlotPart(BabyBody::kLegs));
  EXPECT_TRUE(body.IsSlotChanged(BabyBody::kBody));  // marked, applied when the game asks
  EXPECT_FALSE(body.IsSlotChanged(BabyBody::kLegs));
  Draw(seen);
  ExpectCells(seen, {{kLegs, kNappyColour}, {kTorso, kOutfitColour[g][0]}}, "nappy");
  body.ApplyToMesh(baby, BabyBody::kBody);
  Draw(seen);
  ExpectCells(seen, {{kTorso, kSkinColour}, {kLeftArm, kSkinColour}}, "body applied");

  body.SetDirtsOnGenitals(baby, "nappy_dirty");
  Draw(seen);
  ExpectCells(seen, {{kLegs, kDirtColour}, {kFeet, kOutfitColour[g][2]}}, "dirty nappy");
  body.SetNappy(baby);
  Draw(seen);
  ExpectCells(seen, {{kLegs, kNappyColour}}, "clean again");
}

}  // namespace
