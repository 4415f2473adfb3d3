#pragma once
// Wavefront OBJ (+MTL) geometry as a scene description for the scene writer.
//
// Every "o" or "g" statement starts a mesh (groups without faces are left
// out; faces before the first group form a mesh named after the file). Each
// mesh gets a node of its own at the origin, carrying the group's name. The
// faces of a mesh are fan-split into triangles and gathered into one
// triangle-list primitive per material (a further one each 65535 vertices):
// draw type 21 (texture coordinates, normal) when any of its vertices has a
// texture coordinate, else type 20 (normal). A vertex without "vn" takes the
// normal of its face. OBJ is right-handed with z towards the viewer; the
// engine's z points into the screen, so z of positions and normals is
// negated and each triangle's corners are taken the other way round, which
// keeps the faces' front sides (front faces wind as the engine's do).
//
// "mtllib" files (relative to the OBJ file) give the materials, all of them
// in the order they are defined; faces without "usemtl" use a white material
// added after those read so far. Kd, Ka (default: Kd), Ks, Ke, Ns, d / Tr, illum 0 (unlit) and
// map_Kd (its last word, stored as written, repeating in u and v) are read;
// other MTL statements are ignored.
#include <string>

#include "engine/core/Types.h"
#include "tools/lib/SceneWriter.h"

// Reads the OBJ file at path into out, laid out for the given format version.
// False with "<file>:line N: reason" (or "<file>: reason") in error.
bool ReadObjScene(const std::string& path, u32 version, SceneDesc& out, std::string& error);
// The same for OBJ text already read from path (material libraries are
// still read from beside path).
bool ReadObjText(const std::string& text, const std::string& path, u32 version, SceneDesc& out,
                 std::string& error);
