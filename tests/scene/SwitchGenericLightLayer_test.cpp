// The small actor classes: switches and their children, generic actors'
// parameters by behaviour name, lights shared through their template, and
// layers (their image, the folder kept, the sprite offset and priority).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/render/FrameLists.h"
#include "engine/render/ParticlesSystemData.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Effect.h"
#include "engine/scene/Sound.h"
#include "engine/scene/Generic.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Light.h"
#include "engine/scene/Switch.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace {

template <class T>
T* ReadTemplate(u32 classId, const std::string& keys, s32 revision = 16) {
  RDb store;
  // If the store fails to load, the test is marked failed but goes on, and the node is read from
  // whatever the store holds.
  EXPECT_TRUE(scenetest::LoadStore(store, "[T]\n" + keys, revision));
  NodeEvent* t = NodeEvent::Create(classId);
  NodeEvent::Read(t, store, "T", classId, "tmpl");
  // A count of one matches a template used by one actor; the shared-light test raises it to two
  // before making two actors from it.
  t->refCount = 1;
  return static_cast<T*>(t);
}

// An actor that counts its draws.
class DrawCounter : public Actor {
 public:
  // Init with no template and CLASS_GENERIC is enough for a child that only has to be added,
  // flagged, activated and drawn.
  explicit DrawCounter(NodePool* pool) : Actor(pool) { Init(nullptr, nullptr, CLASS_GENERIC); }
  // Counting instead of drawing lets the switch tests see which children a switch's Draw reached.
  void Draw() override { ++draws; }
  int draws = 0;
};

// ---------------------------------------------------------------------------
// Switch

TEST(SwitchActor, ReadsItsKeysAndSetsUpByBehaviour) {
  // With no keys at all the reader leaves the defaults: 256 children, a zero Param and both flags
  // off.
  NodeSwitch* fresh = ReadTemplate<NodeSwitch>(CLASS_SWITCH, "");
  EXPECT_EQ(fresh->nChilds, 256);
  EXPECT_EQ(fresh->Param, 0.0f);
  EXPECT_EQ(fresh->DrawChild, 0);
  EXPECT_EQ(fresh->CameraPresentation, 0);
  // This template never went to a pool, so the test frees it itself.
  delete fresh;

  // Each case gives a behaviour name, the userTime the switch should start with, and whether the
  // obsolete-behaviour error must be logged.
  struct Case {
    const char* bhv;
    f32 timer;
    bool obsolete;
  };
  // SWITCH_TIME starts its timer from Param (2.5), SWITCH_ON leaves it at 0, and DOOR_BONUS only
  // logs two errors and keeps the timer at 0.
  for (const Case& c : {Case{"SWITCH_TIME", 2.5f, false}, Case{"SWITCH_ON", 0.0f, false},
                        Case{"DOOR_BONUS", 0.0f, true}}) {
    SCOPED_TRACE(c.bhv);
    // A fresh pool and log recorder per case keep one behaviour's messages and actors out of the
    // next case's checks.
    scenetest::CurrentPool cp;
    LogRecorder log;
    NodeSwitch* t = ReadTemplate<NodeSwitch>(
        CLASS_SWITCH, std::string("u16 nChilds = 3\nfloat Param = 2.5\nbool DrawChild = 1\nbool CameraPresentation = 1\n"
                                  "name bhv = ") + c.bhv + "\n");
    EXPECT_EQ(t->nChilds, 3);
    EXPECT_EQ(t->DrawChild, 1);
    EXPECT_EQ(t->CameraPresentation, 1);
    // Creating the actor marks its transform PIVOT_CHAIN_2D and gives it no scene, whatever the
    // behaviour.
    Switch* s = static_cast<Switch*>(cp.pool.CreateActor(t));
    EXPECT_EQ(s->userTime, c.timer);
    EXPECT_TRUE(s->GetTransform().flags & PIVOT_CHAIN_2D);
    EXPECT_EQ(s->GetScene(), nullptr);
    EXPECT_EQ(log.Contains("Obsolete Switch", 'E'), c.obsolete);
    EXPECT_EQ(log.Contains("please replace with DOOR_CHECKDAMAGE", 'E'), c.obsolete);
  }
}

