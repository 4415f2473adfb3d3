#pragma once
// Loading of spatial-partition files for the renderer's partition drawing.
//
// This is the least the physics subsystem offers the renderer until it is
// built: the entry point exists and loads nothing.
#include "engine/render/RPartitionTree.h"

// The partition object (a primitive tree or an octree) built from the file,
// or null when it cannot be loaded; the caller owns the result and destroys
// it with delete.
RPartitionTree* PartitionLoader(const char* fileName);
