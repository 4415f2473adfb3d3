#pragma once
// Models of rounded parts: a short description of spheres, capsules, boxes
// with rounded edges and tori (sizes, placement, materials, bones, morph
// targets) made into scene descriptions for scenec (ParseSceneText). Used by
// the shapegen tool, its tests and its fuzz target; the scene format itself
// is written by SceneWriter.
//
// Description syntax, one statement a line, '#' starts a comment:
//   scene NAME                  a scene (NAME: letters, digits, '_', '-', '.')
//   let NAME EXPR               a number by name, read as $NAME in any number
//   template NAME ... end       lines kept as written; "use NAME" reads them
//                               there, with the numbers of that moment
//   segments N [M]              round parts' segments around (and along)
//   light X Y Z [AMBIENT] | light off   the shading baked into the colours
//   material NAME [diffuse C] [ambient C] [specular C] [emission C]
//            [flags F] [alpha A] [shininess S] [map TEXTURE]
//   bone NAME [at X Y Z] [parent NAME]  a node, placed by its parent
//   mesh [NAME] [bone NAME] [priority P]  an actor part: its node is the bone
//   sphere MAT at X Y Z radius R [RY RZ] [band TOP BOTTOM]
//   capsule MAT from X Y Z to X Y Z radius R [R2]
//   box MAT at X Y Z size W H D [round R]
//   torus MAT at X Y Z radius R r
//     each part then: [as NAME] [rot X Y Z] [scale X Y Z] [segments N [M]]
//     [colour C] [bone NAME] [blend NAME FROM_X FROM_Y FROM_Z TO_X TO_Y TO_Z]
//   target N [NAME]             morph target N (0..63) of the mesh, then:
//     move PART by DX DY DZ
//     scale PART by SX SY SZ [about X Y Z]
//     turn PART by AX AY AZ [about X Y Z]
//     pull X Y Z radius R by DX DY DZ
//   (PART: a part's "as" name, or * for every part of the mesh)
// Numbers are decimal or 0x hexadecimal, or expressions of numbers, $names,
// + - * / and parentheses written without blanks ($h*1.5+2). Colours (C) are
// written 0xAARRGGBB: alpha, red, green, blue, as a picture tool shows them
// (0xFFFF0000 is an opaque red); the scene file gets them in its own order
// (red in the low byte). Positions are in the scene's space as it stands at
// rest; y points up and the front of a model faces -z (the camera's side).
// Angles are in degrees.
//
// What a scene becomes:
// - Materials in the order given. A part's vertex colour is its colour (else
//   its material's diffuse) times the baked shade of the light, so a model
//   looks round without lights in its level and a texture put on its
//   material keeps the shading.
// - Nodes: the bones in order (a scene without bones gets one, "root").
//   Bones carry no rotation at rest.
// - Meshes in order, each placed by its bone's node; a part's vertices go
//   into one triangle list (draw type 26: texture coordinates, colour,
//   normal, position) per material, in the order the materials first
//   appear among the mesh's parts. Triangles face outwards.
// - A mesh whose parts all follow its own bone is rigid (vertices in the
//   node's space). One with parts on other bones, or blended between two,
//   is skinned: every vertex is a skin slot fed by its bones (weights sum to
//   1; a blend gives the second bone the part of the way from FROM to TO).
// - Targets: a mesh with targets carries the morph chain of its rest copy
//   and targets 0 .. the highest given (a target not given is the rest
//   itself); each target moves the vertices of its parts: "move" by an
//   offset, "scale" and "turn" (angles as "rot") about the part's centre (a
//   capsule's start) or the point given, "pull"
//   the vertices within R of a point by the offset times (1 - (d / R)^2)^2.
//   Skinned meshes take no targets.
//
// Every fault is "line N: reason" (in a template: the use's line too).
#include <string>
#include <vector>

#include "engine/core/Types.h"

struct ShapeLimits {
  u32 maxVertices = 4000000;  // a scene's written vertices, morph copies included
};

struct ShapeMaterial {
  std::string name;
  u32 diffuse = 0xFFFFFFFF, ambient = 0xFFFFFFFF, specular = 0xFF000000, emission = 0xFF000000;
  u32 flags = 0x80;  // unlit: the baked shade is the light
  u8 alpha = 255;
  u8 shininess = 0;
  std::string map;
};

struct ShapeBone {
  std::string name;
  f32 at[3] = {0, 0, 0};     // from the parent
  s32 parent = -1;
  f32 world[3] = {0, 0, 0};  // at rest
};

enum ShapeKind : u8 { SHAPE_SPHERE, SHAPE_CAPSULE, SHAPE_BOX, SHAPE_TORUS };

struct ShapePart {
  ShapeKind kind = SHAPE_SPHERE;
  std::string name;
  u32 material = 0;
  f32 at[3] = {0, 0, 0};      // centre; a capsule's start
  f32 to[3] = {0, 0, 0};      // a capsule's end
  f32 size[3] = {1, 1, 1};    // sphere radii; capsule radii (start, end); box size; torus radii (ring, tube)
  f32 round = 0;              // a box's edge radius
  f32 band[2] = {0, 180};     // a sphere's latitudes from the top, degrees
  f32 rot[3] = {0, 0, 0};     // degrees, applied x, then y, then z
  f32 scale[3] = {1, 1, 1};
  u32 segments[2] = {16, 12};
  bool hasColour = false;
  u32 colour = 0xFFFFFFFF;
  u32 bone = 0;
  s32 blendBone = -1;
  f32 blendFrom[3] = {0, 0, 0}, blendTo[3] = {0, 0, 0};
};

struct ShapeDeform {
  enum Kind : u8 { MOVE, SCALE, TURN, PULL } kind = MOVE;
  s32 part = -1;             // -1: every part of the mesh
  f32 by[3] = {0, 0, 0};     // offset, scale factors or angles (degrees)
  bool hasPoint = false;     // SCALE, TURN: about the point; PULL: always
  f32 point[3] = {0, 0, 0};
  f32 radius = 0;
};

struct ShapeTarget {
  u32 index = 0;
  std::string name;
  std::vector<ShapeDeform> deforms;
};

struct ShapeMesh {
  std::string name;
  u32 bone = 0;
  u8 priority = 0;
  std::vector<ShapePart> parts;
  std::vector<ShapeTarget> targets;
};

struct ShapeScene {
  std::string name;
  int line = 0;
  std::vector<ShapeMaterial> materials;
  std::vector<ShapeBone> bones;
  std::vector<ShapeMesh> meshes;
  bool shade = true;
  f32 light[3] = {-0.35f, 0.75f, -0.55f};  // towards the light
  f32 ambient = 0.55f;
};

// Reads a description; false with "line N: reason" in error.
bool ParseShapeText(const char* text, std::vector<ShapeScene>& out, std::string& error);

// The scene description of one scene (scenec's format); false with the
// reason in error (a material run past a triangle list's 65535 vertices, the
// vertex limit).
bool WriteShapeScene(const ShapeScene& scene, std::string& text, std::string& error,
                     const ShapeLimits& limits = ShapeLimits());
