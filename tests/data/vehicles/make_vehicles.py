#!/usr/bin/env python3
"""Writes the vehicle scene descriptions of this folder (scenec input).

  car.txt    the whole model: 18 parts in part-table order, 54 meshes
  short.txt  the same cut after 12 meshes (body, one front wheel, two more)
  alloy.txt  an alloy model: one disc-like box

The extras' material reflects "ambient_default" (a picture the build makes
beside the models) until a level's "ambient_reflect" replaces it.

Run from this folder after changing the layout; the outputs are committed.
Units: 256 to the metre; x right, y up, z forward. Colour words are
0xAABBGGRR. Every part's meshes hang on one node of the part, whose
position is where the part is drawn.
"""

MATERIALS = [
    ("body paint", 0xFF2020E0),     # 0: red, levels 0..3 of the body
    ("body far", 0xFF20E020),       # 1: green, level 4 of the body (tests see the level)
    ("tyre", 0xFF202020),           # 2
    ("extras", 0xFFE02020),         # 3: blue, with a reflection map (slot 3)
    ("alloy", 0xFFC0C0C0),          # 4
    ("lights", 0xFFFFFFFF),         # 5
    ("shadow", 0xFF000000),         # 6
]

# (part name, node position, levels, half sizes, material per level)
PARTS = [
    ("body", (0, 0, 0), 5, (256, 144, 512), [0, 0, 0, 0, 1]),
    ("wheel_fl", (-256, -96, 320), 5, (48, 96, 96), [2] * 5),
    ("wheel_fr", (256, -96, 320), 5, (48, 96, 96), [2] * 5),
    ("wheel_rl", (-256, -96, -320), 5, (48, 96, 96), [2] * 5),
    ("wheel_rr", (256, -96, -320), 5, (48, 96, 96), [2] * 5),
    ("mirror_l", (-280, 80, 200), 5, (24, 16, 16), [3] * 5),
    ("mirror_r", (280, 80, 200), 5, (24, 16, 16), [3] * 5),
    ("spoiler", (0, 176, -480), 5, (200, 8, 32), [3] * 5),
    ("bumper", (0, -64, 528), 5, (240, 24, 16), [3] * 5),
    ("shadow", (0, -190, 0), 1, (280, 2, 540), [6]),
    ("alloy_fl", (-256, -96, 320), 1, (52, 64, 64), [4]),
    ("alloy_fr", (256, -96, 320), 1, (52, 64, 64), [4]),
    ("alloy_rl", (-256, -96, -320), 1, (52, 64, 64), [4]),
    ("alloy_rr", (256, -96, -320), 1, (52, 64, 64), [4]),
    ("aerial", (200, 200, -300), 1, (4, 64, 4), [3]),
    ("plate_f", (0, -40, 548), 1, (64, 16, 4), [3]),
    ("plate_r", (0, -40, -516), 1, (64, 16, 4), [3]),
    ("lights", (0, 40, 520), 1, (200, 24, 8), [5]),
]

# The six faces of a box as strips: (normal, four corners as sign triples).
FACES = [
    ((0, 0, 1), [(-1, -1, 1), (1, -1, 1), (-1, 1, 1), (1, 1, 1)]),
    ((0, 0, -1), [(1, -1, -1), (-1, -1, -1), (1, 1, -1), (-1, 1, -1)]),
    ((1, 0, 0), [(1, -1, 1), (1, -1, -1), (1, 1, 1), (1, 1, -1)]),
    ((-1, 0, 0), [(-1, -1, -1), (-1, -1, 1), (-1, 1, -1), (-1, 1, 1)]),
    ((0, 1, 0), [(-1, 1, 1), (1, 1, 1), (-1, 1, -1), (1, 1, -1)]),
    ((0, -1, 0), [(-1, -1, -1), (1, -1, -1), (-1, -1, 1), (1, -1, 1)]),
]


def box_mesh(node, half, material):
    hx, hy, hz = half
    out = ["mesh node %d box %d %d %d %d %d %d" % (node, -hx, -hy, -hz, 2 * hx, 2 * hy, 2 * hz)]
    for normal, corners in FACES:
        out.append("  prim 1 material %d" % material)
        uvs = [(0, 0), (1, 0), (0, 1), (1, 1)]
        for (sx, sy, sz), (u, v) in zip(corners, uvs):
            out.append("    v %d %d %d uv %d %d n %d %d %d" % (sx * hx, sy * hy, sz * hz, u, v, *normal))
    return out


def material_lines():
    out = []
    for name, colour in MATERIALS:
        out += ["material   # " + name, "  diffuse 0x%08X" % colour, "  ambient 0x%08X" % colour,
                "  specular 0xFF000000", "  flags 0"]
        if name == "extras":
            out.append("  map 3 ambient_default")
    return out


def write_model(path, title, mesh_limit):
    lines = ["# " + title, "# Made by make_vehicles.py; scenec turns it into a .r file.", "version 14"]
    lines += material_lines()
    for name, pos, _, _, _ in PARTS:
        lines.append("node name %s pos %d %d %d" % (name, *pos))
    meshes = 0
    for node, (name, _, levels, half, mats) in enumerate(PARTS):
        for level in range(levels):
            if meshes == mesh_limit:
                break
            lines.append("# %s level %d" % (name, level))
            lines += box_mesh(node, half, mats[level])
            meshes += 1
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_alloy(path):
    lines = ["# An alloy model: one box standing for a wheel rim, at its node's origin.",
             "# Made by make_vehicles.py; scenec turns it into a .r file.", "version 14",
             "material   # rim", "  diffuse 0xFFE0E0E0", "  ambient 0xFFE0E0E0", "  specular 0xFF000000",
             "  flags 0",
             "node name rim pos 0 0 0"]
    lines += box_mesh(0, (50, 60, 60), 0)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    write_model("car.txt", "A whole vehicle model: 18 parts, 54 meshes (body and wheels with five levels each).", 54)
    write_model("short.txt", "A vehicle model cut after 12 meshes: body, front left wheel, two extra meshes.", 12)
    write_alloy("alloy.txt")
