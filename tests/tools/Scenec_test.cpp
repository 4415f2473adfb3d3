// The scenec program: the description text and the Wavefront OBJ (+MTL)
// input it reads, and the scenes it writes as the scene reader sees them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "engine/core/RFile.h"
#include "engine/render/Primitive.h"
#include "engine/render/RImage.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "tools/lib/SceneWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/DataRootScope.h"

namespace {

int RunScenec(const TempDir& tmp, const std::string& args, std::string& err) {
  const std::string errFile = tmp.At("stderr.txt");
  const std::string cmd = std::string(DVK_TOOLS_DIR) + "/scenec " + args + " 2>'" + errFile + "'";
  const int status = std::system(cmd.c_str());
  const std::vector<u8> e = tmp.Read("stderr.txt");
  err.assign(e.begin(), e.end());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

u32 U32At(const std::vector<u8>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<u32>(b[at + 3]) << 24);
}

TEST(Scenec, WritesTheRequestedVersionAndReportsBadLines) {
  TempDir tmp;
  tmp.WriteText("ok.txt", "version 14\nmaterial\n  diffuse 0xFF0000FF\nnode name a\nmesh node 0\n  prim 3\n"
                      "    v 0 0 0\n    v 1 0 0\n    v 0 1 0\n");
  std::string err;
  ASSERT_EQ(RunScenec(tmp, "--version 9 -o '" + tmp.At("ok9.r") + "' '" + tmp.At("ok.txt") + "'", err), 0)
      << err;
  std::vector<u8> bytes = tmp.Read("ok9.r");
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), "Vtsk", 4));
  EXPECT_EQ(U32At(bytes, 4), 9u);
  // Version 9 has no content flag: counts follow the version at once.
  EXPECT_EQ(bytes[8] | (bytes[9] << 8), 1);    // meshes
  EXPECT_EQ(bytes[10] | (bytes[11] << 8), 1);  // nodes
  EXPECT_EQ(bytes[14] | (bytes[15] << 8), 1);  // materials

  ASSERT_EQ(RunScenec(tmp, "'" + tmp.At("ok.txt") + "'", err), 0) << err;
  EXPECT_FALSE(tmp.Read("ok.r").empty());

  tmp.WriteText("bad.txt", "version 14\nnode\nmesh node 0 frobnicate 3\n");
  EXPECT_EQ(RunScenec(tmp, "'" + tmp.At("bad.txt") + "'", err), 1);
  EXPECT_NE(err.find("line 3"), std::string::npos) << err;
  EXPECT_EQ(RunScenec(tmp, "--version 300 '" + tmp.At("ok.txt") + "'", err), 2);
}

TEST(SceneText, VertexLayoutFollowsTheDrawType) {
  SceneDesc scene;
  std::string error;
  // Type 6: strip with texture coordinates, colour and normal (stride 24).
  ASSERT_TRUE(ParseSceneText("mesh\n prim 6\n  v 1 2 3 uv 0.5 1 c 0x11223344 n 0 1 0\n", scene, error)) << error;
  ASSERT_EQ(scene.meshes.size(), 1u);
  const ScenePrimitiveDesc& p = scene.meshes[0].primitives[0];
  EXPECT_EQ(p.stride, 24);
  EXPECT_EQ(p.vertexCount, 1);
  ASSERT_EQ(p.vertexBytes.size(), 4u + 24u + 4u);
  const u8* v = p.vertexBytes.data() + 4;
  EXPECT_EQ(v[0] | (v[1] << 8), 512);   // u
  EXPECT_EQ(v[2] | (v[3] << 8), 1024);  // v
  EXPECT_EQ(v[4], 0x44);                // colour, R first
  EXPECT_EQ(static_cast<s8>(v[9]), 127);
  f32 x;
  std::memcpy(&x, v + 12, 4);
  EXPECT_EQ(x, 1.0f);
  // The chain of a morph, and a bad statement.
  ASSERT_TRUE(ParseSceneText("mesh\nmorph\nmorph weight 2\n", scene, error));
  ASSERT_EQ(scene.meshes[0].chain.size(), 2u);
  EXPECT_EQ(scene.meshes[0].chain[1].weight, 2.0f);
  EXPECT_FALSE(ParseSceneText("morph\n", scene, error));
  EXPECT_EQ(error, "line 1: morph without a mesh");
}