TEST(SwitchActor, OwnsItsChildrenBothWays) {
  scenetest::CurrentPool cp;
  Switch* s = static_cast<Switch*>(cp.pool.CreateActor(ReadTemplate<NodeSwitch>(CLASS_SWITCH, "bool DrawChild = 1\n")));
  DrawCounter* a = new DrawCounter(&cp.pool);
  DrawCounter* b = new DrawCounter(&cp.pool);
  DrawCounter* c = new DrawCounter(&cp.pool);
  // AddChild returns 1 for a new child, then 0 for a repeat of a and 0 for the switch itself.
  EXPECT_EQ(s->AddChild(a), 1);
  EXPECT_EQ(s->AddChild(a), 0);
  EXPECT_EQ(s->AddChild(s), 0);
  EXPECT_EQ(s->AddChild(b), 1);
  EXPECT_EQ(s->AddChild(c), 1);
  EXPECT_EQ(a->GetParent(), s);
  // The last child takes the place of the one removed.
  EXPECT_EQ(s->RemoveChild(a), 1);
  // Removing a child twice gives 0 the second time, and the removed child loses its parent.
  EXPECT_EQ(s->RemoveChild(a), 0);
  EXPECT_EQ(a->GetParent(), nullptr);
  ASSERT_EQ(s->GetChildCount(), 2);
  // With a, b, c added and a removed, c moves from the last slot into slot 0, so the order is c,
  // b.
  EXPECT_EQ(s->GetChild(0), c);
  EXPECT_EQ(s->GetChild(1), b);
  // a goes back at the end (c, b, a) so the later steps cover all three children; the return value
  // is not checked.
  s->AddChild(a);

  // Children flagged 0x10 are left alone.
  c->SetFlags(c->GetFlags() | ACTOR_SWITCH_SKIP);
  // IsIdle reads only the child's own flag: a has no skip flag, c has ACTOR_SWITCH_SKIP.
  EXPECT_TRUE(Switch::IsIdle(a));
  EXPECT_FALSE(Switch::IsIdle(c));
  // Activation passes over c because of its skip flag.
  s->ActivateChildren();
  EXPECT_TRUE(a->IsActive() && b->IsActive());
  EXPECT_FALSE(c->IsActive());
  // Activating c by hand makes the skip visible on the way down too: DeactivateChildren leaves it
  // active.
  c->Activate();
  s->DeactivateChildren();
  EXPECT_FALSE(a->IsActive() || b->IsActive());
  EXPECT_TRUE(c->IsActive());

  // The switch draws its inactive children; the active one draws itself.
  s->Draw();
  // After deactivation a and b are inactive and drawn once each; c is active and gets no draw from
  // the switch.
  EXPECT_EQ(a->draws, 1);
  EXPECT_EQ(b->draws, 1);
  EXPECT_EQ(c->draws, 0);

  // Deleting the switch clears the parent of each child, the skipped one included.
  cp.pool.Delete(s);
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(c->GetParent(), nullptr);
}

// A pool freeing all its actors may free a child before its switch: the
// switch must not reach the freed child (the sanitizer build shows it).
TEST(SwitchActor, APoolFreesChildrenBeforeTheirSwitch) {
  // The pool is owned here so Clear can be called directly; the child is made before the switch so
  // the pool's list holds it first.
  auto pool = std::make_unique<NodePool>();
  DrawCounter* child = new DrawCounter(pool.get());  // first in the pool's list
  Switch* s = static_cast<Switch*>(pool->CreateActor(ReadTemplate<NodeSwitch>(CLASS_SWITCH, "")));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->AddChild(child), 1);
  // Clear frees both actors; the test passes when no freed child is touched on the way and the
  // pool ends empty.
  pool->Clear();
  EXPECT_EQ(pool->GetActorCount(), 0);
}

TEST(SwitchActor, WithoutDrawChildDrawsNothingAndALevelParentMakesAChild) {
  scenetest::CurrentPool cp;
  RDb store;
  // The level has one switch (id 1) and two generics: id 2 names the switch as superID, id 3 names
  // generic 2.
  ASSERT_TRUE(scenetest::LoadStore(store,
                                   "[LEVEL]\nint N_Switch = 1\nint N_Generic = 2\n"
                                   "[Switch_0]\nid _id = 1\nname bhv = SWITCH_ON\n"
                                   "[Generic_0]\nid _id = 2\nid superID = 1\n"
                                   "[Generic_1]\nid _id = 3\nid superID = 2\n"));
  // Loading the level links each actor to its superID's actor, which is what the parent checks
  // below rely on.
  ASSERT_TRUE(cp.pool.Load(store, "level"));
  Switch* s = static_cast<Switch*>(cp.pool.FindById(1));
  Actor* child = cp.pool.FindById(2);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->GetChildCount(), 1);
  EXPECT_EQ(s->GetChild(0), child);
  EXPECT_EQ(child->GetParent(), s);
  EXPECT_EQ(cp.pool.FindById(3)->GetParent(), child);  // a parent that is no switch
  // This switch's section sets no DrawChild, so even a new child added after loading gets no draw
  // from it.
  DrawCounter* d = new DrawCounter(&cp.pool);
  s->AddChild(d);
  s->Draw();
  EXPECT_EQ(d->draws, 0);
}

