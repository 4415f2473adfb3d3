// Particle system data and emitters: colours, the pool's block size, the
// particle lists, loading a system's records (defaults of missing keys,
// colours, types, emitter shapes, texture and mesh loading) and the emitters'
// point generators.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/ParticlesSystemData.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "tests/render/MeshBuilder.h"
#include "tests/render/ParticleTestUtil.h"
#include "tests/render/TextureFiles.h"
#include "tests/support/Recorders.h"
#include "tests/support/DataRootScope.h"

using particletest::LoadStore;
using particletest::PoolTest;

namespace {

// Channels come from the word's bytes and go back to it: the byte at bits 0-7 is red, bits 8-15
// green, bits 16-23 blue and bits 24-31 alpha, so FromU32 followed by ToU32 gives back the same
// word.
TEST(ParticleColor, WordsFloatsAndClamping) {
  ParticleColor c;
  // Byte 2 = 255 and byte 3 = 128: blue 255, alpha 128.
  c.FromU32(0x80FF0000u);
  EXPECT_EQ(c.r, 0.0f);
  EXPECT_EQ(c.g, 0.0f);
  EXPECT_EQ(c.b, 255.0f);
  EXPECT_EQ(c.a, 128.0f);
  EXPECT_EQ(c.ToU32(), 0x80FF0000u);

  // Clamp bounds each channel to 0..255 and ToU32 truncates. Red 12.9 becomes 0x0C in the low
  // byte, green 300 clamps to 0xFF, blue -5 clamps to 0x00 and alpha 255 stays 0xFF, giving
  // 0xFF00FF0C.
  c.Set(12.9f, 300.0f, -5.0f, 255.0f);
  c.Clamp(0.0f, 255.0f);
  EXPECT_EQ(c.ToU32(), 0xFF00FF0Cu);  // truncated, clamped

  ParticleColor a, b, out;
  a.Set(0, 100, 200, 255);
  b.Set(100, 100, 0, 55);
  // Lerp gives a + (b - a) * t per channel. At t = 0.25, red is 0 + 100 * 0.25 = 25, blue is 200 -
  // 200 * 0.25 = 150 and alpha is 255 - 200 * 0.25 = 205.
  ParticleColor::Lerp(out, a, b, 0.25f);
  EXPECT_EQ(out.r, 25.0f);
  EXPECT_EQ(out.b, 150.0f);
  EXPECT_EQ(out.a, 205.0f);
  // ScaledDelta gives (first - second) * scale and leaves the result unclamped. Red is (100 - 0) *
  // 0.5 = 50, and blue is (0 - 200) * 0.5 = -100, a negative channel.
  ParticleColor::ScaledDelta(out, b, a, 0.5f);
  EXPECT_EQ(out.r, 50.0f);
  EXPECT_EQ(out.b, -100.0f);

  // Out-of-range floats never make more than a byte each.
  c.Set(1e9f, -1e9f, std::nanf(""), 256.0f);
  // ToU32 saturates even without Clamp: red at 1e9 stops at 255 and green at -1e9 stops at 0.
  const u32 w = c.ToU32();
  EXPECT_EQ(w & 0xFF, 255u);
  EXPECT_EQ((w >> 8) & 0xFF, 0u);
}

// The PoolTest fixture holds the pool for the whole test and seeds the generator, so this test can
// drain every block.
TEST_F(PoolTest, EveryBlockHoldsAWholeParticle) {
  MemBlockResource& pool = GetParticlePool();
  ASSERT_TRUE(pool.IsCreated());
  EXPECT_EQ(pool.Count(), PARTICLE_POOL_BLOCKS);
  // The element must be big enough for a whole Particle plus the link word. This keeps the link
  // outside the bytes a particle can write.
  EXPECT_GE(pool.GetElementSize(), sizeof(Particle) + MemBlockResource::LINK_SIZE);

  // Fill every particle of the pool to its last byte: no write may reach
  // the next block's link word, so every block comes back.
  std::vector<Particle*> taken;
  // AllocParticle returns null once the pool has no block left, which ends the loop. The 0xA5 fill
  // would overwrite any link word that overlapped the particle and break the free chain.
  while (Particle* p = AllocParticle()) {
    std::memset(p, 0xA5, sizeof(Particle));
    taken.push_back(p);
  }
  EXPECT_EQ(taken.size(), static_cast<size_t>(PARTICLE_POOL_BLOCKS));
  // Blocks go straight back to the pool, with no list in between. A full CountFree then proves
  // that no link word was damaged.
  for (Particle* p : taken) pool.Free(p);
  EXPECT_EQ(pool.CountFree(), PARTICLE_POOL_BLOCKS);
}

// This is a plain TEST with no PoolTest, so the pool starts with no holder. It is
// reference-counted: the first acquire creates it and only the last release destroys it.
TEST(ParticlePool, MadeByTheFirstHolderFreedByTheLast) {
  ASSERT_EQ(GetParticlePoolHolders(), 0);
  EXPECT_FALSE(GetParticlePool().IsCreated());
  ASSERT_TRUE(ParticlePoolAcquire());
  ASSERT_TRUE(ParticlePoolAcquire());
  ParticlePoolRelease();
  EXPECT_TRUE(GetParticlePool().IsCreated());
  ParticlePoolRelease();
  EXPECT_FALSE(GetParticlePool().IsCreated());
  EXPECT_EQ(AllocParticle(), nullptr);

  // An extra release with no holders raises exactly one assert, and the holder count stays at zero
  // rather than going below it.
  AssertRecorder asserts;
  ParticlePoolRelease();
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_EQ(GetParticlePoolHolders(), 0);
}

// Add takes each particle from the pool and appends it. The four Adds therefore use four blocks,
// and first/last/count follow the links.
TEST_F(PoolTest, ListsLinkUnlinkAndReturnTheirBlocks) {
  ParticleList list;
  Particle* p[4];
  for (Particle*& q : p) q = list.Add();
  ASSERT_EQ(list.count, 4);
  EXPECT_EQ(GetParticlePool().CountFree(), PARTICLE_POOL_BLOCKS - 4);

  // Middle, first and last: the following particle comes back each time.
  EXPECT_EQ(list.Remove(p[1]), p[2]);
  // Once p[1] is gone, p[0] is followed by p[2], so removing the head also returns p[2]. Removing
  // the tail p[3] returns null, which leaves p[2] as both ends with cleared links.
  EXPECT_EQ(list.Remove(p[0]), p[2]);
  EXPECT_EQ(list.Remove(p[3]), nullptr);
  EXPECT_EQ(list.Remove(nullptr), nullptr);
  EXPECT_EQ(list.first, p[2]);
  EXPECT_EQ(list.last, p[2]);
  EXPECT_EQ(p[2]->prev, nullptr);
  EXPECT_EQ(p[2]->GetNext(), nullptr);
  EXPECT_EQ(list.count, 1);

  // Append links a block that came from outside Add. Clear still returns it to the pool together
  // with the rest, which brings the free count back to full.
  list.Append(AllocParticle());
  list.Clear();
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(GetParticlePool().CountFree(), PARTICLE_POOL_BLOCKS);

  // The first value goes in the low half and the second in the high half: 0x1234 and 0xABCD give
  // 0xABCD1234.
  u32 packed = 0;
  PackU16Pair(&packed, 0x1234, 0xABCD);
  EXPECT_EQ(packed, 0xABCD1234u);
}

// ---------------------------------------------------------------------------
// Loading.

const char* const kFullSystem = R"(
[Fire_Emitter_0]
u8 TypeID = 1
bool Surface = 1
vec3 Position = 1, 2, 3
angle Yaw = 0.5
angle Pitch = 0.25
distance Ray = 40
[Fire_System_0]
name Name = Flames
int NumAtom = 30
float Birthrate = 2.5
distance Size = 10
distance SizeVar = 1
distance EndSize = 20
distance EndSizeVar = 2
1 GrowFor = 0.5
1 FadeFor = 0.25
int StartColor = 0x80FF0000
int EndColor = 0x01020304
int Blending = 0x90
float LifeTime = 3
float LifeTimeVar = 0.5
speed Speed = 100
speed SpeedVar = 10
angle IniRot2D = 0.1
angle IniRot2DVar = 0.2
angle Spin = 0.3
angle SpinVar = 0.4
angle Yaw = 0.5
angle YawVar = 0.6
angle Pitch = 0.7
angle PitchVar = 0.8
speed Gravity = -9.5
bool bCyclic = 1
bool bCollision = 1
u8 PSType = 1
)";