// ---------------------------------------------------------------------------
// OBJ input

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Runs scenec on tmp/<obj> into tmp/<out>; the exit code, stderr in err.
int ObjToScene(const TempDir& tmp, const std::string& obj, const std::string& out, std::string& err,
               const std::string& options = "") {
  return RunScenec(tmp, options + " -o " + Quoted(tmp.At(out)) + " " + Quoted(tmp.At(obj)), err);
}


// A 2 x 2 uncompressed 32-bit TGA.
void WriteTga(const TempDir& tmp, const std::string& name) {
  std::vector<u8> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
  for (int i = 0; i < 4; ++i) b.insert(b.end(), {0, 0, 255, 255});
  tmp.Write(name, b);
}

// Vertex i of a type 21 (texture, normal, position) or type 20 (normal,
// position) list primitive.
struct Vert {
  s16 u = 0, v = 0;
  s8 n[3] = {0, 0, 0};
  f32 p[3] = {0, 0, 0};
};

Vert VertexAt(const Primitive& prim, u32 i) {
  Vert out;
  const u8* at = prim.vertices + 4 + static_cast<size_t>(i) * prim.stride;
  if (prim.type == 21) {
    std::memcpy(&out.u, at, 2);
    std::memcpy(&out.v, at + 2, 2);
    at += 4;
  }
  std::memcpy(out.n, at, 3);
  std::memcpy(out.p, at + 4, 12);
  return out;
}

// A cube of side 2 around the origin: the +z face first, its corners 5 to 8
// counter-clockwise seen from outside, and one normal a face.
const char kCubeObj[] =
    "# cube\n"
    "mtllib cube.mtl\n"
    "o cube\n"
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
    "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\nvn 0 0 -1\nvn 1 0 0\nvn -1 0 0\nvn 0 1 0\nvn 0 -1 0\n"
    "usemtl red\n"
    "f 5/1/1 6/2/1 7/3/1 8/4/1\n"
    "f 2/1/2 1/2/2 4/3/2 3/4/2\n"
    "f 6/1/3 2/2/3 3/3/3 7/4/3\n"
    "f 1/1/4 5/2/4 8/3/4 4/4/4\n"
    "f 8/1/5 7/2/5 3/3/5 4/4/5\n"
    "f -8/1/-1 -7/2/-1 -3/3/-1 -4/4/-1\n";  // the -y face by negative indices

const char kCubeMtl[] =
    "newmtl red\n"
    "Kd 1 0 0\nKa 0.2 0.2 0.2\nKs 0.5\nNs 20\nd 0.5\n"
    "map_Kd -s 1 1 1 cube.tga\n"
    "Ni 1.45   # not kept\n";

