/*
 * Fills one particle system's parameter block from a level database. Load first builds and loads
 * the emitter from the "<name>_Emitter_<n>" record, then reads each parameter from
 * "<name>_System_<n>", using defaults or zero for missing keys, and finally loads the drawn
 * resource that PSType selects. Textures come from the "/atom" folder; meshes are the first mesh
 * of a scene in "/objects". Both are stored in specialData, whose ownership depends on PSType:
 * ReleaseData deletes a texture but releases a mesh's scene by name. For this reason Load releases
 * the old data before it assigns the new type.
 */
#include "engine/render/ParticlesSystemData.h"

#include <cmath>
#include <cstring>

#include "engine/core/FastString.h"
#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/render/RMesh.h"
#include "engine/render/RTexture.h"

namespace {

// Any type not listed here, including an unknown value read from the record, gets the plain base
// emitter.
ParticleEmitter* MakeEmitter(u8 type) {
  switch (type) {
    case EMITTER_CUBE:
      return new CubeEmitter;
    case EMITTER_SPHERE:
      return new SphereEmitter;
    case EMITTER_CYLINDER:
      return new CylinderEmitter;
    case EMITTER_MESH:
      return new MeshEmitter;
    default:
      return new ParticleEmitter;
  }
}

// Pushes the folder stack and enters a folder for the length of a load.
class DirScope {
 public:
  // The stack is pushed before the folder changes, so the pop in the destructor restores the
  // previous folder on every return path of a load.
  explicit DirScope(const char* path) {
    RFile::PushDir(true);
    RFile::ChangeDir(path, false);
  }
  ~DirScope() { RFile::PopDir(true); }
  DirScope(const DirScope&) = delete;
  DirScope& operator=(const DirScope&) = delete;
};

// True when the record holds the key; otherwise warns that the default
// (as text) is used.
bool HasKeyOrWarn(RDb* db, const char* key, const char* record, const char* used) {
  if (db->GetKey(key, record)) return true;
  LogWarning(LOG_ENGINE, "%s: no \"%s\", %s used", record, key, used);
  return false;
}

}  // namespace

// The pointers start null before SetDefaults runs, because SetDefaults resets the emitter only
// when one exists.
ParticlesSystemData::ParticlesSystemData() : texScale(0.0f), specialData(nullptr), emitter(nullptr) {
  SetDefaults(PS_FLAT);
}

// ReleaseData runs while PSType still says how specialData is owned.
ParticlesSystemData::~ParticlesSystemData() {
  ReleaseData();
  delete emitter;
  emitter = nullptr;
  Name.name = "";
  specialDataStr.name = "";
}

void ParticlesSystemData::SetDefaults(u8 type) {
  Name.name = "";
  specialDataStr.name = "";
  NumAtom = 10;
  Birthrate = 1.0f;
  Size = 256.0f;
  SizeVar = 0.0f;
  EndSize = 256.0f;
  EndSizeVar = 0.0f;
  GrowFor = 0.0f;
  FadeFor = 0.0f;
  colors[0].Set(255.0f, 255.0f, 255.0f, 255.0f);
  colors[1].Set(0.0f, 0.0f, 0.0f, 255.0f);
  colors[2].Set(0.0f, 0.0f, 0.0f, 0.0f);
  Blending = 164;
  LifeTime = 1.0f;
  LifeTimeVar = 0.0f;
  Speed = 0.0f;
  SpeedVar = 0.0f;
  IniRot2D = 0.0f;
  IniRot2DVar = 0.0f;
  Spin = 0.0f;
  SpinVar = 0.0f;
  Yaw = 0.0f;
  YawVar = 0.0f;
  Pitch = 0.0f;
  PitchVar = 0.0f;
  Gravity = 0.0f;
  bCyclic = 1;
  bCollision = 0;
  PSType = type;
  specialData = nullptr;
  if (emitter) emitter->Reset();
}

// At most NAME_CAPACITY - 1 bytes are copied, so the zero-filled buffer always stays terminated.
// For example, with a capacity of 32, a 40-byte value keeps its first 31 bytes. A missing or empty
// key gives the empty name.
void ParticlesSystemData::ReadName(RDb* db, const char* key, const char* record, Hash& out) {
  const RDb::KeyRef k = db->GetKey(key, record);
  char text[Hash::NAME_CAPACITY] = {};
  if (k && k->size) {
    const u32 n = k->size < sizeof text - 1 ? k->size : static_cast<u32>(sizeof text - 1);
    std::memcpy(text, k->value, n);
  }
  out = text;
}

