#pragma once
// Helpers of the race navigation tests: race descriptions written as rdbc
// source text and loaded from memory, a car transform at a place and heading,
// and a scope that leaves no checkpoint table behind.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/RPivot.h"
#include "engine/scene/BufHito.h"
#include "engine/scene/RaceDescription.h"
#include "tests/scene/SceneTestKit.h"

namespace racetest {

// One way of a source: its points (x y z width id) and gates (cx cy cz nx ny
// nz half-width target number flags), written as rdbc float lists.
struct Way {
  std::vector<std::vector<f32>> points;
  std::vector<std::vector<f32>> gates;
  int flags = 0;
};

inline std::string List(const std::vector<std::vector<f32>>& items) {
  std::string s;
  char buf[64];
  for (const auto& item : items) {
    for (f32 v : item) {
      std::snprintf(buf, sizeof buf, "%.9g ", static_cast<double>(v));
      s += buf;
    }
    s += ", ";
  }
  return s;
}

// The source of a description with the ways, the routes (one list of flags
// per route) and whatever extra text follows.
inline std::string Source(const std::vector<Way>& ways, const std::vector<std::vector<int>>& routes = {},
                          const std::string& extra = "") {
  std::string s = "[Race]\nint Ways = " + std::to_string(ways.size()) + "\nint Routes = " +
                  std::to_string(routes.size()) + "\n";
  for (size_t i = 0; i < ways.size(); ++i) {
    s += "[Way" + std::to_string(i) + "]\nu8 Flags = " + std::to_string(ways[i].flags) + "\n";
    if (!ways[i].points.empty()) s += "20 Points = " + List(ways[i].points) + "\n";
    if (!ways[i].gates.empty()) s += "20 Gates = " + List(ways[i].gates) + "\n";
  }
  for (size_t r = 0; r < routes.size(); ++r) {
    s += "[Route" + std::to_string(r) + "]\n20 Flags =";
    for (int f : routes[r]) s += " " + std::to_string(f);
    s += "\n";
  }
  return s + extra;
}

inline bool Load(RaceDescription& race, const std::string& text, const char* label = "race.bin") {
  const std::vector<u8> image = scenetest::Compile(text);
  return race.LoadFromMemory(image.data(), static_cast<u32>(image.size()), label);
}

// A straight way along +z at x, from z0 to z1 in steps.
inline Way Straight(f32 x, f32 z0, f32 z1, int steps, int flags = 0) {
  Way w;
  w.flags = flags;
  for (int i = 0; i <= steps; ++i) w.points.push_back({x, 0.0f, z0 + (z1 - z0) * i / steps, 1024.0f, -1.0f});
  return w;
}

// A car transform at (x, y, z) heading along the unit (fx, 0, fz): the world
// matrix and the local position agree.
inline RPivot Car(f32 x, f32 y, f32 z, f32 fx, f32 fz) {
  RPivot p;
  p.Reset();
  p.transform.position.Set(x, y, z);
  const f32 len = std::sqrt(fx * fx + fz * fz);
  fx /= len;
  fz /= len;
  // Rows: right, up, forward.
  p.world.m[0] = fz;
  p.world.m[1] = 0.0f;
  p.world.m[2] = -fx;
  p.world.m[3] = 0.0f;
  p.world.m[4] = 1.0f;
  p.world.m[5] = 0.0f;
  p.world.m[6] = fx;
  p.world.m[7] = 0.0f;
  p.world.m[8] = fz;
  p.world.t[0] = x;
  p.world.t[1] = y;
  p.world.t[2] = z;
  return p;
}

// Drops any checkpoint table at the start and the end of a test.
struct CleanTable {
  CleanTable() { BufHito::FreeDynamic(); }
  ~CleanTable() { BufHito::FreeDynamic(); }
};

}  // namespace racetest