// ---------------------------------------------------------------------------
// Generic

TEST(GenericActor, ParametersFollowTheBehaviourName) {
  struct Case {
    const char* bhv;
    f32 f[3];
    s32 i;
    const char* background;
  };
  // Each key has its own value, so every expected number shows which key a behaviour copied into
  // which slot.
  const char* keys =
      "float Bind = 1\nfloat Force = 2\nfloat Torque = 3\ns32 Identifier = 44\nfloat Wind = 5\n"
      "float ShakeIntensity = 9\nfloat ShakeRay = 7\nfloat ShakeTime = 8\nfloat \"Friction (%)\" = 10\n"
      "float Gravity = 11\nname Background = sky\n";
  // GENERIC_SHAKE takes ShakeRay, ShakeTime, ShakeIntensity into f[0..2] as 7, 8, 9; DUMMYOBJ puts
  // Identifier 44 into i; both background behaviours take Background; RESPAWN and OTHER take
  // nothing.
  const Case cases[] = {
      {"GENERIC_BIND", {1, 0, 0}, 0, ""},         {"GENERIC_FORCE", {2, 0, 0}, 0, ""},
      {"GENERIC_TORQUE", {3, 0, 0}, 0, ""},       {"GENERIC_DUMMYOBJ", {0, 0, 0}, 44, ""},
      {"GENERIC_RESPAWN", {0, 0, 0}, 0, ""},      {"GENERIC_WIND", {5, 0, 0}, 0, ""},
      {"GENERIC_SHAKE", {7, 8, 9}, 0, ""},        {"GENERIC_FRICTION", {10, 0, 0}, 0, ""},
      {"GENERIC_GRAVITY", {11, 0, 0}, 0, ""},     {"GENERIC_CHANGEBG", {0, 0, 0}, 0, "sky"},
      {"GENERIC_CHANGEBGLANG", {0, 0, 0}, 0, "sky"}, {"GENERIC_OTHER", {0, 0, 0}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bhv);
    scenetest::CurrentPool cp;
    NodeGeneric* t = ReadTemplate<NodeGeneric>(CLASS_GENERIC, std::string(keys) + "name bhv = " + c.bhv + "\n");
    Generic* g = static_cast<Generic*>(cp.pool.CreateActor(t));
    const GenericParam& p = g->GetParam();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.f[k], c.f[k]) << k;
    EXPECT_EQ(p.i, c.i);
    EXPECT_EQ(p.background, Hash(c.background));
    // Every behaviour here sets ACTOR_FLAG_8 and leaves userTime at 0.
    EXPECT_TRUE(g->GetFlags() & ACTOR_FLAG_8);
    EXPECT_EQ(g->userTime, 0.0f);
  }
  // A node built without reading any keys has GENERIC_FORCE as its behaviour.
  NodeGeneric fresh;
  EXPECT_EQ(fresh.bhv, Hash("GENERIC_FORCE"));
}

// ---------------------------------------------------------------------------
// Light

