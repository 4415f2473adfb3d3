#pragma once
// Writing scene files (".r") of any format version 0 to 14 from a plain
// description. Used by the scenec tool, by tests and by the fuzz seeds; the
// reader is RScene::LoadFile.
//
// The description holds what each version can carry; fields a version does
// not store are left out of the bytes. Vertex data is given as the in-memory
// blocks ({u16 n; u16 0; n vertices}, ended by a zero u32) for version 5 and
// later; for version 4 and earlier the writer stores only the vertices of the
// single block.
#include <string>
#include <vector>

#include "engine/core/Types.h"

struct SceneTexRef {
  std::string name;   // empty: no texture
  u32 flags = 0;
  u16 animated = 0;
  u16 frameRate = 0;  // 8.8 fixed point, written when animated
  u32 scroll = 0;
};

struct SceneMaterialDesc {
  u32 specular = 0xFFFFFFFF;
  u32 emission = 0xFF000000;
  u32 flags = 0x10;    // version 6+: render flags; version 5-: old flags
  u8 shininess = 0;
  u8 alpha = 255;
  u32 ambient = 0xFFFFFFFF;
  u32 diffuse = 0xFFFFFFFF;
  u32 fogColor = 0;
  f32 fogStart = 256.0f, fogEnd = 128000.0f;
  SceneTexRef maps[6];
};

struct SceneSkinVertexDesc {
  f32 position[3] = {0, 0, 0};
  f32 normal[3] = {0, 0, 0};  // unit normal has length 127
  f32 weight = 1.0f;          // 0..1
  u16 slot = 0;
};

struct SceneBoneDesc {
  u16 node = 0;
  std::vector<SceneSkinVertexDesc> vertices;
};

struct ScenePrimitiveDesc {
  u16 vertexCount = 0;
  u16 stride = 0;
  u8 priority = 0;
  std::vector<u8> indexBytes;  // version 14+: raw index data
  std::vector<u16> indices;    // version 13-: one u16 per vertex (skinned meshes)
  f32 texSpeed = 1.0f;
  std::vector<u8> vertexBytes; // see the header comment
  u32 material = 0;
  u32 type = 0;
  f32 centre[3] = {0, 0, 0};
};

struct SceneMeshDesc {
  std::vector<f32> positions;  // 3 per position
  std::vector<u32> normals;    // packed
  s16 boneCountOverride = 0;   // non-zero: written in place of the bone count
  u16 bufferSize = 0;          // version 10+
  std::vector<SceneBoneDesc> bones;
  u16 flags = 0;
  std::vector<ScenePrimitiveDesc> primitives;
  u32 node = 0;
  f32 position[3] = {0, 0, 0};  // scenes without nodes
  f32 box[6] = {0, 0, 0, 1, 1, 1};
  f32 weight = 0.0f;            // version 11+
  // Version 11+: the rest of the morph chain, written after this record.
  std::vector<SceneMeshDesc> chain;
};

struct SceneNodeDesc {
  f32 rotation[3] = {0, 0, 0};  // version 8+: Euler angles in radians
  f32 matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};  // version 7 and older
  f32 position[3] = {0, 0, 0};
  f32 scale[3] = {1, 1, 1};
  s32 parent = -1;
  std::string name;             // version 13+
};

struct SceneDesc {
  u32 version = 14;
  bool signature = true;        // versions 0 and 1 may go without
  u8 contentFlag = 0;           // version 12+
  bool negativeMeshCount = false;  // write the mesh count negated (version 1 marker)
  std::vector<SceneMeshDesc> meshes;
  std::vector<SceneNodeDesc> nodes;
  std::vector<SceneMaterialDesc> materials;
  // Counts written in the header; -1 writes the size of the array.
  s32 meshCount = -1, nodeCount = -1, materialCount = -1;
  bool hasTrailer = false;
  u32 trailer = 0;
};

// The bytes of the scene file; empty (with a log line) when the description
// cannot be written in its version.
std::vector<u8> WriteScene(const SceneDesc& scene);
// Writes the scene file to a host path whole or not at all (AtomicFile): on a
// failure the previous file stays and error (when given) names the file and
// the reason.
bool WriteSceneFile(const SceneDesc& scene, const char* path, std::string* error = nullptr);