TEST(ScenecObj, TexturedCubeRoundTripsAtEveryVersion) {
  TempDir tmp;
  tmp.WriteText("cube.obj", kCubeObj);
  tmp.WriteText("cube.mtl", kCubeMtl);
  WriteTga(tmp, "cube.tga");
  DataRootScope root(tmp.path);
  for (u32 version = 0; version <= 14; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    std::string err;
    ASSERT_EQ(ObjToScene(tmp, "cube.obj", "cube.r", err, "--version " + std::to_string(version)), 0) << err;
    RScene scene;
    ASSERT_TRUE(scene.LoadFile("cube.r"));  // below the data root
    ASSERT_EQ(scene.meshCount, 1);
    ASSERT_EQ(scene.nodeCount, 1);
    ASSERT_EQ(scene.materialCount, 1);
    if (version >= 1) {
      const RMaterial& m = scene.materials[0];
      EXPECT_FLOAT_EQ(m.diffuse[0], 1.0f);
      EXPECT_FLOAT_EQ(m.diffuse[1], 0.0f);
      EXPECT_NEAR(m.diffuse[3], 128 / 255.0f, 1e-6);  // d 0.5
      EXPECT_NEAR(m.ambient[0], 51 / 255.0f, 1e-6);
      EXPECT_NEAR(m.specular[1], 128 / 255.0f, 1e-6);
      EXPECT_EQ(m.shininess, 20);
      ASSERT_NE(m.maps[0], nullptr);
      ASSERT_NE(m.maps[0]->GetImage(), nullptr);
      EXPECT_STREQ(m.maps[0]->GetImage()->name.name.c_str(), "cube.tga");
      EXPECT_EQ(m.maps[0]->GetWidth(), 2);
      EXPECT_TRUE(m.flags & MATERIAL_TEXTURED);
    }
    if (version < 4) continue;  // no mesh records
    const RMesh& mesh = scene.meshes[0];
    EXPECT_EQ(mesh.GetNode(), &scene.nodes[0]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(mesh.box[k], -1.0f);
      EXPECT_FLOAT_EQ(mesh.box[3 + k], 2.0f);
    }
    ASSERT_EQ(mesh.primitiveCount, 1);
    const Primitive& p = mesh.primitives[0];
    EXPECT_EQ(p.type, 21);
    EXPECT_EQ(p.stride, 20);
    ASSERT_EQ(p.vertexCount, 36);  // six quads, two triangles each
    EXPECT_EQ(p.material, &scene.materials[0]);
    EXPECT_EQ(p.GetVertexCount(), 36u);
    // The +z face of the file faces -z here: its first triangle is the file's
    // corners 5, 7, 6 with the file's texture coordinates.
    const Vert a = VertexAt(p, 0), b = VertexAt(p, 1), c = VertexAt(p, 2);
    const f32 want[3][3] = {{-1, -1, -1}, {1, 1, -1}, {1, -1, -1}};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(a.p[k], want[0][k]);
      EXPECT_EQ(b.p[k], want[1][k]);
      EXPECT_EQ(c.p[k], want[2][k]);
    }
    EXPECT_EQ(a.u, 0);
    EXPECT_EQ(a.v, 0);
    EXPECT_EQ(b.u, 1024);
    EXPECT_EQ(b.v, 1024);
    EXPECT_EQ(c.u, 1024);
    EXPECT_EQ(c.v, 0);
    EXPECT_EQ(a.n[0], 0);
    EXPECT_EQ(a.n[2], -127);
    // Every normal is a unit normal pointing out of the cube, and every
    // triangle winds so that it faces the way of its normal.
    for (u32 t = 0; t < 12; ++t) {
      const Vert v0 = VertexAt(p, 3 * t), v1 = VertexAt(p, 3 * t + 1), v2 = VertexAt(p, 3 * t + 2);
      f32 e1[3], e2[3];
      for (int k = 0; k < 3; ++k) {
        e1[k] = v1.p[k] - v0.p[k];
        e2[k] = v2.p[k] - v0.p[k];
      }
      const f32 cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
      f32 facing = 0, outward = 0;
      for (int k = 0; k < 3; ++k) {
        facing += cross[k] * v0.n[k];
        outward += v0.p[k] * v0.n[k] + v1.p[k] * v1.n[k] + v2.p[k] * v2.n[k];
      }
      EXPECT_GT(facing, 0.0f) << "triangle " << t;
      EXPECT_FLOAT_EQ(outward, 3 * 127.0f) << "triangle " << t;
    }
    EXPECT_FLOAT_EQ(p.centre[0], 0.0f);
    EXPECT_FLOAT_EQ(p.centre[2], 0.0f);
  }
}

