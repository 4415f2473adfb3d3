#pragma once
// A screen's sprite table.
//
// Placeholder until sprite tables are built: a table holds no sprites.
class OAM_Class {
 public:
  void Clear();
  void Flush();
};
