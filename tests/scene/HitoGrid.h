// A checkpoint network of our own for tests and benchmarks: a square grid of
// crossings, built in memory without a description file.
#pragma once

#include <vector>

#include "engine/scene/BufHito.h"

// A square grid of n x n crossings 1000 apart; a way of two pieces joins each
// pair of neighbouring crossings, and at every crossing each way's end has an
// active gate into every other way meeting there.
struct HitoGrid {
  std::vector<std::vector<HitoPoint>> points;
  std::vector<std::vector<HitoGate>> gates;
  std::vector<HitoWay> ways;

  explicit HitoGrid(int n) {
    struct Edge {
      int a, b;
    };
    std::vector<Edge> edges;
    auto node = [n](int i, int j) { return i * n + j; };
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (j + 1 < n) edges.push_back({node(i, j), node(i, j + 1)});
        if (i + 1 < n) edges.push_back({node(i, j), node(i + 1, j)});
      }
    auto pos = [n](int k) {
      RVector p;
      p.Set(1000.0f * (k % n), 0.0f, 1000.0f * (k / n));
      return p;
    };
    points.resize(edges.size());
    gates.resize(edges.size());
    for (size_t e = 0; e < edges.size(); ++e) {
      const RVector a = pos(edges[e].a), b = pos(edges[e].b);
      RVector d;
      RVector::Sub(d, b, a);
      RVector dir;
      RVector::Scale(dir, d, 0.001f);
      for (int i = 0; i < 3; ++i) {
        HitoPoint p{};
        RVector::MulAdd(p.pos, a, d, 0.5f * i);
        p.dir = dir;
        p.width = 500.0f;
        p.id = HITO_NO_ID;
        p.length = i ? 500.0f : 0.0f;
        points[e].push_back(p);
      }
    }
    for (size_t e = 0; e < edges.size(); ++e)
      for (size_t f = 0; f < edges.size(); ++f) {
        if (e == f) continue;
        for (int endE = 0; endE < 2; ++endE)
          for (int endF = 0; endF < 2; ++endF) {
            const int at = endE ? edges[e].b : edges[e].a;
            if (at != (endF ? edges[f].b : edges[f].a)) continue;
            HitoGate g{};
            g.pos = pos(at);
            g.normal = points[f][0].dir;
            g.halfWidth = 200.0f;
            g.target = static_cast<u16>(f);
            g.number = 1;
            g.flags = static_cast<u8>((endE ? HITO_GATE_AT_LAST : HITO_GATE_AT_FIRST) |
                                      (endF ? HITO_GATE_ENTER_LAST : HITO_GATE_ENTER_FIRST));
            gates[e].push_back(g);
          }
      }
    for (size_t e = 0; e < edges.size(); ++e)
      ways.push_back({points[e].data(), gates[e].data(), 1000.0f, 3, static_cast<u8>(gates[e].size()), 0});
    ways.push_back({nullptr, nullptr, 0.0f, 0, 0, 0});
  }
};
