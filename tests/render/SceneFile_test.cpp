// Reading scene files of every format version, written by scenec (fixtures)
// or by the scene writer in memory, and refusing broken or hostile files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "engine/render/SceneFile.h"
#include "tools/lib/SceneWriter.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(DVK_FIXTURE_DIR) + "/scenes/" + name; }

bool LoadBytes(RScene& scene, const std::vector<u8>& bytes, u32* trailer = nullptr) {
  return scene.LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "mem.r", trailer);
}

// A scene description of one node and one mesh with a 3-vertex strip.
SceneDesc Triangle(u32 version) {
  SceneDesc d;
  std::string error;
  EXPECT_TRUE(ParseSceneText("material\nnode name n\nmesh node 0\n prim 3\n  v 0 0 0\n  v 1 0 0\n  v 0 1 0\n", d,
                             error))
      << error;
  d.version = version;
  return d;
}

TEST(SceneFile, EveryVersionWrittenByScenecLoads) {
  for (u32 v = 0; v <= 14; ++v) {
    SCOPED_TRACE("version " + std::to_string(v));
    RScene scene;
    ASSERT_TRUE(scene.LoadFile(Fixture("versions_v" + std::to_string(v) + ".r").c_str()));
    ASSERT_EQ(scene.meshCount, 2);
    ASSERT_EQ(scene.nodeCount, 2);
    ASSERT_EQ(scene.materialCount, 2);
    EXPECT_EQ(scene.nodes[0].parent, nullptr);
    EXPECT_EQ(scene.nodes[1].parent, &scene.nodes[0]);
    EXPECT_FLOAT_EQ(scene.nodes[1].world.t[0], 10.0f);
    if (v < 4) {
      // No mesh records before version 4: the meshes stay empty.
      EXPECT_EQ(scene.meshes[0].primitiveCount, 0);
      EXPECT_EQ(scene.meshes[1].primitiveCount, 0);
    } else {
      ASSERT_EQ(scene.meshes[1].primitiveCount, 1);
      const Primitive& p = scene.meshes[1].primitives[0];
      EXPECT_EQ(p.vertexCount, 4);
      EXPECT_EQ(p.type, 3);
      EXPECT_EQ(p.material, &scene.materials[1]);
      EXPECT_EQ(scene.meshes[1].GetNode(), &scene.nodes[1]);
      EXPECT_EQ(scene.meshes[1].GetPriority(), 3u);
      EXPECT_FLOAT_EQ(scene.meshes[1].box[3], 2.0f);
    }
    if (v >= 1) {
      EXPECT_FLOAT_EQ(scene.materials[0].diffuse[1], 1.0f);  // green
      EXPECT_FLOAT_EQ(scene.materials[0].diffuse[0], 0.0f);
      EXPECT_NEAR(scene.materials[1].diffuse[3], 128 / 255.0f, 1e-6);
    }
  }
}

TEST(SceneFile, HeaderVariants) {
  // No signature and a negative mesh count: version 1, two empty meshes,
  // then the node records.
  {
    SceneDesc d = Triangle(1);
    d.signature = false;
    d.negativeMeshCount = true;
    d.meshCount = 2;
    RScene scene;
    std::vector<u8> bytes = WriteScene(d);
    ASSERT_EQ(bytes[0], 0xFE);
    ASSERT_EQ(bytes[1], 0xFF);
    ASSERT_TRUE(LoadBytes(scene, bytes));
    EXPECT_EQ(scene.meshCount, 2);
    EXPECT_EQ(scene.meshes[0].primitiveCount, 0);
    EXPECT_EQ(scene.nodeCount, 1);
  }
  // Content flag 2: neither nodes nor materials are read, whatever the counts.
  {
    SceneDesc d = Triangle(12);
    d.contentFlag = 2;
    RScene scene;
    std::vector<u8> bytes = WriteScene(d);
    u32 trailer = 0;
    d.hasTrailer = true;
    d.trailer = 0xC0FFEE;
    ASSERT_TRUE(LoadBytes(scene, WriteScene(d), &trailer));
    EXPECT_EQ(trailer, 0xC0FFEEu);
    EXPECT_EQ(scene.nodeCount, 1);
    EXPECT_EQ(scene.nodes[0].parent, nullptr);
    EXPECT_EQ(scene.meshes[0].GetNode(), &scene.nodes[0]);
  }
  // A version above 14 reads like 14.
  {
    SceneDesc d = Triangle(14);
    std::vector<u8> bytes = WriteScene(d);
    bytes[4] = 20;
    RScene scene;
    EXPECT_TRUE(LoadBytes(scene, bytes));
  }
}