TEST(ScenecObj, GroupsMaterialsPolygonsAndMissingNormals) {
  TempDir tmp;
  tmp.WriteText("parts.mtl",
                "newmtl blue\nKd 0 0 1\nillum 0\n"
                "newmtl glass\nKd 0.5 0.5 0.5\nTr 0.75\n");
  tmp.WriteText("parts.obj",
                "mtllib parts.mtl\n"
                "v 0 0 0 1 0.5 0.25\nv 1 0 0 1\nv 1 1 0\nv 0.5 2 0\nv 0 1 0\n"  // a colour, a w: not kept
                "vn 0 0 2\n"
                "f 1 2 3\n"                   // before any group, no material
                "g pentagon\n"
                "usemtl blue\n"
                "f 1//1 2//1 3//1 4//1 5//1\n"  // fan: three triangles
                "g empty\n"
                "o pieces\n"
                "usemtl glass\nf 1 2 3\n"
                "usemtl blue\nf 1 3 5\n"
                "usemtl glass\nf -5 -3 -1\n");  // 1 3 5 again, into the first glass primitive
  std::string err;
  ASSERT_EQ(ObjToScene(tmp, "parts.obj", "parts.r", err), 0) << err;
  RScene scene;
  ASSERT_TRUE(scene.LoadFile(tmp.At("parts.r").c_str()));
  ASSERT_EQ(scene.meshCount, 3);  // the group without faces is left out
  ASSERT_EQ(scene.nodeCount, 3);
  ASSERT_EQ(scene.materialCount, 3);  // blue, glass, then the default one
  for (u16 i = 0; i < 3; ++i) EXPECT_EQ(scene.meshes[i].GetNode(), &scene.nodes[i]);

  const RMaterial& blue = scene.materials[0];
  EXPECT_FLOAT_EQ(blue.diffuse[2], 1.0f);
  EXPECT_TRUE(blue.flags & MATERIAL_UNLIT);
  EXPECT_EQ(blue.maps[0], nullptr);
  EXPECT_NEAR(scene.materials[1].diffuse[3], 64 / 255.0f, 1e-6);  // Tr 0.75
  EXPECT_FALSE(scene.materials[1].flags & MATERIAL_UNLIT);
  EXPECT_FLOAT_EQ(scene.materials[2].diffuse[1], 1.0f);

  // Faces without texture coordinates: type 20; without vn: the face normal.
  const RMesh& loose = scene.meshes[0];
  ASSERT_EQ(loose.primitiveCount, 1);
  EXPECT_EQ(loose.primitives[0].type, 20);
  EXPECT_EQ(loose.primitives[0].stride, 16);
  EXPECT_EQ(loose.primitives[0].material, &scene.materials[2]);
  EXPECT_EQ(VertexAt(loose.primitives[0], 0).n[2], -127);

  const RMesh& pentagon = scene.meshes[1];
  ASSERT_EQ(pentagon.primitiveCount, 1);
  const Primitive& fan = pentagon.primitives[0];
  ASSERT_EQ(fan.vertexCount, 9);
  for (u32 t = 0; t < 3; ++t) {
    EXPECT_EQ(VertexAt(fan, 3 * t).p[0], 0.0f);  // every triangle starts at corner 1
    EXPECT_EQ(VertexAt(fan, 3 * t).p[1], 0.0f);
    EXPECT_EQ(VertexAt(fan, 3 * t).n[2], -127);  // vn 0 0 2, made unit
  }
  EXPECT_EQ(VertexAt(fan, 1).p[1], 1.0f);  // corners 1, 3, 2 first
  EXPECT_EQ(VertexAt(fan, 7).p[1], 1.0f);  // then 1, 5, 4
  EXPECT_EQ(VertexAt(fan, 7).p[0], 0.0f);
  EXPECT_FLOAT_EQ(pentagon.box[4], 2.0f);

  const RMesh& pieces = scene.meshes[2];
  ASSERT_EQ(pieces.primitiveCount, 2);
  EXPECT_EQ(pieces.primitives[0].material, &scene.materials[1]);
  EXPECT_EQ(pieces.primitives[0].vertexCount, 6);
  EXPECT_EQ(pieces.primitives[1].material, &scene.materials[0]);
  EXPECT_EQ(pieces.primitives[1].vertexCount, 3);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(VertexAt(pieces.primitives[0], 3 + k).p[1], VertexAt(pieces.primitives[1], k).p[1]);
}