void ParticlesSystemData::Load(RDb* db, const char* name, s32 index, s32 forceType) {
  FastString<256> section;
  // For name "fire" and index 2, the records are "fire_Emitter_2" and then "fire_System_2". Both
  // use the same buffer, so the emitter must finish loading before the second Printf overwrites
  // it.
  section.Printf("%s_Emitter_%d", name, index);
  // The previous emitter is deleted and a new one is built, so the emitter's shape may change with
  // every load.
  delete emitter;
  emitter = MakeEmitter(GetEmitterType(db, section.c_str()));
  emitter->Load(db, section.c_str());

  section.Printf("%s_System_%d", name, index);
  const char* rec = section.c_str();
  ReadName(db, "Name", rec, Name);
  // A system without a particle count or a life would divide by zero and
  // show nothing: those two keep their defaults when missing.
  NumAtom = HasKeyOrWarn(db, "NumAtom", rec, "10") ? static_cast<u32>(db->Get<s32, 9>("NumAtom", rec, 0)) : 10;
  Birthrate = db->Get<f32, 2>("Birthrate", rec, 0.0f);
  Size = db->Get<f32, 4>("Size", rec, 0.0f);
  SizeVar = db->Get<f32, 4>("SizeVar", rec, 0.0f);
  EndSize = db->Get<f32, 4>("EndSize", rec, 0.0f);
  EndSizeVar = db->Get<f32, 4>("EndSizeVar", rec, 0.0f);
  GrowFor = db->Get<f32, 1>("GrowFor", rec, 0.0f);
  FadeFor = db->Get<f32, 1>("FadeFor", rec, 0.0f);
  // The StartColor/EndColor pair takes precedence over color0..color2, and in that case colors[2]
  // keeps its previous value. A missing colour reads as -1, which has every bit set.
  if (db->GetKey("StartColor", rec)) {
    colors[0].FromU32(static_cast<u32>(db->Get<s32, 9>("StartColor", rec, -1)));
    colors[1].FromU32(static_cast<u32>(db->Get<s32, 9>("EndColor", rec, -1)));
  } else {
    for (int i = 0; i < 3; ++i) {
      FastString<16> key;
      key.Printf("color%d", i);
      colors[i].FromU32(static_cast<u32>(db->Get<s32, 10>(key.c_str(), rec, -1)));
    }
  }
  Blending = static_cast<u32>(db->Get<s32, 9>("Blending", rec, 164));
  LifeTime = HasKeyOrWarn(db, "LifeTime", rec, "1.0") ? db->Get<f32, 2>("LifeTime", rec, 0.0f) : 1.0f;
  LifeTimeVar = db->Get<f32, 2>("LifeTimeVar", rec, 0.0f);
  Speed = db->Get<f32, 4>("Speed", rec, 0.0f);
  SpeedVar = db->Get<f32, 4>("SpeedVar", rec, 0.0f);
  IniRot2D = db->Get<f32, 6>("IniRot2D", rec, 0.0f);
  IniRot2DVar = db->Get<f32, 6>("IniRot2DVar", rec, 0.0f);
  Spin = db->Get<f32, 6>("Spin", rec, 0.0f);
  SpinVar = db->Get<f32, 6>("SpinVar", rec, 0.0f);
  Yaw = db->Get<f32, 6>("Yaw", rec, 0.0f);
  YawVar = db->Get<f32, 6>("YawVar", rec, 0.0f);
  Pitch = db->Get<f32, 6>("Pitch", rec, 0.0f);
  PitchVar = db->Get<f32, 6>("PitchVar", rec, 0.0f);
  Gravity = db->Get<f32, 4>("Gravity", rec, 0.0f);
  bCyclic = static_cast<u8>(db->Get<bool, 14>("bCyclic", rec, 0));
  bCollision = static_cast<u8>(db->Get<bool, 14>("bCollision", rec, 0));

  // Special data of an earlier load is released, not lost.
  ReleaseData();
  // A forced type skips all loading, so specialData stays null after the release above.
  if (forceType != -1) {
    PSType = static_cast<u8>(forceType);
    return;
  }
  PSType = db->Get<u8, 7>("PSType", rec, 0);
  // Type values above PS_TYPE_LAST load nothing, and trail and facing systems get no special data.
  if (PSType > PS_TYPE_LAST) return;
  if (PSType == PS_MESH)
    LoadMesh(db, rec);
  else if (PSType != PS_TRAIL && PSType != PS_FACING)
    LoadTexture(db, rec);
}