TEST(SceneFile, MorphChainAndWeights) {
  RScene scene;
  ASSERT_TRUE(scene.LoadFile(Fixture("morph.r").c_str()));
  RMesh& drawn = scene.meshes[0];
  ASSERT_NE(drawn.next, nullptr);
  ASSERT_NE(drawn.next->next, nullptr);
  EXPECT_EQ(drawn.next->next->next, nullptr);
  EXPECT_TRUE(drawn.flags & MESH_MORPH_DIRTY);
  EXPECT_FLOAT_EQ(drawn.next->next->weight, 0.25f);

  for (f32 w : {1.5f, -0.2f}) {
    std::string error;
    SceneDesc d;
    ASSERT_TRUE(ParseSceneText("node\nmesh\n prim 3\n  v 0 0 0\nmorph\n prim 3\n  v 0 0 0\n", d, error));
    d.meshes[0].chain[0].weight = w;
    RScene s;
    ASSERT_TRUE(LoadBytes(s, WriteScene(d)));
    EXPECT_FLOAT_EQ(s.meshes[0].next->weight, w > 1 ? 1.0f : 0.0f);
  }
}

TEST(SceneFile, SkinsOfOldAndNewFiles) {
  struct Case {
    const char* file;
    u16 bufferSize;
  } cases[] = {{"skinned_v9.r", 3}, {"skinned_v10.r", 3}, {"skinned_v13.r", 3}, {"skinned.r", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    RScene scene;
    ASSERT_TRUE(scene.LoadFile(Fixture(c.file).c_str()));
    const RMesh::Skin* skin = scene.meshes[0].skin;
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->bufferSize, c.bufferSize);
    EXPECT_EQ(skin->nodes, scene.nodes);
    ASSERT_EQ(skin->boneCount, 2);
    EXPECT_EQ(skin->bones[1].node, 1);
    ASSERT_EQ(skin->bones[1].count, 2);
    EXPECT_NEAR(skin->bones[1].vertices[0].weight, 0.5f, 0.003f);
    EXPECT_EQ(skin->bones[1].vertices[1].slot, 2);
    EXPECT_FLOAT_EQ(skin->bones[1].vertices[1].normal[2], 127.0f);
    EXPECT_TRUE(scene.HasSkin());
  }
  // Old files size the buffer by the largest slot of the index data.
  SceneDesc d;
  std::string error;
  ASSERT_TRUE(ParseSceneText("version 9\nmaterial\nnode\nmesh node 0\n bone 0\n  sv 0 0 0 0 0 0 1 41\n"
                             " prim 3\n  v 0 0 0\n  v 1 0 0\n  v 0 1 0\n  index 41 3 0\n",
                             d, error))
      << error;
  RScene scene;
  ASSERT_TRUE(LoadBytes(scene, WriteScene(d)));
  EXPECT_EQ(scene.meshes[0].skin->bufferSize, 42);
}