// These are the constructor's values, before any Load. There are three colours: white, opaque
// black and an all-zero word, and no emitter or special data is attached.
TEST(ParticlesSystemData, DefaultsOfAFreshBlock) {
  ParticlesSystemData d;
  EXPECT_EQ(d.PSType, PS_FLAT);
  EXPECT_EQ(d.NumAtom, 10u);
  EXPECT_EQ(d.Birthrate, 1.0f);
  EXPECT_EQ(d.Size, 256.0f);
  EXPECT_EQ(d.EndSize, 256.0f);
  EXPECT_EQ(d.LifeTime, 1.0f);
  EXPECT_EQ(d.Blending, 164u);
  EXPECT_EQ(d.bCyclic, 1);
  EXPECT_EQ(d.colors[0].ToU32(), 0xFFFFFFFFu);
  EXPECT_EQ(d.colors[1].ToU32(), 0xFF000000u);
  EXPECT_EQ(d.colors[2].ToU32(), 0u);
  EXPECT_EQ(d.emitter, nullptr);
  EXPECT_EQ(d.specialData, nullptr);
}

// Load reads the records "<name>_System_<index>" and "<name>_Emitter_<index>", here Fire_System_0
// and Fire_Emitter_0. With -1 as the last argument, PSType comes from the record, so the stored 1
// is read as PS_TRAIL.
TEST(ParticlesSystemData, ReadsEveryKeyOfItsRecords) {
  RDb db;
  ASSERT_TRUE(LoadStore(db, kFullSystem));
  ParticlesSystemData d;
  d.Load(&db, "Fire", 0, -1);
  EXPECT_STREQ(d.Name.GetName(), "Flames");
  EXPECT_EQ(d.NumAtom, 30u);
  EXPECT_EQ(d.Birthrate, 2.5f);
  EXPECT_EQ(d.Size, 10.0f);
  EXPECT_EQ(d.SizeVar, 1.0f);
  EXPECT_EQ(d.EndSize, 20.0f);
  EXPECT_EQ(d.EndSizeVar, 2.0f);
  EXPECT_EQ(d.GrowFor, 0.5f);
  EXPECT_EQ(d.FadeFor, 0.25f);
  // When StartColor is present, StartColor and EndColor fill the first two colours and the third
  // keeps its constructor value.
  EXPECT_EQ(d.colors[0].ToU32(), 0x80FF0000u);
  EXPECT_EQ(d.colors[1].ToU32(), 0x01020304u);
  EXPECT_EQ(d.colors[2].ToU32(), 0u);  // left as the defaults made it
  EXPECT_EQ(d.Blending, 0x90u);
  EXPECT_EQ(d.LifeTime, 3.0f);
  EXPECT_EQ(d.LifeTimeVar, 0.5f);
  EXPECT_EQ(d.Speed, 100.0f);
  EXPECT_EQ(d.SpeedVar, 10.0f);
  EXPECT_EQ(d.IniRot2D, 0.1f);
  EXPECT_EQ(d.IniRot2DVar, 0.2f);
  EXPECT_EQ(d.Spin, 0.3f);
  EXPECT_EQ(d.SpinVar, 0.4f);
  EXPECT_EQ(d.Yaw, 0.5f);
  EXPECT_EQ(d.YawVar, 0.6f);
  EXPECT_EQ(d.Pitch, 0.7f);
  EXPECT_EQ(d.PitchVar, 0.8f);
  EXPECT_EQ(d.Gravity, -9.5f);
  EXPECT_EQ(d.bCyclic, 1);
  EXPECT_EQ(d.bCollision, 1);
  EXPECT_EQ(d.PSType, PS_TRAIL);
  EXPECT_EQ(d.specialData, nullptr);  // trails load nothing

  // TypeID 1 in the emitter record produces a SphereEmitter, and its shape and common fields come
  // from that same record.
  ASSERT_NE(d.emitter, nullptr);
  ASSERT_EQ(d.emitter->type, EMITTER_SPHERE);
  const SphereEmitter* e = static_cast<const SphereEmitter*>(d.emitter);
  EXPECT_EQ(e->Surface, 1);
  EXPECT_EQ(e->Position.x, 1.0f);
  EXPECT_EQ(e->Position.y, 2.0f);
  EXPECT_EQ(e->Position.z, 3.0f);
  EXPECT_EQ(e->Yaw, 0.5f);
  EXPECT_EQ(e->Pitch, 0.25f);
  EXPECT_EQ(e->Ray, 40.0f);
}

