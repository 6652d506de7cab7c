"""Ragdolls: a physics description (actors on the figure's bones, joints at
its joints) and the bone-file source that ties bones and actors together."""

from .vectors import add, mul

RAGDOLL_SCALE = 5.3
# The bodies' masses in the physics kit's units: heavy enough that a shot's
# push (the tactical rules' force) knocks a body over rather than across
# the field.
RAGDOLL_MASS = 5.0

# Actor: name, bone it sits on, its centre from that bone's rest position,
# shape (box half extents, or capsule radius and height, or sphere radius),
# mass, hit zone (0 head, 1 body, 2 left leg, 3 right leg), the bones it
# carries.
RAGDOLL_ACTORS = [
    ("pelvis", "Bone01_Pelvis", (0.0, -0.2, 0.0), ("box", (1.3, 0.8, 0.9)), 12.0, 1, ["Bone01", "Bone01_Pelvis"]),
    ("torso", "Bone01_Spine1", (0.0, 0.1, 0.0), ("box", (1.5, 2.0, 1.0)), 20.0, 1, ["Bone01_Spine", "Bone01_Spine1"]),
    ("head", "Bone01_Head", (0.0, 1.1, 0.1), ("sphere", 1.1), 5.0, 0, ["Bone01_Neck", "Bone01_Head"]),
    ("upArm_Lf", "Bone01_L_UpperArm", (0.0, -1.45, 0.0), ("capsule", 0.5, 1.9), 2.5, 1,
     ["Bone01_L_Clavicle", "Bone01_L_UpperArm"]),
    ("lowArm_Lf", "Bone01_L_Forearm", (0.0, -1.6, 0.0), ("capsule", 0.45, 2.3), 2.0, 1,
     ["Bone01_L_Forearm", "Bone01_L_Hand", "Bone01_L_Finger1"]),
    ("upArm_Rt", "Bone01_R_UpperArm", (0.0, -1.45, 0.0), ("capsule", 0.5, 1.9), 2.5, 1,
     ["Bone01_R_Clavicle", "Bone01_R_UpperArm"]),
    ("lowArm_Rt", "Bone01_R_Forearm", (0.0, -1.6, 0.0), ("capsule", 0.45, 2.3), 2.0, 1,
     ["Bone01_R_Forearm", "Bone01_R_Hand", "Bone01_R_Finger1"]),
    ("upLeg_Lf", "Bone01_L_Thigh", (0.0, -2.1, 0.0), ("capsule", 0.7, 2.6), 8.0, 2, ["Bone01_L_Thigh"]),
    ("lowLeg_Lf", "Bone01_L_Calf", (0.0, -2.2, 0.2), ("capsule", 0.55, 3.2), 5.0, 2,
     ["Bone01_L_Calf", "Bone01_L_Foot", "Bone01_L_Toe0"]),
    ("upLeg_Rt", "Bone01_R_Thigh", (0.0, -2.1, 0.0), ("capsule", 0.7, 2.6), 8.0, 3, ["Bone01_R_Thigh"]),
    ("lowLeg_Rt", "Bone01_R_Calf", (0.0, -2.2, 0.2), ("capsule", 0.55, 3.2), 5.0, 3,
     ["Bone01_R_Calf", "Bone01_R_Foot", "Bone01_R_Toe0"]),
]

# Joint: name, kind, the two actors, the bone it sits at, limits.
RAGDOLL_JOINTS = [
    ("waist", "spherical", "pelvis", "torso", "Bone01_Spine", {"twist": (-0.1, 0.1), "swing": 0.15}),
    ("neck", "spherical", "torso", "head", "Bone01_Neck", {"twist": (-0.2, 0.2), "swing": 0.2}),
    ("shoulder_Lf", "spherical", "torso", "upArm_Lf", "Bone01_L_UpperArm", {"twist": (-0.3, 0.3), "swing": 0.45}),
    ("shoulder_Rt", "spherical", "torso", "upArm_Rt", "Bone01_R_UpperArm", {"twist": (-0.3, 0.3), "swing": 0.45}),
    ("elbow_Lf", "revolute", "upArm_Lf", "lowArm_Lf", "Bone01_L_Forearm", {"limits": (-130.0, 0.0)}),
    ("elbow_Rt", "revolute", "upArm_Rt", "lowArm_Rt", "Bone01_R_Forearm", {"limits": (-130.0, 0.0)}),
    ("hip_Lf", "spherical", "pelvis", "upLeg_Lf", "Bone01_L_Thigh", {"twist": (-0.1, 0.1), "swing": 0.35}),
    ("hip_Rt", "spherical", "pelvis", "upLeg_Rt", "Bone01_R_Thigh", {"twist": (-0.1, 0.1), "swing": 0.35}),
    ("knee_Lf", "revolute", "upLeg_Lf", "lowLeg_Lf", "Bone01_L_Calf", {"limits": (0.0, 140.0)}),
    ("knee_Rt", "revolute", "upLeg_Rt", "lowLeg_Rt", "Bone01_R_Calf", {"limits": (0.0, 140.0)}),
]