TEST(LightActor, ReadsColoursOfEitherCode) {
  struct Case {
    const char* keys;
    s32 revision;
    u32 ambient, diffuse, specular;
  };
  // Revision 11 reads colours from int keys and revision 12 from color keys, giving the same
  // values; revision 12 with no keys gives an opaque black ambient and white diffuse and specular.
  const Case cases[] = {
      {"", 12, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"int Ambient = 0x11223344\nint Diffuse = 0x7F00FF00\nint Specular = 5\n", 11, 0x11223344u, 0x7F00FF00u, 5u},
      {"color Ambient = 0x11223344\ncolor Diffuse = 0x7F00FF00\ncolor Specular = 5\n", 12, 0x11223344u, 0x7F00FF00u,
       5u},
  };
  for (const Case& c : cases) {
    NodeLight* t = ReadTemplate<NodeLight>(CLASS_LIGHT, c.keys, c.revision);
    EXPECT_EQ(t->GetAmbient(), c.ambient) << c.keys;
    EXPECT_EQ(t->GetDiffuse(), c.diffuse) << c.keys;
    EXPECT_EQ(t->GetSpecular(), c.specular) << c.keys;
    EXPECT_EQ(t->light.attenuation[0], 1.0f);
    delete t;
  }
  // The spot keys land one by one in the light record: type, shadow flag, linear and quadratic
  // attenuation, cone angle and exponent.
  NodeLight* t = ReadTemplate<NodeLight>(CLASS_LIGHT,
                                         "bool Shadow = 1\nu8 Type = 2\nfloat AttConstant = 0.5\nfloat AttLinear = 0.25\n"
                                         "float AttQuadratic = 0.125\nfloat SpotCone = 30\nfloat SpotExp = 4\n");
  EXPECT_EQ(t->light.shadowLight, 1);
  EXPECT_EQ(t->light.type, 2);
  EXPECT_EQ(t->light.attenuation[1], 0.25f);
  EXPECT_EQ(t->light.attenuation[2], 0.125f);
  EXPECT_EQ(t->light.coneAngle, 30.0f);
  EXPECT_EQ(t->light.spotExponent, 4.0f);
  delete t;
}