// Index 2 selects Smoke_System_2. The last argument 4 ends up as PSType even though the record has
// no PSType key.
TEST(ParticlesSystemData, MissingKeysGiveZeroButCountAndLifeKeepTheirDefaults) {
  RDb db;
  ASSERT_TRUE(LoadStore(db, "[Smoke_System_2]\nint Blending = 0x10\n"));
  // The recorder captures the warnings that Load logs for keys it cannot do without.
  LogRecorder log;
  ParticlesSystemData d;
  d.Load(&db, "Smoke", 2, 4);
  // No division by a zero life or count: the defaults stand, with a warning.
  EXPECT_EQ(d.NumAtom, 10u);
  EXPECT_EQ(d.LifeTime, 1.0f);
  EXPECT_TRUE(log.Contains("Smoke_System_2: no \"NumAtom\"", 'W'));
  EXPECT_TRUE(log.Contains("Smoke_System_2: no \"LifeTime\"", 'W'));
  // Every other missing key reads 0: a burst system of zero-sized particles.
  EXPECT_EQ(d.Birthrate, 0.0f);
  EXPECT_EQ(d.Size, 0.0f);
  EXPECT_EQ(d.EndSize, 0.0f);
  EXPECT_EQ(d.bCyclic, 0);
  EXPECT_EQ(d.Blending, 0x10u);
  // Colours come from "color0".."color2", white when missing.
  for (const ParticleColor& c : d.colors) EXPECT_EQ(c.ToU32(), 0xFFFFFFFFu);
  EXPECT_EQ(d.PSType, 4);  // forced; nothing loaded
  EXPECT_EQ(d.specialData, nullptr);
  // No emitter record: a cube with zero extents.
  ASSERT_NE(d.emitter, nullptr);
  // A missing emitter record still produces an emitter. Its Surface is 0 here, while SetDefaults
  // sets it to 1 (see below).
  EXPECT_EQ(d.emitter->type, EMITTER_CUBE);
  EXPECT_EQ(d.emitter->Surface, 0);
}