def fmt(v):
    return "%.4f" % v


def engine(p):
    """A point of the figure in the game's left-handed frame (z turned), as
    the importer turns the models."""
    return (p[0], p[1], -p[2])


def ragdoll_text(sk, title):
    k = 1.0 / RAGDOLL_SCALE
    lines = ["// %s: written by tools/humanoid/humanoid_gltf.py, in the game's frame (z" % title,
             "// towards the figure's back). Lengths are the figure's divided by %.1f, the" % RAGDOLL_SCALE,
             "// scale the game reads ragdolls with.",
             'material("flesh")', "{", "  staticFriction 0.8 -1", "  dynamicFriction 0.7 -1", "  restitution 0.05", "}"]
    for name, bone, offset, shape, mass, zone, _ in RAGDOLL_ACTORS:
        c = engine(mul(add(sk.rest[bone], mul(offset, sk.scale)), k))
        lines.append('actor("%s", %s %s %s)' % (name, fmt(c[0]), fmt(c[1]), fmt(c[2])))
        lines.append("{")
        if shape[0] == "box":
            h = mul(shape[1], sk.scale * k)
            lines.append('  box("flesh", 0 0 0, %s %s %s)' % (fmt(h[0]), fmt(h[1]), fmt(h[2])))
        elif shape[0] == "sphere":
            lines.append('  sphere("flesh", 0 0 0, %s)' % fmt(shape[1] * sk.scale * k))
        else:
            lines.append('  capsule("flesh", 0 0 0, %s, %s)' % (fmt(shape[1] * sk.scale * k), fmt(shape[2] * sk.scale * k)))
        lines.append("  mass %s" % fmt(RAGDOLL_MASS * mass * sk.scale))
        lines.append("  lineardamping 0.2")
        lines.append("  angulardamping 0.6")
        lines.append("  userdata %d" % zone)
        lines.append("}")
    for name, kind, a, b, bone, limits in RAGDOLL_JOINTS:
        anchor = engine(mul(sk.rest[bone], k))
        lines.append('joint("%s", %s, "%s", "%s")' % (name, kind, a, b))
        lines.append("{")
        lines.append("  anchor %s %s %s" % tuple(fmt(c) for c in anchor))
        if kind == "revolute":
            lines.append("  axis 1 0 0")
            lines.append("  angularlimits %s %s" % (fmt(limits["limits"][0]), fmt(limits["limits"][1])))
        else:
            lines.append("  axis 0 1 0")
            lo, hi = limits["twist"]
            lines.append("  settwist %s 1 0 %s 1 0" % (fmt(lo), fmt(hi)))
            lines.append("  setswing %s 1 0" % fmt(limits["swing"]))
        lines.append("  setprojection 0.5")
        lines.append("}")
    return "\n".join(lines) + "\n"


def bone_map_text(sk, title):
    """Which actor carries each bone and which bones carry each actor, and
    the actors' rest places (in the figure's units)."""
    lines = ["# %s: the bone file's source (kst-bodies bonemap), written by" % title,
             "# tools/humanoid/humanoid_gltf.py.", "bones %d" % len(sk.names)]
    carrier = {}
    for i, actor in enumerate(RAGDOLL_ACTORS):
        for bone in actor[6]:
            carrier[bone] = i
    for name in sk.names:
        lines.append("bone %d %d  # %s" % (sk.index[name], carrier[name], name))
    for i, (name, bone, offset, _, _, _, carried) in enumerate(RAGDOLL_ACTORS):
        lines.append("actor %d %d  # %s on %s" % (i, sk.index[bone], name, bone))
    for i, (name, bone, offset, _, _, _, _) in enumerate(RAGDOLL_ACTORS):
        c = engine(add(sk.rest[bone], mul(offset, sk.scale)))
        lines.append("node %d %s %s %s" % (i, fmt(c[0]), fmt(c[1]), fmt(c[2])))
    return "\n".join(lines) + "\n"