// Both actors write into the one LightData inside their template, so each Update overwrites the
// last one's position and direction, and the frame list gets one entry for the template.
TEST(LightActor, ActorsOfOneTemplateShareOneRecord) {
  Array<LightData*>& list = BlueRoses::GetLightList();
  const s32 before = list.Count();
  {
    scenetest::CurrentPool cp;
    NodeLight* t = ReadTemplate<NodeLight>(CLASS_LIGHT, "color Diffuse = 0xFF0000FF\n");
    // Two actors will hold this template, so its count is set to two.
    t->refCount = 2;
    Light* a = static_cast<Light*>(cp.pool.CreateActor(t));
    Light* b = static_cast<Light*>(cp.pool.CreateActor(t));
    a->GetTransform().transform.position.Set(10, 20, 30);
    b->GetTransform().transform.position.Set(-5, 0, 0);
    // b turns a quarter turn (π/2) about y.
    b->GetTransform().transform.rotation.SetAxisAngle(3.14159265f / 2, RVector{0, 1, 0});
    a->Update();
    b->Update();
    EXPECT_EQ(t->light.position[0], -5.0f);  // the last one updated
    // b looks along its negative z, turned a quarter about y: along x.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t->light.direction[i], -b->GetTransform().world.m[6 + i]) << i;
    // The direction is the negative of the third row of b's world matrix (m[6..8]); after the
    // quarter turn its x part has size 1 and its z part 0, with the sign left unchecked.
    EXPECT_NEAR(std::fabs(t->light.direction[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(t->light.direction[2], 0.0f, 1e-5f);
    // Updating a again puts its position (x = 10) back into the shared record.
    a->Update();
    EXPECT_EQ(t->light.position[0], 10.0f);
    // Three updates of two actors still leave a single new entry, and it points at the template's
    // own record.
    ASSERT_EQ(list.Count(), before + 1);  // one record for the frame
    EXPECT_EQ(list[before], &t->light);
  }
  // The template went with its actors and took its record out of the list.
  EXPECT_EQ(list.Count(), before);

  scenetest::CurrentPool cp;
  // A light whose flag0 is 0 adds no entry to the list when updated.
  Light* off = static_cast<Light*>(cp.pool.CreateActor(ReadTemplate<NodeLight>(CLASS_LIGHT, "u16 flag0 = 0\n")));
  off->Update();
  EXPECT_EQ(list.Count(), before);
}

// ---------------------------------------------------------------------------
// Layer

TEST(LayerActor, ReadsItsKeys) {
  NodeLayer* t = ReadTemplate<NodeLayer>(CLASS_LAYER,
                                         "name MapName = b_layer\nname TilesetName = tiles\nu8 BG = 2\nu8 BGPriority = 3\n"
                                         "u8 BGType = 1\nfloat Parallax = 0.5\nbool BGWrapH = 1\nbool BGWrapV = 1\n");
  // MapName is kept as the hash of the name in id.
  EXPECT_EQ(t->id, Hash("b_layer"));
  EXPECT_EQ(t->TilesetName, Hash("tiles"));
  EXPECT_EQ(t->BG, 2);
  EXPECT_EQ(t->BGPriority, 3);
  EXPECT_EQ(t->BGType, 1);
  EXPECT_EQ(t->Parallax, 0.5f);
  // Both wrap flags read as 1, so their sum is 2.
  EXPECT_EQ(t->BGWrapH + t->BGWrapV, 2);
  delete t;
  // A node built without keys has a parallax of 1 and priority 0.
  NodeLayer fresh;
  EXPECT_EQ(fresh.Parallax, 1.0f);
  EXPECT_EQ(fresh.BGPriority, 0);
}

TEST(LayerActor, SpriteOffsetsAreComputedWideAndHeld) {
  struct Case {
    s32 w, h;
    bool screen;
    f32 sx, sy;
    s16 x, y;
    bool warned;
  };
  // Screen layers give minus half the width and plus half the height, times the scales: 64 x 32 at
  // 2, 1.5 gives -64, 24. World layers multiply by 256 (-32 x 256 = -8192); a height of 255 halves
  // to 127, giving 32512; past the s16 range the value is held at -32768 or 32767 and a warning is
  // logged.
  const Case cases[] = {
      {64, 32, true, 1.0f, 1.0f, -32, 16, false},     {64, 32, true, 2.0f, 1.5f, -64, 24, false},
      {64, 32, false, 1.0f, 1.0f, -8192, 4096, false}, {64, 255, false, 1.0f, 1.0f, -8192, 32512, false},
      // A world layer 256 pixels high reaches 32768: held, not wrapped.
      {64, 256, false, 1.0f, 1.0f, -8192, 32767, true}, {512, 512, false, 2.0f, 2.0f, -32768, 32767, true},
  };
  for (const Case& c : cases) {
    LogRecorder log;
    const u32 offset = Layer::SpriteOffset(c.w, c.h, c.screen, c.sx, c.sy, "pic");
    // The offset packs x into the low 16 bits and y into the high 16, each read back as s16.
    EXPECT_EQ(static_cast<s16>(offset & 0xFFFF), c.x) << c.w << "x" << c.h;
    EXPECT_EQ(static_cast<s16>(offset >> 16), c.y) << c.w << "x" << c.h;
    EXPECT_EQ(log.Contains("pic: layer offset", 'W'), c.warned) << c.w << "x" << c.h;
  }
  // Priority 0 maps to 8 and priority 3 to 32.
  EXPECT_EQ(Layer::SpritePriority(0), 8);
  EXPECT_EQ(Layer::SpritePriority(3), 32);
}

TEST(LayerActor, LoadsItsImageAndKeepsTheCurrentFolder) {
  DataRootScope root(DataRootScope::Fixture("actors"));
  // Starting in /objects and then moving to /menu checks that the layer returns to the folder
  // current at its creation, and not to one fixed folder.
  RFile::ChangeDir("/objects", false);
  scenetest::CurrentPool cp;
  struct Case {
    const char* name;
    bool loaded;
  };
  for (const Case& c : {Case{"b_layer", true}, Case{"missing_bg", false}}) {
    SCOPED_TRACE(c.name);
    LogRecorder log;
    RFile::ChangeDir("/menu", false);
    const std::string before = RFile::GetCurrentDir();
    NodeLayer* t = ReadTemplate<NodeLayer>(CLASS_LAYER, std::string("name MapName = ") + c.name + "\n");
    // The constructor loads the picture from /levels_data, marks the transform PIVOT_SCREEN and
    // sets 0x200 in the template's flag0, found or not.
    Layer* layer = new Layer(&cp.pool, t);
    EXPECT_EQ(std::string(RFile::GetCurrentDir()), before);
    EXPECT_EQ(layer->GetImage() != nullptr, c.loaded);
    EXPECT_EQ(layer->GetTransform().flags, PIVOT_SCREEN);
    EXPECT_TRUE(t->flag0 & 0x200);
    if (c.loaded) {
      // A loaded picture becomes the scroll's texture, and the scroll takes its 64 x 32 size.
      EXPECT_EQ(layer->GetScroll().GetTexture(), layer->GetImage());
      EXPECT_EQ(layer->GetScroll().GetImageWidth(), 64);
      EXPECT_EQ(layer->GetScroll().GetImageHeight(), 32);
    } else {
      EXPECT_TRUE(log.Contains("missing_bg: Layer not found in folder: /levels_data", 'E'));
    }
    // Loading nothing frees the picture.
    EXPECT_FALSE(layer->Load(""));
    EXPECT_EQ(layer->GetImage(), nullptr);
    cp.pool.Delete(layer);
  }
}

// ---------------------------------------------------------------------------
// The template sources of tests/data/actors (the fuzz target's seeds),
// compiled by rdbc and read by every class reader from the section "T".

TEST(ActorTemplateSources, CompileAndReadAsWritten) {
  TempDir dir;
  // A failed ASSERT inside this lambda ends only the lambda, so the test goes on with the store as
  // it stands.
  auto load = [&](const char* name, s32 revision, RDb& store) {
    const std::string out = dir.path + "/" + name + ".bin";
    const ToolRun r =
        RunTool("rdbc --rev " + std::to_string(revision) + " -o " + out + " " + DVK_TEST_DATA_DIR + "/actors/" + name + ".txt");
    ASSERT_EQ(r.code, 0) << r.out;
    std::ifstream in(out, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(store.LoadFromMemory(bytes.data(), static_cast<u32>(bytes.size()), name)) << out;
  };
  // Nodes read here get no reference count and never reach a pool; the test deletes each one
  // itself.
  auto read = [](RDb& store, u32 classId) {
    NodeEvent* t = NodeEvent::Create(classId);
    NodeEvent::Read(t, store, "T", classId, "source");
    return t;
  };
  {
    RDb store;
    load("sound", 16, store);
    NodeSound* t = static_cast<NodeSound*>(read(store, CLASS_SOUND));
    EXPECT_EQ(t->GetSfxCount(), 2);
    EXPECT_EQ(t->sfx[1].param, 3u);
    EXPECT_EQ(t->pitchAdjust, 100);
    EXPECT_EQ(t->sndStatus, 8);  // bit 0x1 is not kept
    EXPECT_EQ(t->rayMax, 6000.0f);
    delete t;
  }
  {
    RDb store;
    // The revision 15 sound source is read through the older layout, whose volume and pitch come
    // out converted.
    load("sound_old", 15, store);
    NodeSound* t = static_cast<NodeSound*>(read(store, CLASS_SOUND));
    EXPECT_NEAR(t->vol, -6.0548f, 1e-3f);
    EXPECT_EQ(t->pitchAdjust, 701);  // 1200 x log2(1.5), truncated
    delete t;
  }
  {
    RDb store;
    load("effect", 16, store);
    NodeEffect* t = static_cast<NodeEffect*>(read(store, CLASS_EFFECT));
    EXPECT_EQ(t->Mode, 2);
    ASSERT_EQ(t->GetSystemCount(), 2);
    EXPECT_EQ(t->GetSystemData(0)->NumAtom, 4u);
    delete t;
  }
  {
    RDb store;
    // One source holds keys for four classes in section T, and each class reader takes its own
    // keys from it.
    load("switch_generic", 16, store);
    NodeSwitch* sw = static_cast<NodeSwitch*>(read(store, CLASS_SWITCH));
    EXPECT_EQ(sw->nChilds, 4);
    EXPECT_EQ(sw->Param, 2.5f);
    NodeGeneric* g = static_cast<NodeGeneric*>(read(store, CLASS_GENERIC));
    EXPECT_EQ(g->param.f[0], 700.0f);
    EXPECT_EQ(g->param.f[2], 30.0f);
    NodeLight* l = static_cast<NodeLight*>(read(store, CLASS_LIGHT));
    EXPECT_EQ(l->GetDiffuse(), 0xFF0000FFu);
    NodeCamera* c = static_cast<NodeCamera*>(read(store, CLASS_CAMERA));
    EXPECT_EQ(c->Far, 90000.0f);
    EXPECT_EQ(c->pidQuat[0], 0.2f);
    EXPECT_EQ(c->pidDolly[0], 0.0f);
    delete sw;
    delete g;
    delete l;
    delete c;
  }
  {
    RDb store;
    load("layer", 16, store);
    NodeLayer* t = static_cast<NodeLayer*>(read(store, CLASS_LAYER));
    EXPECT_EQ(t->id, Hash("b_layer"));
    EXPECT_EQ(t->BGPriority, 3);
    // The priority read from the source maps to the same sprite priority as in the offset test.
    EXPECT_EQ(Layer::SpritePriority(t->BGPriority), 32);
    delete t;
  }
}

}  // namespace