TEST(ScenecObj, BadInputNamesFileAndLine) {
  struct Case {
    const char* obj;
    const char* mtl;  // bad.mtl, null for none
    const char* message;
  };
  const char* tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  const std::string faces = std::string(tri) + "vt 0 0\nvn 0 0 1\n";
  const Case cases[] = {
      {"f 1 2 3\n", nullptr, "bad.obj:line 1: position index 1 is outside the 0 positions read so far"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", nullptr, "bad.obj:line 4: position index 0 is outside"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf -4 1 2\n", nullptr, "bad.obj:line 4: position index -4 is outside"},
      {"v 0 0 0\nv 1 0 0\nf 1 2\n", nullptr, "bad.obj:line 3: a face needs at least 3 vertices"},
      {"v 1 2\n", nullptr, "bad.obj:line 1: v takes 3 to 6 numbers, not 2"},
      {"v 1 2 3 4 5 6 7\n", nullptr, "bad.obj:line 1: v takes 3 to 6 numbers, not 7"},
      {"vn 1 2\n", nullptr, "bad.obj:line 1: vn takes 3 numbers, not 2"},
      {"\n\nv 1 x 2\n", nullptr, "bad.obj:line 3: 'x' is not a number"},
      {"v nan 0 0\n", nullptr, "bad.obj:line 1: 'nan' is not a number"},
      {"v 0 1e39 0\n", nullptr, "bad.obj:line 1: position 1e39 does not fit a float"},
      {"vt 40 0\n", nullptr, "bad.obj:line 1: texture coordinate 40 is outside -32 .. 32"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/2 2/1 3/1\n", nullptr,
       "bad.obj:line 5: texture coordinate index 2 is outside the 1 texture coordinate read so far"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//1 2//1 3//1\n", nullptr, "bad.obj:line 4: normal index 1 is outside"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1/1/1 2 3\n", nullptr, "bad.obj:line 4: bad face vertex '1/1/1/1'"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/ 2 3\n", nullptr, "bad.obj:line 4: bad face vertex '1/'"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1x 2 3\n", nullptr, "bad.obj:line 4: bad position index '1x'"},
      {"usemtl nothing\n", nullptr, "bad.obj:line 1: material 'nothing' is not defined"},
      {"\nmtllib missing.mtl\n", nullptr, "bad.obj:line 2: cannot read the material library 'missing.mtl'"},
      {"mtllib bad.mtl\n", "newmtl a\nKd 1 0\n", "bad.mtl:line 2: Kd takes 1 or 3 numbers, not 2"},
      {"mtllib bad.mtl\n", "Kd 1 0 0\n", "bad.mtl:line 1: Kd before newmtl"},
      {"mtllib bad.mtl\n", "newmtl a\nnewmtl a\n", "bad.mtl:line 2: material 'a' is defined twice"},
      {"mtllib bad.mtl\n", "newmtl a\nd half\n", "bad.mtl:line 2: 'half' is not a number"},
      {"mtllib bad.mtl\nmtllib bad.mtl\n", "newmtl a\n", "bad.mtl:line 1: material 'a' is defined twice"},
      {"curv 0 1 1 2\n", nullptr, "bad.obj:line 1: free-form geometry (curv) is not supported"},
      {"frob 1\n", nullptr, "bad.obj:line 1: unknown statement 'frob'"},
      {"v 1 \\\n 2 3\nfrob\n", nullptr, "bad.obj:line 3: unknown statement"},  // a continued line
      {tri, nullptr, "bad.obj: no faces"},
  };
  TempDir tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.obj);
    tmp.WriteText("bad.obj", c.obj);
    if (c.mtl) tmp.WriteText("bad.mtl", c.mtl);
    std::string err;
    EXPECT_EQ(ObjToScene(tmp, "bad.obj", "bad.r", err), 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(tmp.Exists("bad.r"));
  }
  // The same faces written well are accepted, so the cases above fail for
  // their one fault.
  tmp.WriteText("good.obj", faces + "f 1/1/1 2/1/1 3/-1/-1\n");
  std::string err;
  EXPECT_EQ(ObjToScene(tmp, "good.obj", "good.r", err), 0) << err;
}

}  // namespace