TEST(ParticlesSystemData, NumberedColoursWithoutAStartColour) {
  RDb db;
  ASSERT_TRUE(LoadStore(db, R"([A_System_0]
color color0 = 1 2 3 4
color color1 = 0x80402010
color color2 = 9 9 9 9
int EndColor = 0x11111111
)"));
  ParticlesSystemData d;
  d.Load(&db, "A", 0, 0);
  // Without StartColor the numbered colour keys are used and EndColor is ignored. The four numbers
  // of color0 fill the word from the low byte up, so 1 2 3 4 becomes 0x04030201.
  EXPECT_EQ(d.colors[0].ToU32(), 0x04030201u);
  EXPECT_EQ(d.colors[1].ToU32(), 0x80402010u);
  EXPECT_EQ(d.colors[2].ToU32(), 0x09090909u);
}

// An explicit TypeID wins over the name unless it is 255, which defers to the name. Names are
// matched regardless of case, and an unknown name such as TORUS falls back to a cube.
TEST(ParticleEmitter, TypeFromIdOrName) {
  struct Case {
    const char* keys;
    u8 type;
  };
  const Case cases[] = {
      {"", EMITTER_CUBE},
      {"u8 TypeID = 2", EMITTER_CYLINDER},
      {"u8 TypeID = 9", 9},  // a plain pointer emitter is made for it
      {"name Type = SPHERE", EMITTER_SPHERE},
      {"name Type = cylinder", EMITTER_CYLINDER},  // compared by hash
      {"name Type = Mesh", EMITTER_MESH},
      {"name Type = POINTER", EMITTER_POINTER},
      {"name Type = CUBE", EMITTER_CUBE},
      {"name Type = TORUS", EMITTER_CUBE},
      {"u8 TypeID = 255\nname Type = SPHERE", EMITTER_SPHERE},
      {"u8 TypeID = 3\nname Type = SPHERE", EMITTER_MESH},
      // A value too short for a name image counts as no name.
      {"raw:19 Type = 53 50 48 45 52 45 00", EMITTER_CUBE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    RDb db;
    // Every record also gets "int x = 0", so the case with no keys still has a record holding one
    // key.
    ASSERT_TRUE(LoadStore(db, std::string("[E_Emitter_0]\n") + c.keys + "\nint x = 0\n"));
    EXPECT_EQ(GetEmitterType(&db, "E_Emitter_0"), c.type);
    ParticlesSystemData d;
    d.Load(&db, "E", 0, 1);
    ASSERT_NE(d.emitter, nullptr);
    // GetEmitterType returns the raw id, 9 included. Load, however, turns any id above
    // EMITTER_POINTER into a plain pointer emitter.
    EXPECT_EQ(d.emitter->type, c.type <= EMITTER_POINTER ? c.type : static_cast<u8>(EMITTER_POINTER));
  }
}

TEST(ParticleEmitter, ShapesReadTheirExtents) {
  RDb db;
  ASSERT_TRUE(LoadStore(db, R"([C_Emitter_0]
name Type = CUBE
distance Width = 1
distance Height = 2
distance Depth = 3
[C_Emitter_1]
name Type = CYLINDER
distance Ray = 4
distance Height = 5
[C_Emitter_2]
name Type = MESH
bool Surface = 0
)"));
  // Only emitter records exist for C, so each Load builds the emitter named by its index from
  // C_Emitter_0, 1 or 2.
  ParticlesSystemData cube, cylinder, mesh;
  cube.Load(&db, "C", 0, 0);
  cylinder.Load(&db, "C", 1, 0);
  mesh.Load(&db, "C", 2, 0);
  const CubeEmitter* c = static_cast<const CubeEmitter*>(cube.emitter);
  EXPECT_EQ(c->Width, 1.0f);
  EXPECT_EQ(c->Height, 2.0f);
  EXPECT_EQ(c->Depth, 3.0f);
  const CylinderEmitter* y = static_cast<const CylinderEmitter*>(cylinder.emitter);
  EXPECT_EQ(y->Ray, 4.0f);
  EXPECT_EQ(y->Height, 5.0f);
  const MeshEmitter* m = static_cast<const MeshEmitter*>(mesh.emitter);
  EXPECT_EQ(m->mesh, nullptr);
  EXPECT_EQ(m->Surface, 0);

  // SetDefaults resets the emitter's common fields.
  cube.emitter->Position.x = 7.0f;
  // SetDefaults(2) clears Position, turns Surface on and uses its argument as PSType.
  cube.SetDefaults(2);
  EXPECT_EQ(cube.emitter->Position.x, 0.0f);
  EXPECT_EQ(cube.emitter->Surface, 1);
  EXPECT_EQ(cube.PSType, 2);
}

// A data root with pictures in "/atom" and a scene in "/objects".
class ParticleFilesTest : public ::testing::Test {
 protected:
  // The test builds a temporary data root. The data root is set only after the pictures and the
  // scene file are written, and the texture size limit is saved first so that TearDown can restore
  // it.
  void SetUp() override {
    mkdir(files.Name("atom").c_str(), 0755);
    mkdir(files.Name("objects").c_str(), 0755);
    auto white = [](int, int) { return 0xFFFFFFFFu; };
    files.WriteTGA("atom/smoke", 64, 16, white);
    files.WriteTGA("atom/S_spark", 8, 4, white);  // the image list reads only "s_" as BMP
    // This is an 8x4 BMP at 8 bits with a two-entry palette whose index alternates by column.
    files.WriteBMP("atom/s_dot", 8, 4, 8, {0x0000FF, 0x00FF00}, [](int x, int) { return x & 1; });
    // The cube scene is copied from the fixture folder into "objects" so that mesh loading finds
    // it under the data root.
    std::ifstream cube(std::string(DVK_FIXTURE_DIR) + "/scenes/cube.r", std::ios::binary);
    std::ofstream copy(files.Name("objects/cube.r"), std::ios::binary);
    copy << cube.rdbuf();
    copy.close();
    dataRoot.emplace(files.Name(""));
    savedLimit = BlueRoses::GetMaxTextureSize();
    BlueRoses::SetMaxTextureSize(0);
  }
  void TearDown() override {
    BlueRoses::SetMaxTextureSize(savedLimit);
    // The data root is dropped before its files are deleted. The files are removed before rmdir,
    // because rmdir only deletes empty folders.
    dataRoot.reset();
    std::remove(files.Name("objects/cube.r").c_str());
    for (const char* f : {"atom/smoke.tga", "atom/S_spark.tga", "atom/s_dot.bmp"}) std::remove(files.Name(f).c_str());
    rmdir(files.Name("atom").c_str());
    rmdir(files.Name("objects").c_str());
  }
  TextureFiles files;
  std::optional<DataRootScope> dataRoot;
  u16 savedLimit = 0;
};

TEST_F(ParticleFilesTest, TexturesComeFromTheAtomFolder) {
  struct Case {
    const char* keys;
    bool loaded;
    bool pixelUnits;
  };
  // Textures load for PSType 0, 5, 6 and an absent PSType (read as 0), but not for 3, 4 or 7, and
  // not when the file or its name is missing. The pixel-unit flag follows the "s_" prefix in
  // either case.
  const Case cases[] = {
      {"name specialDataStr = smoke", true, false},            // no PSType: type 0
      {"u8 PSType = 6\nname specialDataStr = smoke", true, false},
      {"u8 PSType = 5\nname specialDataStr = s_dot", true, true},
      {"u8 PSType = 0\nname specialDataStr = S_spark", true, true},  // prefix in any case
      {"u8 PSType = 7\nname specialDataStr = smoke", false, false},
      {"u8 PSType = 3\nname specialDataStr = smoke", false, false},
      {"u8 PSType = 4\nname specialDataStr = missing", false, false},
      {"u8 PSType = 4", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    RDb db;
    ASSERT_TRUE(LoadStore(db, std::string("[P_System_0]\ndistance Size = 8\ndistance EndSize = 4\n") +
                                  c.keys + "\n"));
    ParticlesSystemData d;
    d.Load(&db, "P", 0, -1);
    RTexture* t = d.GetTexture();
    ASSERT_EQ(t != nullptr, c.loaded);
    // Loading enters the picture folder, and the current directory must be back to empty
    // afterwards.
    EXPECT_STREQ(RFile::GetCurrentDir(), "");  // the folder is left again
    if (!t) continue;
    EXPECT_EQ((t->GetFlags() & TEXTURE_PIXEL_UNITS) != 0, c.pixelUnits);
    if (!c.pixelUnits) {
      // For the 64x16 picture, 64 * 16 / 64 = 16, whose square root is 4, and 4 * 0.6 gives a
      // texScale of 2.4.
      EXPECT_FLOAT_EQ(d.texScale, std::sqrt(64.0f * 16.0f / 64.0f) * 0.6f);
    }
  }
}

TEST_F(ParticleFilesTest, SharedMeshScalesItsTextureSpeedOnce) {
  RDb db;
  ASSERT_TRUE(LoadStore(db, "[M_System_0]\nu8 PSType = 2\nname specialDataStr = cube\n"));
  ParticlesSystemData first;
  first.Load(&db, "M", 0, -1);
  RMesh* mesh = first.GetMesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_GT(mesh->primitiveCount, 0);
  // 100 serves as a marker value: a second scaling would change it.
  mesh->primitives[0].texSpeed = 100.0f;
  {
    // A second system sharing the scene leaves the speed as it is.
    ParticlesSystemData second;
    second.Load(&db, "M", 0, -1);
    EXPECT_EQ(second.GetMesh(), mesh);
    EXPECT_EQ(mesh->primitives[0].texSpeed, 100.0f);
  }
  RScene* scene = FindScene(Hash("cube"));
  ASSERT_NE(scene, nullptr);
  // The destructor of the second data released its share, so only the first holds the scene.
  EXPECT_EQ(scene->refCount, 1);  // the second data released its share
  first.ReleaseData();
  // Releasing the last share removes the scene from the lookup, so the next Load reads it and
  // scales it again.
  EXPECT_EQ(FindScene(Hash("cube")), nullptr);

  // A scene loaded afresh is scaled again.
  ParticlesSystemData third;
  third.Load(&db, "M", 0, -1);
  ASSERT_NE(third.GetMesh(), nullptr);
  EXPECT_NE(third.GetMesh()->primitives[0].texSpeed, 100.0f);
}

// PSType 9 matches no release path. ReleaseData only logs an error and forgets the pointer, and
// because dummy is static nothing needs to be freed.
TEST(ParticlesSystemData, ReleasingAnUnknownTypeForgetsItsData) {
  ParticlesSystemData d;
  static int dummy;
  d.specialData = &dummy;
  d.PSType = 9;
  LogRecorder log;
  d.ReleaseData();
  EXPECT_EQ(d.specialData, nullptr);
  EXPECT_TRUE(log.Contains("ParticleSystemData type unknown; can't destroy data", 'E'));
}

// ---------------------------------------------------------------------------
// Point generation.

Particle Generate(ParticleEmitter& e) {
  // Zeroing the particle makes every field that GeneratePosition leaves alone read 0.
  Particle p;
  std::memset(&p, 0, sizeof p);
  e.GeneratePosition(&p);
  return p;
}

// The fixed seed makes the counts repeatable. Width, Height and Depth act as half extents about
// Position: 1, 2 and 3 bound x, y and z.
TEST(ParticleEmitter, CubeSurfacePicksFacesAQuarterAHalfAQuarter) {
  GetRandom().Seed(777);
  CubeEmitter cube;
  cube.Width = 1.0f;
  cube.Height = 2.0f;
  cube.Depth = 3.0f;
  cube.Position.Set(10.0f, 20.0f, 30.0f);
  const int n = 40000;
  int onX = 0, onY = 0, onZ = 0;
  for (int i = 0; i < n; ++i) {
    const Particle p = Generate(cube);
    const f32 x = p.position.x - 10.0f, y = p.position.y - 20.0f, z = p.position.z - 30.0f;
    ASSERT_LE(std::fabs(x), 1.0f);
    ASSERT_LE(std::fabs(y), 2.0f);
    ASSERT_LE(std::fabs(z), 3.0f);
    // The else-if chain counts each point once, even on an edge. The counts adding up to n shows
    // that a freshly made cube puts every point on a face.
    if (std::fabs(x) == 1.0f) ++onX;
    else if (std::fabs(y) == 2.0f) ++onY;
    else if (std::fabs(z) == 3.0f) ++onZ;
  }
  EXPECT_EQ(onX + onY + onZ, n);
  // The tolerance is 0.015 of the 40000 draws, about 600 points.
  EXPECT_NEAR(onX / double(n), 0.25, 0.015);
  EXPECT_NEAR(onY / double(n), 0.50, 0.015);
  EXPECT_NEAR(onZ / double(n), 0.25, 0.015);
}

TEST(ParticleEmitter, ShapesStayInsideAndTurnWithTheirAngles) {
  GetRandom().Seed(99);
  CubeEmitter flat;  // a segment along x, turned a quarter about Y
  flat.Surface = 0;
  flat.Width = 5.0f;
  flat.Yaw = 1.5707964f;
  // The cylinder's axis runs along z through Position. Every point is at radius 3 from the axis,
  // and |z - 1| stays within half the height of 4.
  CylinderEmitter cylinder;
  cylinder.Ray = 3.0f;
  cylinder.Height = 4.0f;
  cylinder.Position.Set(1.0f, 1.0f, 1.0f);
  SphereEmitter sphere;
  // With Surface 0 the sphere fills its volume, so points may lie anywhere up to radius 2 from the
  // origin.
  sphere.Ray = 2.0f;
  sphere.Surface = 0;
  for (int i = 0; i < 500; ++i) {
    const Particle a = Generate(flat);
    EXPECT_NEAR(a.position.x, 0.0f, 1e-5f);  // x turned into -z
    EXPECT_LE(std::fabs(a.position.z), 5.0f);
    const Particle b = Generate(cylinder);
    EXPECT_NEAR(std::hypot(b.position.x - 1.0f, b.position.y - 1.0f), 3.0f, 1e-4f);  // on the mantle
    EXPECT_LE(std::fabs(b.position.z - 1.0f), 2.0f + 1e-5f);
    const Particle c = Generate(sphere);
    EXPECT_LE(std::sqrt(RVector::LengthSq(c.position)), 2.0f + 1e-5f);
  }
  // A sphere of radius 0 gives its centre without drawing the two angles.
  SphereEmitter point;
  point.Position.Set(4.0f, 5.0f, 6.0f);
  // Comparing the generator's state before and after shows that a zero radius consumes no random
  // draw.
  const u32 state = GetRandom().State();
  const Particle p = Generate(point);
  EXPECT_EQ(GetRandom().State(), state);
  EXPECT_EQ(p.position.x, 4.0f);
  EXPECT_EQ(p.position.z, 6.0f);
  // The pointer emitter: always its Position.
  ParticleEmitter pointer;
  pointer.Position.Set(-1.0f, -2.0f, -3.0f);
  EXPECT_EQ(Generate(pointer).position.y, -2.0f);
}

TEST(ParticleEmitter, MeshVertexPairsGivePositionAndHeading) {
  using namespace meshtest;
  // Position-only vertices (12 bytes): pairs (0,0,0)->(1,0,0) and (5,0,0)->(5,0,1),
  // then an odd last vertex whose pair would run past the data.
  std::vector<u8> block;
  // The block holds a u16 vertex count, two padding bytes, then five 12-byte positions.
  const u16 count = 5;
  Put(block, &count, 2);
  block.push_back(0);
  block.push_back(0);
  const f32 points[5][3] = {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {5, 0, 1}, {7, 8, 9}};
  for (const auto& q : points) Put(block, q, 12);
  RMesh mesh;
  mesh.primitiveCount = 1;
  mesh.primitives = new Primitive[1];
  Primitive& prim = mesh.primitives[0];
  prim.stride = 12;
  // vertexBytes ends exactly at the last vertex, so the fifth vertex has no partner inside the
  // data.
  prim.vertexBytes = static_cast<u32>(block.size());  // no end marker: the data stops here
  prim.vertices = static_cast<u8*>(std::malloc(block.size()));
  std::memcpy(prim.vertices, block.data(), block.size());

  MeshEmitter e;
  Particle p;
  std::memset(&p, 0, sizeof p);
  p.spin = 3.0f;
  e.GeneratePosition(&p);
  // A MeshEmitter with no mesh leaves the particle at the origin.
  EXPECT_EQ(p.position.x, 0.0f);  // no mesh: the origin
  e.mesh = &mesh;
  e.Position.Set(100.0f, 100.0f, 100.0f);  // not added for meshes
  struct Step {
    f32 x, z, rotation;
    u32 cursor;
  };
  // Each call takes the pair at the cursor and advances it by 2. The position is the pair's first
  // vertex; a step along +x gives rotation pi/2 and a step along +z gives 0. The odd last vertex
  // is still used, the cursor wraps to 0, and the fourth call repeats the first. Spin is cleared
  // each time.
  const Step steps[] = {{0, 0, 1.5707964f, 2}, {5, 0, 0.0f, 4}, {7, 9, 1.5707964f, 0}, {0, 0, 1.5707964f, 2}};
  for (const Step& s : steps) {
    e.GeneratePosition(&p);
    EXPECT_EQ(p.position.x, s.x);
    EXPECT_EQ(p.position.z, s.z);
    EXPECT_NEAR(p.rotation, s.rotation, 1e-6f);
    EXPECT_EQ(p.spin, 0.0f);
    EXPECT_EQ(e.cursor, s.cursor);
  }
}

}  // namespace