TEST(SceneFile, OldMaterialsAndTextureReferences) {
  SceneDesc d = Triangle(4);
  d.materials[0].flags = 0x08;  // old flags: own fog colour
  d.materials[0].alpha = 200;
  d.materials[0].fogColor = 0xFF0000FF;
  d.materials[0].maps[1].name = "t_missing";
  d.materials[0].maps[1].flags = 0x7777;
  d.materials[0].maps[1].scroll = 0x00030002;
  RScene scene;
  ASSERT_TRUE(LoadBytes(scene, WriteScene(d)));
  const RMaterial& m = scene.materials[0];
  // The texture stays even though its picture is missing.
  ASSERT_NE(m.maps[1], nullptr);
  EXPECT_EQ(m.maps[1]->GetFlags(), 12u);
  ASSERT_NE(m.maps[1]->GetScroll(), nullptr);
  EXPECT_EQ(m.maps[1]->GetScroll()->speedU, 2);
  EXPECT_EQ(m.maps[1]->GetScroll()->speedV, -3);
  EXPECT_EQ(m.maps[0], nullptr);
  EXPECT_EQ(m.flags & 0x950, 0x950u);  // fog, alpha blend, always 0x810
  EXPECT_FLOAT_EQ(m.fogColor[0], 1.0f);
  EXPECT_NEAR(m.diffuse[3], 200 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(m.fogStart, 256.0f);
}

// Each case breaks one thing of a good file; the load fails with a line
// naming the file, and nothing crashes.
TEST(SceneFile, LoadReportsNullTrianglesOfListsAndStrips) {
  // Triangles with two corners at one place, as the load report counts them:
  // positions compare as values (0 and -0 are one place, NaN is nowhere).
  struct Case {
    const char* what;
    const char* prims;
    u32 nulls;
  } cases[] = {
      {"strip, first and third corner", "prim 0\n v 0 0 0\n v 1 0 0\n v 0 0 0\n v 2 1 0\n", 1},
      {"strip, neighbours", "prim 0\n v 0 0 0\n v 1 0 0\n v 1 0 0\n v 2 1 0\n v 3 0 0\n", 2},
      {"strip, last run only", "prim 0\n v 0 0 0\n v 1 0 0\n v 2 1 0\n v 3 0 0\n v 4 1 0\n v 3 0 0\n", 1},
      {"strip, zero and minus zero", "prim 0\n v 0 0 0\n v -0 0 0\n v 1 0 0\n", 1},
      {"strip, NaN", "prim 0\n v nan 0 0\n v nan 0 0\n v 1 0 0\n", 0},
      {"strip of two", "prim 0\n v 0 0 0\n v 0 0 0\n", 0},
      {"list", "prim 20\n v 0 0 0\n v 1 0 0\n v 0 1 0\n v 5 5 5\n v 1 1 1\n v 5 5 5\n", 1},
      {"list, runs across triangles do not count",
       "prim 20\n v 0 0 0\n v 1 0 0\n v 2 2 2\n v 2 2 2\n v 1 1 1\n v 0 1 0\n", 0},
      {"two primitives", "prim 0\n v 0 0 0\n v 0 0 0\n v 1 0 0\nprim 20\n v 1 1 1\n v 2 2 2\n v 1 1 1\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneDesc d;
    std::string error;
    ASSERT_TRUE(ParseSceneText((std::string("material\nnode\nmesh node 0\n") + c.prims).c_str(), d, error)) << error;
    LogRecorder log;
    RScene scene;
    ASSERT_TRUE(LoadBytes(scene, WriteScene(d)));
    if (c.nulls)
      EXPECT_TRUE(log.Contains("mem.r: <" + std::to_string(c.nulls) + "> null Triangles", 'W'));
    else
      EXPECT_FALSE(log.Contains("null Triangles"));
  }
}

TEST(SceneFile, HostileFilesFailWithTheFileName) {
  // refused: a header whose counts the file cannot hold, refused with this
  // reason in one line before any array is made.
  struct Case {
    const char* what;
    void (*mutate)(SceneDesc&);
    const char* refused = nullptr;
  } cases[] = {
      {"old mesh count -32768 in 8 bytes", [](SceneDesc& d) {
         d.version = 1, d.signature = false, d.negativeMeshCount = true, d.meshCount = 32768;
         d.meshes.clear(), d.nodes.clear(), d.materials.clear();
       }, "32768 meshes, 0 nodes and 0 materials cannot fit the 0 bytes left"},
      {"meshes-only header of 65535 nodes and materials in 17 bytes", [](SceneDesc& d) {
         d.contentFlag = SCENE_CONTENT_MESHES_ONLY, d.nodeCount = 65535, d.materialCount = 65535;
         d.meshes.clear(), d.nodes.clear(), d.materials.clear();
       }, "0 meshes, 65535 nodes and 65535 materials cannot fit the 0 bytes left"},
      {"mesh node", [](SceneDesc& d) { d.meshes[0].node = 5; }},
      {"material index", [](SceneDesc& d) { d.meshes[0].primitives[0].material = 1; }},
      {"draw type 60", [](SceneDesc& d) { d.meshes[0].primitives[0].type = 60; }},
      {"draw type 0x7F", [](SceneDesc& d) { d.meshes[0].primitives[0].type = 0x7F; }},
      {"parent v8", [](SceneDesc& d) { d.nodes[0].parent = 1; }},
      {"parent v7", [](SceneDesc& d) { d.version = 7, d.nodes[0].parent = 3; }},
      {"parent v5", [](SceneDesc& d) { d.version = 5, d.nodes[0].parent = 1; }},
      {"parent loop", [](SceneDesc& d) { d.nodes.push_back(d.nodes[0]), d.nodes[0].parent = 1, d.nodes[1].parent = 0; }},
      {"self parent", [](SceneDesc& d) { d.nodes[0].parent = 0; }},
      {"negative bones", [](SceneDesc& d) { d.meshes[0].boneCountOverride = -1; }},
      {"bone node", [](SceneDesc& d) {
         d.meshes[0].bones.resize(1);
         d.meshes[0].bones[0].node = 4;
         d.meshes[0].bufferSize = 3;
         d.meshes[0].primitives[0].indexBytes = {0, 0, 1, 0, 2, 0};
       }},
      {"skin vertex slot", [](SceneDesc& d) {
         d.meshes[0].bones.resize(1);
         d.meshes[0].bones[0].vertices.resize(1);
         d.meshes[0].bones[0].vertices[0].slot = 3;
         d.meshes[0].bufferSize = 3;
         d.meshes[0].primitives[0].indexBytes = {0, 0, 1, 0, 2, 0};
       }},
      {"index slot", [](SceneDesc& d) {
         d.meshes[0].bones.resize(1);
         d.meshes[0].bufferSize = 2;
         d.meshes[0].primitives[0].indexBytes = {0, 0, 1, 0, 2, 0};
       }},
      {"vertex block count", [](SceneDesc& d) { d.meshes[0].primitives[0].vertexBytes[0] = 200; }},
      {"vertex block end", [](SceneDesc& d) { d.meshes[0].primitives[0].vertexBytes.resize(4 + 3 * 16); }},
      {"stride", [](SceneDesc& d) { d.meshes[0].primitives[0].stride = 300; }},
      {"old shadow index", [](SceneDesc& d) {
         d.version = 6;
         SceneMeshDesc& m = d.meshes[0];
         m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
         ScenePrimitiveDesc& p = m.primitives[0];
         p.type = 9;
         p.vertexBytes = {1, 0, 0, 0, 0, 0, 1, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
       }},
      {"old shadow count", [](SceneDesc& d) {
         d.version = 6;
         SceneMeshDesc& m = d.meshes[0];
         m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
         ScenePrimitiveDesc& p = m.primitives[0];
         p.type = 9;
         p.vertexBytes = {0xFF, 0xFF, 0, 0};
       }},
      {"morph layout", [](SceneDesc& d) {
         d.version = 11;
         d.meshes[0].chain.push_back(d.meshes[0]);
         d.meshes[0].chain[0].chain.clear();
         d.meshes[0].chain[0].primitives.clear();
       }},
  };
  {
    RScene good;
    ASSERT_TRUE(LoadBytes(good, WriteScene(Triangle(14))));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneDesc d = Triangle(14);
    c.mutate(d);
    std::vector<u8> bytes = WriteScene(d);
    ASSERT_FALSE(bytes.empty());
    LogRecorder log;
    RScene scene;
    EXPECT_FALSE(LoadBytes(scene, bytes));
    EXPECT_TRUE(log.Contains("mem.r", 'E'));
    if (c.refused) {
      ASSERT_EQ(log.records().size(), 1u);
      EXPECT_TRUE(log.Contains(std::string("mem.r: ") + c.refused, 'E'));
      EXPECT_EQ(scene.meshes, nullptr);
      EXPECT_EQ(scene.nodes, nullptr);
      EXPECT_EQ(scene.materials, nullptr);
    }
    if (std::getenv("SCENE_TEST_VERBOSE"))
      for (const LogRecord& r : log.records()) std::printf("%s: %s", c.what, r.text.c_str());
    scene.Free();
  }
}

TEST(SceneFile, DiskFileReadsLikeTheSameBytesInMemory) {
  // Vertex blocks of many sizes, small and large, over more than one read
  // window's worth of bytes: the disk load must give exactly what a load of
  // the bytes in memory gives.
  SceneDesc d;
  d.materials.resize(2);
  const u16 counts[] = {3, 170, 171, 341, 342, 700, 1365, 1366, 2800, 5000, 4, 2731, 9};
  d.nodes.resize(sizeof counts / sizeof counts[0]);
  for (u32 m = 0; m < sizeof counts / sizeof counts[0]; ++m) {
    SceneMeshDesc mesh;
    mesh.node = m;
    ScenePrimitiveDesc p;
    p.type = 6;
    p.stride = 24;
    p.vertexCount = counts[m];
    p.material = m % 2;
    std::vector<u8> verts(static_cast<size_t>(counts[m]) * 24);
    for (size_t i = 0; i < verts.size(); ++i) verts[i] = static_cast<u8>(i * 7 + m);
    p.vertexBytes = SceneVertexBlock(verts.data(), counts[m], 24);
    mesh.primitives.push_back(p);
    d.meshes.push_back(mesh);
  }
  const std::vector<u8> bytes = WriteScene(d);
  TempDir tmp;
  tmp.Write("big.r", bytes);
  const std::string path = "host:" + tmp.At("big.r");
  RScene fromDisk, fromMemory;
  ASSERT_TRUE(fromDisk.LoadFile(path.c_str()));
  ASSERT_TRUE(LoadBytes(fromMemory, bytes));
  ASSERT_EQ(fromDisk.meshCount, fromMemory.meshCount);
  for (u16 m = 0; m < fromDisk.meshCount; ++m) {
    SCOPED_TRACE(m);
    const Primitive& a = fromDisk.meshes[m].primitives[0];
    const Primitive& b = fromMemory.meshes[m].primitives[0];
    ASSERT_EQ(a.vertexBytes, b.vertexBytes);
    EXPECT_EQ(std::memcmp(a.vertices, b.vertices, a.vertexBytes), 0);
    EXPECT_EQ(a.material - fromDisk.materials, b.material - fromMemory.materials);
  }
  // Cut on the disk: refused with the file's name, wherever the cut falls.
  for (size_t cut : {bytes.size() - 1, bytes.size() - 30000, size_t(5000), size_t(40)}) {
    SCOPED_TRACE(cut);
    tmp.Write("cut.r", std::vector<u8>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    LogRecorder log;
    RScene scene;
    const std::string cutPath = "host:" + tmp.At("cut.r");
    EXPECT_FALSE(scene.LoadFile(cutPath.c_str()));
    EXPECT_TRUE(log.Contains(cutPath, 'E'));
  }
}

// The bytes of a scene fixture.
std::vector<u8> FixtureBytes(const char* name) {
  RFileMEM file;
  if (file.Open(Fixture(name).c_str(), RFILE_READ) < 0) return {};
  std::vector<u8> bytes(file.Length());
  if (!file.ReadExact(bytes.data(), file.Length())) bytes.clear();
  file.Close();
  return bytes;
}

// The one error line a load of bytes through a window of windowBytes (0:
// into kept bytes, in pieces of pieceBytes) logs; empty when it loaded (or
// logged otherwise).
std::string SceneRefusal(const std::vector<u8>& bytes, u32 windowBytes, u32 pieceBytes = 0) {
  LogRecorder log;
  RScene scene;
  const bool loaded =
      scene.LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "mem.r", nullptr, windowBytes, pieceBytes);
  scene.Free();
  std::string line;
  for (const LogRecord& r : log.records())
    if (r.severity == 'E') line += r.text;
  return loaded ? std::string() : line;
}

// The same meshes, nodes and primitives, with equal vertex and index bytes.
void ExpectSameBlocks(const RScene& got, const RScene& want) {
  ASSERT_EQ(got.meshCount, want.meshCount);
  ASSERT_EQ(got.nodeCount, want.nodeCount);
  for (u16 m = 0; m < want.meshCount; ++m) {
    ASSERT_EQ(got.meshes[m].primitiveCount, want.meshes[m].primitiveCount);
    for (u16 p = 0; p < want.meshes[m].primitiveCount; ++p) {
      const Primitive& a = got.meshes[m].primitives[p];
      const Primitive& b = want.meshes[m].primitives[p];
      ASSERT_EQ(a.vertexBytes, b.vertexBytes);
      if (a.vertexBytes) {
        EXPECT_EQ(std::memcmp(a.vertices, b.vertices, a.vertexBytes), 0);
      }
      ASSERT_EQ(a.indexBytes, b.indexBytes);
      if (a.indexBytes) {
        EXPECT_EQ(std::memcmp(a.indices, b.indices, a.indexBytes), 0);
      }
    }
  }
}

TEST(SceneFile, ReadThroughAWindowLikeInPlace) {
  // A disk file is read through a window, filled again where the parse
  // leaves it: window ends inside values, records and vertex blocks must
  // give what the bytes read in place give, loads and refusals alike.
  const u32 windows[] = {16, 17, 23, 100, 4096};
  const u32 pieces[] = {1, 3, 16, 57, 1000};
  for (const char* name : {"cube.r", "objcube.r", "skinned_v9.r", "morph.r", "versions_v6.r", "versions_v14.r"}) {
    SCOPED_TRACE(name);
    const std::vector<u8> bytes = FixtureBytes(name);
    ASSERT_FALSE(bytes.empty());
    RScene inPlace;
    ASSERT_TRUE(LoadBytes(inPlace, bytes));
    // Kept bytes read in pieces of any size give the same scene, its blocks
    // in its bytes on word boundaries.
    for (u32 piece : pieces) {
      SCOPED_TRACE(piece);
      RScene pieced;
      ASSERT_TRUE(pieced.LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "mem.r", nullptr, 0, piece));
      ASSERT_NE(pieced.fileBytes, nullptr);
      ASSERT_EQ(pieced.meshCount, inPlace.meshCount);
      ASSERT_NO_FATAL_FAILURE(ExpectSameBlocks(pieced, inPlace));
      for (u16 m = 0; m < inPlace.meshCount; ++m) {
        for (u16 p = 0; p < inPlace.meshes[m].primitiveCount; ++p) {
          const Primitive& a = pieced.meshes[m].primitives[p];
          if (a.borrowed & PRIM_BORROWS_VERTICES) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(a.vertices) % 4, 0u);
            EXPECT_TRUE(a.vertices >= pieced.fileBytes.get() &&
                        a.vertices + a.vertexBytes <= pieced.fileBytes.get() + bytes.size());
          }
        }
      }
    }
    for (u32 window : windows) {
      SCOPED_TRACE(window);
      RScene windowed;
      ASSERT_TRUE(windowed.LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "mem.r", nullptr, window));
      ExpectSameBlocks(windowed, inPlace);
    }
    for (size_t n = 0; n < bytes.size(); ++n) {
      const std::vector<u8> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      const std::string line = SceneRefusal(cut, 0);
      // A cut that still loads in place (see below) loads through a window too.
      EXPECT_EQ(SceneRefusal(cut, windows[n % (sizeof windows / sizeof windows[0])]), line) << "cut to " << n;
      // Read in small pieces: piece ends inside values, records and blocks.
      EXPECT_EQ(SceneRefusal(cut, 0, pieces[n % (sizeof pieces / sizeof pieces[0])]), line) << "cut to " << n;
    }
  }
}

TEST(SceneFile, EveryShortenedFileFails) {
  for (const char* name : {"cube.r", "objcube.r", "skinned_v9.r", "morph.r", "versions_v6.r", "versions_v14.r"}) {
    SCOPED_TRACE(name);
    RFileMEM file;
    ASSERT_GE(file.Open(Fixture(name).c_str(), RFILE_READ), 0);
    std::vector<u8> bytes(file.Length());
    ASSERT_TRUE(file.ReadExact(bytes.data(), file.Length()));
    file.Close();
    LogRecorder log;
    for (size_t n = 0; n < bytes.size(); ++n) {
      RScene scene;
      std::vector<u8> cut(bytes.begin(), bytes.begin() + n);
      // A cut that ends exactly after a whole optional part may still load
      // (versions before 4 have nothing after the header but records).
      if (LoadBytes(scene, cut)) ADD_FAILURE() << "a file of " << n << " bytes loaded";
    }
  }
}

}  // namespace
