#pragma once
// Helpers of the timeline and entity tests: a recorder of what sound keys
// ask of the sound engine, tracks built in code, and data roots holding
// scenes and animation files.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/device/Sfx.h"
#include "engine/scene/REventTable.h"
#include "tests/support/TempDir.h"
#include "tools/lib/AnimWriter.h"
#include "tools/lib/SceneWriter.h"

namespace timelinetest {

// Every sound request as one line: "sfx play <name>", "music <name>", ...
class SoundRecorder {
 public:
  SoundRecorder() {
    s_self = this;
    TimelineSoundHooks h;
    h.getSfx = [](const char* name) -> Sfx* {
      s_self->log.push_back(std::string("sfx get ") + name);
      Sfx* s = new Sfx;
      s->name = name;
      s_self->made.push_back(s);
      return s;
    };
    h.releaseSfx = [](Sfx* s) { s_self->log.push_back(std::string("sfx release ") + s->name.GetName()); };
    h.playSfx = [](Sfx* s) { s_self->log.push_back(std::string("sfx play ") + s->name.GetName()); };
    h.stopSfx = [](Sfx* s) { s_self->log.push_back(std::string("sfx stop ") + s->name.GetName()); };
    h.playMusic = [](const char* name, f32 fade) {
      s_self->log.push_back(std::string("music '") + name + "' " + std::to_string(static_cast<int>(fade * 10 + 0.5f)));
    };
    h.isMusicPlaying = [](const char* name) { return s_self->playing == name; };
    h.playSoundActor = [](Actor*) { s_self->log.push_back("actor play"); };
    h.stopSoundActor = [](Actor*, f32) { s_self->log.push_back("actor stop"); };
    saved_ = Timeline_SetSoundHooks(&h);
  }
  ~SoundRecorder() {
    Timeline_SetSoundHooks(&saved_);
    for (Sfx* s : made) delete s;
    s_self = nullptr;
  }
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;

  std::vector<std::string> log;
  std::vector<Sfx*> made;
  std::string playing;  // the music IsMusicPlaying reports

 private:
  static inline SoundRecorder* s_self = nullptr;
  TimelineSoundHooks saved_;
};

inline void AddVec(REvent* e, s16 t, f32 x, f32 y, f32 z) {
  const KeyVec3 v = {{x, y, z}};
  e->AddKey(&v, sizeof v, t, false);
}
inline void AddQuat(REvent* e, s16 t, const RQuat& q) { e->AddKey(&q, sizeof q, t, false); }
inline void AddAction(REvent* e, s16 t, u16 cmd, u32 param = 0) {
  RKeyAction a;
  a.cmd = cmd;
  a.param = param;
  e->AddKey(&a, sizeof a, t, false);
}
inline void AddSound(REvent* e, s16 t, u16 cmd, const char* name) {
  RKeySound s;
  std::memset(&s, 0, sizeof s);
  s.cmd = cmd;
  s.name.Set(name);
  e->AddKey(&s, sizeof s, t, false);
}

// A data root with "/objects": scenes written from scenec text and
// animation files from ranc text.
class AssetRoot {
 public:
  AssetRoot() { ::mkdir((dir.path + "/objects").c_str(), 0755); }
  void Scene(const std::string& name, const std::string& text) {
    SceneDesc desc;
    std::string error;
    ASSERT_TRUE(ParseSceneText(text.c_str(), desc, error)) << error;
    ASSERT_TRUE(WriteSceneFile(desc, (dir.path + "/objects/" + name + ".r").c_str(), &error)) << error;
  }
  void Anim(const std::string& name, const std::string& text) {
    AnimSpec spec;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseAnimText(text, name.c_str(), spec, errors)) << (errors.empty() ? "" : errors[0]);
    dir.Write("objects/" + name + ".ran", EncodeAnim(spec));
  }
  TempDir dir;
};

// A scene of n nodes in a chain below the first, each placing one
// triangle mesh.
inline std::string NodeScene(int nodes) {
  std::string s = "version 14\nmaterial\n  flags 0x10\n";
  for (int i = 0; i < nodes; ++i) s += "node name n" + std::to_string(i) + "\n";
  for (int i = 0; i < nodes; ++i)
    s += "mesh node " + std::to_string(i) + " box 0 0 0 1 1 1\n  prim 3 material 0\n    v 0 0 0\n    v 1 0 0\n    v 0 1 0\n";
  return s;
}

}  // namespace timelinetest

#include "engine/core/RFile.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Entity.h"
#include "engine/scene/NodePool.h"

namespace timelinetest {

// An entity of the pool placed by the scene of that name (from "/objects"),
// with a template of its own; flags go to the template's flag word.
inline Entity* MakeEntity(NodePool& pool, const char* scene, u16 flags = 1) {
  NodeEvent* t = TemplateList_Get("", CLASS_ENTITY << 16);
  t->id = scene;
  t->flag0 = flags;
  Actor* a = pool.CreateActor(t);
  RFile::ChangeDir("/", false);
  if (!a) {
    TemplateList_Release(t);
    return nullptr;
  }
  a->SetId(pool.GetIdGen().NewID());
  return static_cast<Entity*>(a);
}

}  // namespace timelinetest
