#pragma once
// Animation files (".ran"): scene-node and mesh tracks that entity
// timelines chain, read whole and kept in the shared animation list.
//
// Layout (little-endian): the signature "Vtsk", a u32 and a u8 not used,
// then five blocks in this order: node rotations, node positions, node
// scales, mesh morph weights, mesh visibility. A block is a u8 track count
// and its tracks, which form one chain:
//   rotation, position, scale: u16 key count n, u8 node index, n entries of
//     {payload, u16 time of the next key} (the first key is at frame 0; the
//     time after the last key is not used). Rotation: s16 s0, s1, s2 with
//     x = (s0 >> 1) / 16384, y = s1 / 16384, z = s2 / 16384 and w from unit
//     length, negative when bit 0 of s0 is set. Position and scale: three
//     half floats.
//   morph: u16 n, u8 mesh index, u16 payload width w (a multiple of 4: w / 4
//     weights), n entries of {w / 4 bytes, weight = byte / 255; u16 time of
//     the next key}.
//   visibility: u16 n, u8 mesh index, n entries of {u8 flag, u16 time of
//     this key}.
// Track targets stay indices until REventTable::ImportAnim binds them.
#include "engine/core/Types.h"

class REventTable;

// Fills the table from the bytes of an animation file. False with one
// error naming label and the reason for a wrong signature, a count that
// runs past the end, or a morph width that is not a multiple of 4; the
// table is then left empty.
bool ReadAnimFile(const u8* data, u32 size, const char* label, REventTable& out);
// Reads "<name>.ran" from the current folder through the file layer; false
// (logged) when it cannot be opened or read.
bool LoadAnimFile(const char* name, REventTable& out);
