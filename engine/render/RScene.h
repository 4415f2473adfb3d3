#pragma once
// Scenes and the scene list.
//
// An RScene is one loaded model file: meshes placed by transform nodes (or by
// positions of their own) and the materials their primitives use. Scenes are
// shared by name through one global list of 1024 slots: the first request
// loads "<name>.r", later requests share the scene or, with flags, get a
// private copy with its own nodes (and, with flag 0x4, the source's
// materials).
#include <cstddef>
#include <memory>

#include "engine/core/Hash.h"
#include "engine/core/RResourceList.h"
#include "engine/core/Types.h"

class RMaterial;
class RMesh;
struct RPivot;
struct RMatrix;

enum : u16 {
  SCENE_SHARED_MATERIALS = 0x4,  // the material array belongs to another scene
  SCENE_CLONE = 0x8000           // made by Clone (never the scene a name first loaded)
};

class RScene {
 public:
  Hash name;
  u16 refCount;
  u16 meshCount;
  u16 nodeCount;
  u16 materialCount;
  u16 flags;
  RMesh* meshes;
  RPivot* nodes;
  RMaterial* materials;
  // The file's bytes a load read (null for a scene made otherwise or read
  // through a window): the primitives' vertex and index blocks lie in them
  // (Primitive::borrowed), so they live as long as the meshes and are let
  // go after them.
  std::unique_ptr<u8[]> fileBytes;

  RScene();
  ~RScene();
  RScene(const RScene&) = delete;
  RScene& operator=(const RScene&) = delete;

  // List entry points: load "<name>.r", or copy a listed scene.
  static RScene* Load(const Hash& key, u16 flags) { (void)flags; return LoadFromName(key); }
  static RScene* Clone(RScene* source, u16 flags) { return source ? source->Clone(flags) : nullptr; }

  // Null for the empty name, names beginning with "hlp_", a file that cannot
  // be read and a file without meshes (logged "<file>: Scene resource not
  // found!").
  static RScene* LoadFromName(const Hash& key);
  // Names beginning with "hlp_": the editors' helper shapes, never loaded
  // (so never in the scene list either).
  static bool IsHelperName(const char* name) {
    return name && name[0] == 'h' && name[1] == 'l' && name[2] == 'p' && name[3] == '_';
  }
  // Reads a scene file (what the scene held before is freed first, its
  // name kept); trailer (when given) gets the u32 that may follow the
  // records. The file's bytes are read into fileBytes in a few large reads
  // and the primitives' blocks stay in them. False with a log line naming
  // the file for a missing or bad file; what was allocated stays until Free.
  bool LoadFile(const char* fileName, u32* trailer = nullptr);
  // A scene from bytes in memory (same rules as LoadFile; name for the log).
  // windowBytes 0 copies them into fileBytes as a file is read, in pieces of
  // at least pieceBytes (0: the reader's choice); another window size reads
  // them through a window of that size instead, each block copied into one
  // of its own (fileBytes stays null).
  bool LoadMemory(const void* data, u32 size, const char* name, u32* trailer = nullptr, u32 windowBytes = 0,
                  u32 pieceBytes = 0);
  void Free();
  // A new, unnamed copy with its own nodes and meshes; flags 0x4 shares the
  // materials. Null when memory runs out.
  RScene* Clone(u16 cloneFlags) const;
  // The listed scene of that name, or an unlisted scene with one empty mesh
  // of box (-256, -256, -256) + (512, 512, 512).
  static RScene* CreatePlaceholder(const Hash& key);

  void Draw(u32 priorityOffset);
  void DrawAll();
  void DrawFirstMesh();
  void DrawBoxes();
  void UpdateNodes();
  void ClearNodeFlag(u16 bits);
  void SetNodeUserData(u32 data);
  void AttachRoots(RPivot* parent);
  void ComputeLocalRotations();
  bool HasStrips() const;
  bool HasSkin() const;
  void SetMaterialFlag(u32 bits);
  void ClearMaterialFlag(u32 bits);
  void SetReflectionAmount(u8 percent);
  void SetAlpha(u32 alpha);
  bool SetVertexColor(u32 colour);
  void SetColor(u32 colour);
  void SetColors(u32 ambient, u32 diffuse);
  void SetTexAnimSpeed(f32 speed);
  void ScaleTexAnimSpeed(f32 f);
  u32 GetPrimitiveCount() const;
  u32 GetVertexCount() const;
  // Corner and size of the box around every mesh box, placed.
  void GetBox(f32 out[6]) const;
  // Scales the whole scene by s: material fog ranges, node positions (every
  // node's flags cleared, then the nodes updated), and every float position,
  // skin vertex position, own position, box and primitive centre of every
  // mesh and of its morph chain.
  void Scale(f32 s);
  // Moves the geometry of every mesh (not the morph chains) by m, and every
  // node's world placement: world = world followed by m, its local transform
  // rebuilt from that (relative to its parent's new world matrix), world and
  // local caches invalidated.
  void Transform(const RMatrix& m);
  // Nearest hit of the half-line over every mesh; distance (in/out) and
  // normal (may be null) are those of the nearest hit.
  bool RayIntersect(const f32 origin[3], const f32 direction[3], f32* distance, f32* normal) const;
  // The half-line from the renderer camera's eye through a centred screen
  // pixel against every mesh.
  bool PickScreen(const s32 pixel[2], f32* distance, f32* normal) const;
  // Puts the contents of mesh in place of mesh index, keeping the placement
  // that was there. The contents are exchanged: mesh receives the replaced
  // ones and frees them when it is destroyed; primitive blocks lying in a
  // scene's file bytes are copied into blocks of their own first, so that
  // neither side depends on the other's bytes. False (logged) for a bad
  // index, a null mesh or no memory for those copies.
  bool ReplaceMesh(s32 index, RMesh* mesh);
  // Logs "<*| > <texture name> (<primitives using the material>)" for every
  // texture of every material.
  void DumpMaterials() const;
  RMesh* NextMesh(RMesh* mesh);
  RMesh* PrevMesh(RMesh* mesh);
  RMesh* NextMeshWrap(RMesh* mesh);
  static void SetConfigDir(const char*) {}

 private:
  // Frees what the scene holds before a load, keeping its name.
  void Unload();
  // After a copy: a placement node, skin node array or material that does
  // not lie in this scene's arrays becomes null.
  void DropForeignPointers(RMesh& mesh) const;
};

// Lists of meshes of one scene by group. lists holds, for each group, a
// count followed by that many mesh indices; starts[g] is where group g's
// list begins in lists (in u16 words), negative for an empty group.
struct MeshGroup {
  RScene* scene;
  const u16* lists;
  u32 listWords;  // length of lists
  const s16* starts;
  u16 groupCount;

  // The count of the group's list; 0 for an empty group, a group past
  // groupCount and a list that does not fit lists (logged).
  s32 GetCount(s32 group) const;
  // Each listed mesh, translated by the first three floats of its placement
  // and queued at priority offset 0 when visible. Indices past the scene's
  // meshes are skipped.
  void Draw(s32 group) const;
};

typedef RResourceList<RScene*> RSceneList;

// The global scene list (1024 slots).
RSceneList& GetSceneList();
RScene* FindScene(const Hash& key);
RScene* GetScene(const Hash& key, u16 flags = 0);
// Drops one reference of the scene that holds the name: the scene the name
// first loaded, never a clone that shares its name. 2 when none is listed.
int ReleaseSceneByName(const Hash& key);
