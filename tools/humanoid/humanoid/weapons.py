"""Weapons: OBJ boxes, grip at the origin, barrel along +z, y up."""

import os

from .meshes import box


def write_obj(path, name, boxes, materials):
    lines = ["# %s: written by tools/humanoid/humanoid_gltf.py; tenths of a metre, grip at the origin, barrel along +z" % name,
             "mtllib %s.mtl" % name]
    count = 0
    for (material, centre, size) in boxes:
        lines.append("usemtl %s" % material)
        hx, hy, hz = size[0] / 2.0, size[1] / 2.0, size[2] / 2.0
        cx, cy, cz = centre
        corners = [(cx + sx * hx, cy + sy * hy, cz + sz * hz) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
        for c in corners:
            lines.append("v %.4f %.4f %.4f" % c)
        # Faces counter-clockwise from outside; corner index = 4 sx + 2 sy + sz.
        for f in ((0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)):
            lines.append("f " + " ".join(str(count + i + 1) for i in f))
        count += 8
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")
    with open(path[:-4] + ".mtl", "w") as out:
        for material, colour in materials.items():
            out.write("newmtl %s\nKd %.3f %.3f %.3f\n" % ((material,) + colour))


def write_weapons(folder):
    metal, wood, olive = (0.12, 0.12, 0.13), (0.42, 0.27, 0.14), (0.3, 0.34, 0.22)
    rifle = [
        ("wood", (0.0, -0.3, -2.2), (0.45, 1.1, 2.6)),
        ("metal", (0.0, 0.25, 1.5), (0.5, 0.75, 4.6)),
        ("metal", (0.0, -0.6, 0.1), (0.35, 1.1, 0.4)),
        ("metal", (0.0, -0.6, 1.4), (0.4, 1.3, 0.5)),
        ("wood", (0.0, 0.2, 4.3), (0.55, 0.55, 1.6)),
        ("metal", (0.0, 0.35, 6.8), (0.2, 0.2, 3.2)),
        ("metal", (0.0, 0.75, 1.8), (0.2, 0.25, 1.4)),
    ]
    write_obj(os.path.join(folder, "merc_rifle.obj"), "merc_rifle", rifle, {"wood": wood, "metal": metal})
    # The rifle made ready for an under-barrel launcher: the fore-end gives
    # way to a metal rail that the launcher clamps to.
    rail = [box for box in rifle if box[1] != (0.0, 0.2, 4.3)] + [("metal", (0.0, 0.0, 3.6), (0.45, 0.35, 2.6))]
    write_obj(os.path.join(folder, "merc_rifle_rail.obj"), "merc_rifle_rail", rail, {"wood": wood, "metal": metal})
    write_obj(os.path.join(folder, "merc_pistol.obj"), "merc_pistol", [
        ("metal", (0.0, 0.45, 0.8), (0.35, 0.5, 2.0)),
        ("metal", (0.0, -0.2, 0.0), (0.3, 1.0, 0.5)),
    ], {"metal": metal})
    write_obj(os.path.join(folder, "merc_launcher.obj"), "merc_launcher", [
        ("olive", (0.0, 0.6, 1.5), (0.9, 0.9, 9.0)),
        ("metal", (0.0, -0.3, 0.0), (0.3, 0.9, 0.5)),
        ("metal", (0.0, -0.3, 2.0), (0.3, 0.9, 0.5)),
    ], {"olive": olive, "metal": metal})
    write_obj(os.path.join(folder, "merc_knife.obj"), "merc_knife", [
        ("metal", (0.0, 0.0, 1.2), (0.08, 0.3, 1.8)),
        ("wood", (0.0, 0.0, -0.2), (0.2, 0.35, 1.0)),
    ], {"metal": metal, "wood": wood})
    write_obj(os.path.join(folder, "merc_underbarrel.obj"), "merc_underbarrel", [
        ("olive", (0.0, -0.3, 3.6), (0.55, 0.55, 2.4)),
    ], {"olive": olive})
