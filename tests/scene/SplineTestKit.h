#pragma once
// Helpers of the spline and path-following tests: spline template sources
// written in the store compiler's syntax, templates read from them and
// spline actors built over them.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Hash.h"
#include "engine/core/RDb.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Spline.h"
#include "tests/scene/SceneTestKit.h"

namespace splinetest {

struct P3 {
  f32 x, y, z;
};

// A spline template's section "spl", key by key.
class Source {
 public:
  explicit Source(const char* section = "spl") : section_(section) {}

  // A key name as the compiler takes it (quoted: the names hold blanks).
  static std::string Name(const std::string& name) { return "\"" + name + "\""; }

  // A later key of the same name replaces the earlier one.
  Source& Key(const char* type, const std::string& name, const std::string& value) {
    keys_[name] = std::string(type) + " " + Name(name) + " = " + value + "\n";
    return *this;
  }
  Source& Remove(const std::string& name) {
    keys_.erase(name);
    return *this;
  }
  Source& Count(s32 n) { return Key("s32", "Vtx Num", std::to_string(n)); }
  static std::string V(s32 i, const char* name) { return "Vtx " + std::to_string(i) + " " + name; }
  Source& Pos(s32 i, P3 p) { return Key("29", V(i, "Pos"), Floats(p)); }
  Source& Normal(s32 i, P3 p) { return Key("vec3", V(i, "Normal"), Floats(p)); }
  Source& Weight(s32 i, bool w) { return Key("bool", V(i, "isWeight"), w ? "1" : "0"); }
  Source& Type(s32 i, s32 type) { return Key("u16b", V(i, "Info Type"), std::to_string(type)); }
  Source& Speed(s32 i, f32 v) { return Type(i, VTX_SPEED).Key("distance", V(i, "Info Speed"), Float(v)); }
  Source& MaxSpeed(s32 i, f32 v) { return Type(i, VTX_MAX_SPEED).Key("distance", V(i, "Info Max Speed"), Float(v)); }
  Source& Ace(s32 i, s32 v) { return Type(i, VTX_ACE).Key("int", V(i, "Info Ace"), std::to_string(v)); }
  Source& Command(s32 i, s32 v) { return Type(i, VTX_COMMAND).Key("int", V(i, "Info Command"), std::to_string(v)); }
  Source& Effect(s32 i, u32 id) { return Type(i, VTX_PLAY_EFFECT).Key("u16", V(i, "Info PlayEffect"), std::to_string(id)); }
  // Vertices 0 .. n - 1 at the points, each with a command info (type 3,
  // command 0): a vertex without info type reads as a speed of 0.
  Source& Vertices(const std::vector<P3>& points) {
    Count(static_cast<s32>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) Pos(static_cast<s32>(i), points[i]).Command(static_cast<s32>(i), 0);
    return *this;
  }
  std::string Text() const {
    std::string text = "[" + section_ + "]\n";
    for (const auto& k : keys_) text += k.second;
    return text;
  }

  static std::string Float(f32 v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    return b;
  }
  static std::string Floats(P3 p) { return Float(p.x) + " " + Float(p.y) + " " + Float(p.z); }

 private:
  std::string section_;
  std::map<std::string, std::string> keys_;
};

struct TemplateDeleter {
  void operator()(NodeEvent* t) const { delete t; }
};
typedef std::unique_ptr<NodeSpline, TemplateDeleter> TemplatePtr;

// A spline template read from the source at a revision.
inline TemplatePtr Read(const Source& src, s32 revision = 8, const char* section = "spl") {
  RDb store;
  EXPECT_TRUE(scenetest::LoadStore(store, src.Text(), revision, "spl"));
  NodeEvent* t = NodeEvent::Create(CLASS_SPLINE);
  NodeEvent::Read(t, store, section, CLASS_SPLINE, "spl");
  store.Unload();
  return TemplatePtr(static_cast<NodeSpline*>(t));
}

// A spline actor without pool owning a template read from the source.
inline std::unique_ptr<Spline> MakeSpline(const Source& src, s32 revision = 8) {
  TemplatePtr t = Read(src, revision);
  t->refCount = 1;
  return std::unique_ptr<Spline>(new Spline(nullptr, t.release()));
}

// Points 0 .. n - 1 evenly along the x axis, dx apart (controls included).
inline std::vector<P3> Line(s32 n, f32 dx) {
  std::vector<P3> out;
  for (s32 i = 0; i < n; ++i) out.push_back({dx * static_cast<f32>(i), 0.0f, 0.0f});
  return out;
}

}  // namespace splinetest