namespace {

// A description is refused with the error given, or (error null) accepted;
// what the text accepts, the reader reads.
void ExpectRefusedOrRead(const std::string& text, const char* expected) {
  TempDir tmp;
  DataRootScope root(tmp.path);
  SceneDesc scene;
  std::string error;
  const bool parsed = ParseSceneText(text.c_str(), scene, error);
  EXPECT_EQ(parsed, expected == nullptr) << text << error;
  if (expected) {
    EXPECT_EQ(error, expected) << text;
  }
  if (!parsed) return;
  tmp.Write("s.r", WriteScene(scene));
  RScene read;
  EXPECT_TRUE(read.LoadFile("s.r")) << text;
}

}  // namespace

// Numbers that fit no field of the scene are refused with their line, never
// cut or wrapped into what the file would then hold.
// A skinned primitive needs a skin slot for each vertex, inside the mesh's
// skin buffer: the reader refuses the scene otherwise, so the text is
// refused first, with the primitive's line.
TEST(SceneText, SkinSlotsMissingOrOutsideTheBufferAreRefusedWithTheirLine) {
  std::FILE* f = std::fopen((std::string(DVK_SOURCE_DIR) + "/tests/data/scenes/skinned.txt").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string skinned;
  char chunk[512];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) skinned.append(chunk, n);
  std::fclose(f);
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = skinned;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  std::string version12 = replaced("    index 0 1 2\n", "");
  version12.replace(version12.find("version 14"), 10, "version 12");
  struct {
    std::string text;
    const char* error;  // null: accepted
  } cases[] = {
      {skinned, nullptr},
      {replaced("    index 0 1 2\n", ""), "line 14: primitive 0: skin slots missing: 3 vertices, 0 slots"},
      {replaced("    index 0 1 2\n", "    index 0 1\n"), "line 14: primitive 0: skin slots missing: 3 vertices, 2 slots"},
      {replaced("index 0 1 2", "index 0 1 9"), "line 14: primitive 0: skin slot 9 outside the buffer of 3"},
      {replaced("index 0 1 2", "index 0 3 2"), "line 14: primitive 0: skin slot 3 outside the buffer of 3"},
      {replaced("buffer 3", "buffer 2"), "line 14: primitive 0: skin slot 2 outside the buffer of 2"},
      // Found by fuzzing: a bone's own vertex names a slot past the buffer.
      {replaced("sv 0 -4 0 0 0 127 1 2", "sv 0 -4 0 0 0 127 1 3"), "line 7: bone 1: skin slot 3 outside the buffer of 3"},
      {replaced("version 14", "version 7").replace(skinned.find("    index 0 1 2\n"), 16, ""),
       "line 7: bone 0: skin slot 1 outside the buffer of 1"},
      {replaced("  bone 1\n", "  bone 2\n"), "line 7: bone 1 names node 2 of 2"},
      // More slots than vertices read.
      {replaced("index 0 1 2", "index 0 1 2 2"), nullptr},
      // Without bones the mesh has no skin and no slots are read.
      {"version 14\nmaterial\nnode\nmesh node 0\n prim 5 material 0\n  v 0 0 0\n  v 1 0 0\n  v 0 1 0\n", nullptr},
      // Before version 10 the buffer is as large as the largest slot needs.
      {replaced("version 14", "version 9"), nullptr},
      // Before version 14 a missing slot is written as slot 0.
      {version12, nullptr},
  };
  for (const auto& c : cases) ExpectRefusedOrRead(c.text, c.error);
}