// Vertex data of one block of float vertices of the given stride, ended by
// the zero block.
std::vector<u8> SceneVertexBlock(const void* vertices, u16 count, u16 stride);

// Appends one vertex in the layout of a float-position format word (draw
// type format, RVF_ bits): texture coordinates as two s16 (1 = 1024, rounded),
// the colour's bytes R first, the normal as three s8 (unit length 127,
// rounded, clamped) and a zero byte, then the position as three f32. Fields
// the format lacks are left out.
void SceneAppendVertex(std::vector<u8>& out, u32 format, const f32 position[3], const f32 uv[2], u32 colour,
                       const f32 normal[3]);

// Collision meshes. A collision mesh is a mesh whose shared positions are
// its vertices and whose one primitive is a physics primitive (draw type 17,
// never drawn), placed by a node of its own (the reader marks that node as a
// physics node). The primitive's data is the face stream:
//   groups {u16 n; u16 0; n faces}, each of at most 65535 faces, ended by a
//   zero group count (u16 0, u16 0);
//   a face is 20 bytes: vertex indices a, b, c (u16 each), the surface word
//   (u16, 0x3000), the face normal normalise((B - A) x (C - A)) as three f32.
struct SceneCollisionFace {
  u16 a = 0, b = 0, c = 0;
};
enum : u32 { SCENE_COLLISION_TYPE = 17, SCENE_COLLISION_FACE_BYTES = 20 };
// The face stream of faces over positions (3 floats each), groups of at
// most groupLimit faces. Faces naming a position past the end or of zero
// area are refused: empty result and the reason in error.
std::vector<u8> SceneCollisionStream(const std::vector<f32>& positions, const std::vector<SceneCollisionFace>& faces,
                                     std::string& error, u32 groupLimit = 65535);
// Makes mesh the collision mesh of positions and faces (positions, box and
// the one physics primitive); false with the reason in error.
bool SceneSetCollisionMesh(SceneMeshDesc& mesh, const std::vector<f32>& positions,
                           const std::vector<SceneCollisionFace>& faces, std::string& error);
// Turns a drawn mesh of float-position triangle lists (as the OBJ reader
// makes them) into a collision mesh: equal positions are shared, triangles
// of zero area left out. False with the reason in error.
bool SceneMeshToCollision(SceneMeshDesc& mesh, std::string& error);
// OBJ groups whose name begins with this prefix become collision meshes.
extern const char* const kSceneCollisionPrefix;

// Reads a scene description text (the scenec format, one statement a line,
// '#' starts a comment):
//   version N | nosignature | content N | trailer N | meshcount N | nodecount N | materialcount N
//   material            then: specular|emission|ambient|diffuse C, flags F, alpha A,
//                             shininess S, fog C START END, map SLOT NAME [flags F]
//                             [animated RATE8.8] [scroll W]
//   node [name S] [pos X Y Z] [rot X Y Z] [scale X Y Z] [parent I]
//   mesh [node I] [pos X Y Z] [flags F] [box X Y Z W H D] [weight W] [buffer N] [bones N]
//   morph [weight W]    a further element of the last mesh's morph chain
//   position X Y Z | normal PACKED   shared positions and normals of the mesh
//   bone NODE           then: sv X Y Z NX NY NZ WEIGHT SLOT (a skin vertex)
//   prim TYPE [material I] [priority P] [speed S] [stride N]
//   v X Y Z [uv U V] [c COLOUR] [n NX NY NZ]   one vertex in the layout of TYPE
//   index I...          per-vertex skin slots (or raw index data for version 14)
//   raw BYTE...         raw vertex data instead of v lines
//   centre X Y Z
//   collision [name S]  a collision mesh on a node of its own, then:
//   cv X Y Z            one of its vertices
//   cf A B C            one of its faces (vertex indices given before it)
// Numbers may be decimal or 0x hexadecimal. False with "line N: reason" in
// error for a bad line.
bool ParseSceneText(const char* text, SceneDesc& out, std::string& error);
