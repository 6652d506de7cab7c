"""Meshes: low-polygon solids, each vertex bound to one bone."""

import math

from .vectors import add, cross, mul, norm, sub


class Mesh:
    def __init__(self):
        self.positions = []
        self.normals = []
        self.uvs = []
        self.joints = []
        self.indices = []

    def vertex(self, p, n, uv, joint):
        self.positions.append(p)
        self.normals.append(norm(n))
        self.uvs.append(uv)
        self.joints.append(joint)
        return len(self.positions) - 1

    def quad(self, a, b, c, d):
        # Counter-clockwise seen from outside (the glTF front face).
        self.indices += [a, b, c, a, c, d]


def box(mesh, centre, size, joint, u0=0.0, u1=1.0):
    cx, cy, cz = centre
    hx, hy, hz = size[0] / 2.0, size[1] / 2.0, size[2] / 2.0
    faces = [
        ((1, 0, 0), (0, 0, -1), (0, 1, 0)),
        ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
        ((0, 1, 0), (1, 0, 0), (0, 0, -1)),
        ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
        ((0, 0, 1), (1, 0, 0), (0, 1, 0)),
        ((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
    ]
    for n, u, v in faces:
        corners = []
        for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = tuple(centre[k] + n[k] * (hx, hy, hz)[k] + u[k] * su * (hx, hy, hz)[k] + v[k] * sv * (hx, hy, hz)[k]
                      for k in range(3))
            corners.append(mesh.vertex(p, n, (u0 + (u1 - u0) * (su + 1) / 2.0, (sv + 1) / 2.0), joint))
        mesh.quad(*corners)


def tube(mesh, a, b, ra, rb, joint, sides=8, caps=True, squash=1.0):
    """A tapered prism from a to b (radius ra at a, rb at b)."""
    axis = norm(sub(b, a))
    ref = (0.0, 0.0, 1.0) if abs(axis[2]) < 0.9 else (1.0, 0.0, 0.0)
    x = norm(cross(axis, ref))
    z = cross(x, axis)
    rings = []
    for end, r, v in ((a, ra, 0.0), (b, rb, 1.0)):
        ring = []
        for i in range(sides + 1):
            ang = 2.0 * math.pi * i / sides
            d = add(mul(x, math.cos(ang)), mul(z, math.sin(ang) * squash))
            ring.append(mesh.vertex(add(end, mul(d, r)), d, (i / sides, v), joint))
        rings.append(ring)
    for i in range(sides):
        mesh.quad(rings[0][i], rings[1][i], rings[1][i + 1], rings[0][i + 1])
    if caps:
        for end, r, sign in ((a, ra, -1.0), (b, rb, 1.0)):
            n = mul(axis, sign)
            centre = mesh.vertex(end, n, (0.5, 0.5), joint)
            ring = []
            for i in range(sides):
                ang = 2.0 * math.pi * i / sides
                d = add(mul(x, math.cos(ang)), mul(z, math.sin(ang) * squash))
                ring.append(mesh.vertex(add(end, mul(d, r)), n, (0.5 + 0.5 * math.cos(ang), 0.5 + 0.5 * math.sin(ang)), joint))
            for i in range(sides):
                j = (i + 1) % sides
                # Counter-clockwise seen from outside, as the sides.
                if sign > 0:
                    mesh.indices += [centre, ring[j], ring[i]]
                else:
                    mesh.indices += [centre, ring[i], ring[j]]


def ellipsoid(mesh, centre, radii, joint, rings=6, sides=10, lower=0.0):
    """Rings from the bottom (lower, 0 = full) to the top."""
    rows = []
    for r in range(rings + 1):
        theta = math.pi * (1.0 - lower) * r / rings + math.pi * lower
        theta = math.pi - theta
        row = []
        for i in range(sides + 1):
            phi = 2.0 * math.pi * i / sides
            d = (math.sin(theta) * math.cos(phi), math.cos(theta), math.sin(theta) * math.sin(phi))
            p = add(centre, (d[0] * radii[0], d[1] * radii[1], d[2] * radii[2]))
            n = (d[0] / radii[0], d[1] / radii[1], d[2] / radii[2])
            row.append(mesh.vertex(p, n, (i / sides, r / rings), joint))
        rows.append(row)
    for r in range(rings):
        for i in range(sides):
            # Counter-clockwise seen from outside: around the ring from +x
            # towards +z, then up to the next ring.
            mesh.quad(rows[r][i], rows[r + 1][i], rows[r + 1][i + 1], rows[r][i + 1])


def keep_uvs(mesh, first, low, high):
    """The coordinates' v of the vertices from `first` on squeezed into
    [low, high]."""
    for i in range(first, len(mesh.uvs)):
        u, v = mesh.uvs[i]
        mesh.uvs[i] = (u, low + (high - low) * v)


class Part:
    """One node of the model: named primitives, each with its material."""

    def __init__(self, name):
        self.name = name
        self.primitives = []
        # (scale, translation) applied before the skeleton's binding; None
        # binds the part as the skeleton stands.
        self.frame = None

    def primitive(self, material):
        m = Mesh()
        self.primitives.append((material, m))
        return m


def head_part(sk, female, name):
    s = sk.scale
    j = sk.index
    R = sk.rest
    head = Part(name)
    skin = head.primitive("m_head")
    # The head's texture has the hair in its top rows, which the start of
    # the coordinates' v range reaches: the skull's upper rings fall there,
    # the neck and nose are kept out of it and the hair pieces inside it.
    first = len(skin.uvs)
    tube(skin, R["Bone01_Neck"], add(R["Bone01_Head"], (0, 0.3 * s, 0)), 0.55 * s, 0.5 * s, j["Bone01_Neck"])
    keep_uvs(skin, first, 0.55, 0.85)
    first = len(skin.uvs)
    ellipsoid(skin, add(R["Bone01_Head"], (0, 1.2 * s, 0.15 * s)), (1.0 * s, 1.25 * s, 1.1 * s), j["Bone01_Head"])
    keep_uvs(skin, first, 1.0, 0.0)
    first = len(skin.uvs)
    box(skin, add(R["Bone01_Head"], (0, 1.05 * s, 1.25 * s)), (0.25 * s, 0.45 * s, 0.3 * s), j["Bone01_Head"])
    keep_uvs(skin, first, 0.55, 0.7)
    if female:
        first = len(skin.uvs)
        box(skin, add(R["Bone01_Head"], (0, 1.1 * s, -0.9 * s)), (1.3 * s, 1.6 * s, 0.5 * s), j["Bone01_Head"])
        tube(skin, add(R["Bone01_Head"], (0, 1.0 * s, -1.1 * s)), add(R["Bone01_Head"], (0, -0.6 * s, -1.4 * s)),
             0.3 * s, 0.2 * s, j["Bone01_Head"], sides=6)
        keep_uvs(skin, first, 0.0, 0.1)
    eyes = head.primitive("m_eyes_sh")
    for ex in (0.38, -0.38):
        box(eyes, add(R["Bone01_Head"], (ex * s, 1.4 * s, 1.2 * s)), (0.3 * s, 0.18 * s, 0.14 * s), j["Bone01_Head"])
    return head


# The live portraits' camera looks at a fixed point from the front and a
# little from the side and below, framing about two units: the face of a
# head a quarter smaller than the body's, a little behind the head bone, and
# for women 0.89 lower. The framing is the portrait heads' binding to the
# skeleton, not their shape: a portrait head is the body's head whose bones
# bind it scaled about the head bone and moved, so that whatever a portrait
# draws on the head bone of its pose (a cap, glasses) is framed with the
# head, and the portraits' head motions turn it as they turn the body's head.
PORTRAIT_SCALE = 0.75
PORTRAIT_BACK = 0.45
PORTRAIT_FEMALE_DROP = 0.89


def portrait_part(sk, female, prefix):
    part = head_part(sk, female, "%s_portrait" % prefix)
    bx, by, bz = sk.rest["Bone01_Head"]
    drop = PORTRAIT_FEMALE_DROP * sk.scale if female else 0.0
    k = PORTRAIT_SCALE
    # A point v is drawn at k v + t: B + k (v - B) + (0, -drop, -back).
    part.frame = (k, (bx * (1.0 - k), by * (1.0 - k) - drop, bz * (1.0 - k) - PORTRAIT_BACK * sk.scale))
    return part


def body_parts(sk, female=False, prefix="m"):
    s = sk.scale
    j = sk.index
    R = sk.rest
    shoulder = 0.85 if female else 1.0
    hip = 1.08 if female else 1.0
    parts = [head_part(sk, female, "%s_head" % prefix)]

    torso = Part("%s_torso" % prefix)
    cloth = torso.primitive("m_shirt")
    box(cloth, add(R["Bone01_Spine1"], (0, 0.9 * s, 0)), (3.2 * s * shoulder, 3.2 * s, 1.9 * s), j["Bone01_Spine1"])
    box(cloth, add(R["Bone01_Spine"], (0, 0.7 * s, 0.05 * s)), (2.7 * s * (0.92 if female else 1.0), 1.9 * s, 1.7 * s),
        j["Bone01_Spine"])
    for side in ("L", "R"):
        ua, fa, hand = ("Bone01_%s_%s" % (side, n) for n in ("UpperArm", "Forearm", "Hand"))
        sh = R[ua]
        if female:
            sh = (sh[0] * 0.9, sh[1], sh[2])
        tube(cloth, add(sh, (0, 0.3 * s, 0)), R[fa], 0.62 * s, 0.5 * s, j[ua])
        tube(cloth, add(R[fa], (0, 0.3 * s, 0)), add(R[hand], (0, 0.2 * s, 0)), 0.5 * s, 0.42 * s, j[fa])
    hands = torso.primitive("m_skin_sh")
    for side in ("L", "R"):
        hand = "Bone01_%s_Hand" % side
        box(hands, add(R[hand], (0, -0.45 * s, 0.05 * s)), (0.45 * s, 1.0 * s, 0.75 * s), j[hand])
    parts.append(torso)

    legs = Part("%s_legs" % prefix)
    cloth = legs.primitive("m_trousers")
    box(cloth, add(R["Bone01_Pelvis"], (0, -0.1 * s, 0)), (2.7 * s * hip, 1.4 * s, 1.8 * s), j["Bone01_Pelvis"])
    for side in ("L", "R"):
        th, ca, ft = ("Bone01_%s_%s" % (side, n) for n in ("Thigh", "Calf", "Foot"))
        tube(cloth, add(R[th], (0, 0.4 * s, 0)), R[ca], 0.78 * s * hip, 0.58 * s, j[th])
        tube(cloth, add(R[ca], (0, 0.3 * s, 0)), add(R[ft], (0, 0.5 * s, 0)), 0.58 * s, 0.45 * s, j[ca])
    parts.append(legs)
    return parts


def gear_parts(sk, prefix="m"):
    s = sk.scale
    j = sk.index
    R = sk.rest
    parts = []
    feet = Part("%s_feet" % prefix)
    boots = feet.primitive("m_boots")
    for side in ("L", "R"):
        ft, toe = "Bone01_%s_Foot" % side, "Bone01_%s_Toe0" % side
        box(boots, add(R[ft], (0, -0.05 * s, 0.2 * s)), (0.95 * s, 1.4 * s, 1.5 * s), j[ft])
        box(boots, add(R[toe], (0, 0.05 * s, 0.25 * s)), (0.95 * s, 0.6 * s, 0.9 * s), j[toe])
    parts.append(feet)

    cap = Part("%s_cap" % prefix)
    cloth = cap.primitive("m_cap")
    ellipsoid(cloth, add(R["Bone01_Head"], (0, 1.45 * s, 0.1 * s)), (1.1 * s, 1.05 * s, 1.2 * s), j["Bone01_Head"],
              rings=4, lower=0.5)
    box(cloth, add(R["Bone01_Head"], (0, 1.5 * s, 1.3 * s)), (1.6 * s, 0.12 * s, 0.9 * s), j["Bone01_Head"])
    parts.append(cap)

    vest = Part("%s_vest" % prefix)
    cloth = vest.primitive("m_vest")
    box(cloth, add(R["Bone01_Spine1"], (0, 0.7 * s, 0.05 * s)), (3.0 * s, 3.0 * s, 2.2 * s), j["Bone01_Spine1"])
    box(cloth, add(R["Bone01_Spine1"], (0.7 * s, 0.3 * s, 1.2 * s)), (0.8 * s, 1.0 * s, 0.4 * s), j["Bone01_Spine1"])
    box(cloth, add(R["Bone01_Spine1"], (-0.7 * s, 0.3 * s, 1.2 * s)), (0.8 * s, 1.0 * s, 0.4 * s), j["Bone01_Spine1"])
    parts.append(vest)

    glasses = Part("%s_glasses" % prefix)
    lens = glasses.primitive("m_glasses")
    box(lens, add(R["Bone01_Head"], (0, 1.35 * s, 1.18 * s)), (1.5 * s, 0.35 * s, 0.12 * s), j["Bone01_Head"])
    parts.append(glasses)

    pack = Part("%s_backpack" % prefix)
    bag = pack.primitive("m_pack")
    box(bag, add(R["Bone01_Spine1"], (0, 0.5 * s, -1.6 * s)), (2.4 * s, 2.8 * s, 1.2 * s), j["Bone01_Spine1"])
    box(bag, add(R["Bone01_Spine1"], (0, 2.1 * s, -1.5 * s)), (2.0 * s, 0.6 * s, 0.9 * s), j["Bone01_Spine1"])
    parts.append(pack)

    pouch = Part("%s_pouch" % prefix)
    bag = pouch.primitive("m_pouch")
    box(bag, add(R["Bone01_Pelvis"], (-1.2 * s, 0.1 * s, 0.4 * s)), (0.6 * s, 0.9 * s, 0.9 * s), j["Bone01_Pelvis"])
    box(bag, add(R["Bone01_Pelvis"], (1.2 * s, 0.1 * s, 0.4 * s)), (0.6 * s, 0.9 * s, 0.9 * s), j["Bone01_Pelvis"])
    parts.append(pouch)
    return parts


def shadow_part(sk, name):
    """The whole figure in few triangles, for the stencil shadows."""
    s = sk.scale
    j = sk.index
    R = sk.rest
    part = Part(name)
    m = part.primitive("m_shadow")
    box(m, add(R["Bone01_Head"], (0, 1.1 * s, 0.1 * s)), (1.8 * s, 2.2 * s, 2.0 * s), j["Bone01_Head"])
    box(m, add(R["Bone01_Spine1"], (0, 0.9 * s, 0)), (3.2 * s, 3.2 * s, 1.9 * s), j["Bone01_Spine1"])
    box(m, add(R["Bone01_Spine"], (0, 0.6 * s, 0)), (2.7 * s, 2.2 * s, 1.7 * s), j["Bone01_Spine"])
    for side in ("L", "R"):
        for a, b, bone in (("UpperArm", "Forearm", "UpperArm"), ("Forearm", "Finger1", "Forearm"),
                           ("Thigh", "Calf", "Thigh"), ("Calf", "Foot", "Calf")):
            tube(m, R["Bone01_%s_%s" % (side, a)], R["Bone01_%s_%s" % (side, b)], 0.6 * s, 0.5 * s,
                 j["Bone01_%s_%s" % (side, bone)], sides=4)
        box(m, add(R["Bone01_%s_Foot" % side], (0, 0, 0.6 * s)), (0.9 * s, 1.2 * s, 2.4 * s), j["Bone01_%s_Foot" % side])
    return part