// A primitive's material must be one of the scene's materials (when it has
// any), in the drawn mesh and in each morph element ("material 1 of 1"), and
// a morph element must have the drawn mesh's layout, or the reader refuses
// the scene: the text is refused first, with the line.
TEST(SceneText, MaterialsAndMorphLayoutsTheReaderRefusesAreRefusedWithTheirLine) {
  const std::string tri = "  prim 3 material %\n    v 0 0 0\n    v 1 0 0\n    v 0 1 0\n";
  auto prim = [&](int material) {
    std::string text = tri;
    text.replace(text.find('%'), 1, std::to_string(material));
    return text;
  };
  const std::string head = "version 14\nmaterial\nnode\nmesh node 0\n";
  struct {
    std::string text;
    const char* error;  // null: accepted
  } cases[] = {
      {head + prim(0) + "morph\n" + prim(0), nullptr},
      {head + prim(1), "line 5: material 1 of 1"},
      // Found by fuzzing: the last element of a morph chain.
      {head + prim(0) + "morph\n" + prim(0) + "morph weight 0.25\n" + prim(1), "line 15: material 1 of 1"},
      // The materials may follow the meshes.
      {"version 14\nnode\nmesh node 0\n" + prim(1) + "material\nmaterial\n", nullptr},
      // A scene without materials keeps the index (partition records).
      {"version 14\nnode\nmesh node 0\n" + prim(7), nullptr},
      // Before version 11 no morph element is written.
      {"version 10\nmaterial\nnode\nmesh node 0\n" + prim(0) + "morph\n" + prim(3), nullptr},
      // Found by fuzzing: a morph element of another draw type.
      {head + prim(0) + "morph\n" + prim(0) + "morph weight 0.25\n" + prim(0) + "morph\n" +
           prim(0).replace(0, 8, "  prim 2"),
       "line 19: morph element 3 differs from the drawn mesh"},
      {head + prim(0) + "morph\n" + prim(0) + "    v 1 1 0\n", "line 9: morph element 1 differs from the drawn mesh"},
      {head + prim(0) + "morph\n", "line 9: morph element 1 differs from the drawn mesh"},
      // Found by fuzzing: a mesh placed by a node the scene lacks.
      {"version 14\nmaterial\nnode\nnode\nmesh node 2\n" + prim(0), "line 5: mesh placed by node 2 of 2"},
      {head + prim(0) + "morph\n" + prim(0) + " bone 0\n", "line 9: morph element 1 differs from the drawn mesh"},
      // Found by fuzzing: node parents the reader refuses (itself, a loop, past the nodes).
      {"version 14\nmaterial\nnode parent 0\nmesh node 0\n" + prim(0), "line 3: node parents form a loop"},
      {"version 14\nmaterial\nnode parent 1\nnode parent 0\nmesh node 0\n" + prim(0),
       "line 3: node parents form a loop"},
      {"version 14\nmaterial\nnode\nnode parent 2\nmesh node 0\n" + prim(0), "line 4: node parent 2 of 2 nodes"},
      {"version 14\nmaterial\nnode parent 1\nnode\nmesh node 0\n" + prim(0), nullptr},
      // Found by fuzzing: bones need the scene's nodes.
      {"version 14\nmaterial\nmesh node 0\n bone 0\n" + prim(0), "line 3: skinned mesh in a scene without nodes"},
  };
  for (const auto& c : cases) ExpectRefusedOrRead(c.text, c.error);
}