bool ParticlesSystemData::IsSpriteName(const char* name) {
  FastString<32> prefix;
  const s32 length = static_cast<s32>(std::strlen(name));
  // Only the first two characters are compared with "s_" (fewer when the name is shorter), and the
  // comparison is made through their hashes.
  prefix.Copy(name, 0, length < 2 ? length : 2);
  return Hash::Compute(prefix.c_str()) == Hash::Compute("s_");
}

RTexture* ParticlesSystemData::MakeTexture(const char* name, bool pixelUnits) {
  RTexture* texture = new RTexture;
  if (pixelUnits) texture->SetFlags(TEXTURE_PIXEL_UNITS);
  // When the load fails, the texture is deleted here, so callers hold either a loaded texture or
  // null.
  if (texture->Load(name)) return texture;
  delete texture;
  return nullptr;
}

bool ParticlesSystemData::ReadSpecialName(RDb* db, const char* record) {
  ReadName(db, "specialDataStr", record, specialDataStr);
  texScale = 0.0f;
  specialData = nullptr;
  return !specialDataStr.IsEmpty();
}

void ParticlesSystemData::LoadTexture(RDb* db, const char* record) {
  if (!ReadSpecialName(db, record)) return;
  DirScope dir("/atom");
  const char* name = specialDataStr.GetName();
  // Sprite pictures load in pixel units and get no texScale. Other textures get a scale from the
  // sizes that Load has already read.
  if (IsSpriteName(name)) {
    specialData = MakeTexture(name, true);
  } else {
    specialData = MakeTexture(name, false);
    if (specialData) ComputeTexScale();
  }
}

RMesh* ParticlesSystemData::PrepareMesh(RScene* scene) {
  if (!scene || !scene->meshCount || !scene->meshes) return nullptr;
  RMesh* mesh = &scene->meshes[0];
  // The speeds belong to the shared scene: scale them only once.
  if (!(scene->flags & SCENE_PARTICLE_SPEED_SCALED)) {
    mesh->ScaleTexAnimSpeed(PARTICLE_MESH_TEX_SPEED);
    scene->flags |= SCENE_PARTICLE_SPEED_SCALED;
  }
  return mesh;
}

void ParticlesSystemData::LoadMesh(RDb* db, const char* record) {
  if (!ReadSpecialName(db, record)) return;
  DirScope dir("/objects");
  RScene* scene = GetSceneList().Get(specialDataStr, 0);
  specialData = PrepareMesh(scene);
  // A scene without a mesh is kept by nobody.
  if (scene && !specialData) ReleaseSceneByName(specialDataStr);
}

void ParticlesSystemData::ComputeTexScale() {
  RTexture* texture = GetTexture();
  if (!texture) return;
  const f32 a = Size + SizeVar;
  const f32 b = EndSize + EndSizeVar;
  const f32 m = a > b ? a : b;
  const f32 w = static_cast<f32>(texture->GetWidth());
  const f32 h = static_cast<f32>(texture->GetHeight());
  // For example, with Size 256, SizeVar 0, EndSize 128 and EndSizeVar 64, m is 256; a 64x64
  // texture then gives sqrt(4096 / 65536) * 0.6 = 0.15. When the largest size is zero, the result
  // is 0 instead of a division by zero.
  texScale = m != 0.0f ? std::sqrt(w * h / (m * m)) * 0.6f : 0.0f;
}

void ParticlesSystemData::ReleaseData() {
  if (!specialData) return;
  // A mesh belongs to its shared scene, which is released by name. For any other known type the
  // pointer is a texture owned and deleted here.
  if (PSType == PS_MESH) {
    ReleaseSceneByName(specialDataStr);
  } else if (PSType <= PS_TYPE_LAST) {
    delete static_cast<RTexture*>(specialData);
  } else {
    LogError(LOG_ENGINE, "ParticleSystemData type unknown; can't destroy data");
  }
  specialData = nullptr;
}