TEST(SceneText, OutOfRangeNumbersAreRefusedWithTheirLine) {
  const std::string mesh = "material\nnode\nmesh node 0\n";
  struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"meshcount 0xFcebFF00FFbbbFbF\n", "line 1: meshcount out of range: 0xFcebFF00FFbbbFbF"},
      {"meshcount 65536\n", "line 1: meshcount out of range: 65536"},
      {"nodecount -1\n", "line 1: nodecount out of range: -1"},
      {"version 256\n", "line 1: version out of range: 256"},
      {"version nan\n", "line 1: version out of range: nan"},
      {"trailer 4294967296\n", "line 1: trailer out of range: 4294967296"},
      {"material\n diffuse 1e30\n", "line 2: diffuse out of range: 1e30"},
      {"material\n alpha 256\n", "line 2: alpha out of range: 256"},
      {"material\n fog 0x1FFFFFFFF 1 2\n", "line 2: fog colour out of range: 0x1FFFFFFFF"},
      {"material\n map 0 t_a animated 70000\n", "line 2: animated out of range: 70000"},
      {"node parent 4294967295\n", "line 1: parent out of range: 4294967295"},
      {"node parent -2\n", "line 1: parent out of range: -2"},
      {"mesh node -1\n", "line 1: node out of range: -1"},
      {"mesh bones 40000\n", "line 1: bones out of range: 40000"},
      {"version 9\n" + mesh + " bone 0\n  sv 0 0 0 0 0 127 1 -1\n", "line 6: skin slot out of range: -1"},
      {"version 9\n" + mesh + " bone 0\n  sv 0 0 0 0 0 200 1 0\n", "line 6: skin normal out of range: 200"},
      {"version 9\n" + mesh + " bone 0\n  sv 0 0 0 0 0 127 -0.5 0\n", "line 6: skin weight out of range: -0.5"},
      {mesh + " bone 70000\n", "line 4: bone out of range: 70000"},
      {mesh + " prim 3 priority 300\n", "line 4: priority out of range: 300"},
      {mesh + " prim 3\n  v 0 0 0 c 0x100000000\n", "line 5: colour out of range: 0x100000000"},
      {mesh + " prim 3\n  raw 1 2 256\n", "line 5: raw byte out of range: 256"},
      {mesh + " prim 3\n  index 0 -1\n", "line 5: index out of range: -1"},
  };
  for (const auto& c : cases) {
    SceneDesc scene;
    std::string error;
    EXPECT_FALSE(ParseSceneText(c.text.c_str(), scene, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // The edges of each range still read.
  SceneDesc scene;
  std::string error;
  EXPECT_TRUE(ParseSceneText("version 9\nmeshcount 65535\ntrailer 0xFFFFFFFF\nmaterial\n diffuse 0xFFFFFFFF\n"
                             "node parent -1\nnode parent 0\nmesh node 0 bones -1\n bone 65535\n"
                             "  sv 0 0 0 -128 0 127 0 65535\n prim 3\n  index 65535 0\n",
                             scene, error))
      << error;
  EXPECT_EQ(scene.meshCount, 65535);
  EXPECT_EQ(scene.trailer, 0xFFFFFFFFu);
  EXPECT_EQ(scene.nodes[0].parent, -1);
  EXPECT_EQ(scene.meshes[0].bones[0].vertices[0].slot, 65535);

  // scenec names the file and the line.
  TempDir tmp;
  tmp.WriteText("big.txt", "version 14\nmeshcount 0xFcebFF00FFbbbFbF\n");
  std::string err;
  EXPECT_EQ(RunScenec(tmp, "'" + tmp.At("big.txt") + "'", err), 1);
  EXPECT_NE(err.find(tmp.At("big.txt") + ":line 2: meshcount out of range"), std::string::npos) << err;
  EXPECT_FALSE(tmp.Exists("big.r"));
}
