#!/usr/bin/env python3
"""Writes the text sources of the demo's mercenaries.

The characters are posed in code here and written out as what an artist's
tool would export: glTF 2.0 models (skeleton, skinned body parts, clips),
OBJ weapon models and the campaign's animation templates. The content kit
then builds the game's files from those sources (content/CMakeLists.txt).
Run it again after a change here and commit its outputs:

    python3 tools/humanoid/humanoid_gltf.py content/demo

Units are the tactical rules' tenths of a metre, y up; figures face +z and
their left side is +x (the glTF convention; the importer turns them to the
engine's left-handed frame). The arm poses that hold a weapon put the right
finger bone's axes along (forward, left, up), the frame the game's weapon
placement expects.
"""

import base64
import json
import math
import os
import struct
import sys

# ---------------------------------------------------------------------------
# Vectors (tuples) and 3x3 rotations (three columns: the images of x, y, z).


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def norm(a):
    n = length(a)
    return (a[0] / n, a[1] / n, a[2] / n) if n > 1e-9 else (0.0, 0.0, 0.0)


def lerp(a, b, t):
    return add(a, mul(sub(b, a), t))


IDENTITY = ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0))


def apply(m, v):
    return add(add(mul(m[0], v[0]), mul(m[1], v[1])), mul(m[2], v[2]))


def compose(a, b):
    """a after b."""
    return (apply(a, b[0]), apply(a, b[1]), apply(a, b[2]))


def transpose(m):
    return ((m[0][0], m[1][0], m[2][0]), (m[0][1], m[1][1], m[2][1]), (m[0][2], m[1][2], m[2][2]))


def rot_x(angle):
    c, s = math.cos(angle), math.sin(angle)
    return ((1.0, 0.0, 0.0), (0.0, c, s), (0.0, -s, c))


def rot_y(angle):
    c, s = math.cos(angle), math.sin(angle)
    return ((c, 0.0, -s), (0.0, 1.0, 0.0), (s, 0.0, c))


def rot_z(angle):
    c, s = math.cos(angle), math.sin(angle)
    return ((c, s, 0.0), (-s, c, 0.0), (0.0, 0.0, 1.0))


def quaternion(m):
    """(x, y, z, w) of a rotation given by its columns."""
    r00, r10, r20 = m[0]
    r01, r11, r21 = m[1]
    r02, r12, r22 = m[2]
    trace = r00 + r11 + r22
    if trace > 0.0:
        s = math.sqrt(trace + 1.0) * 2.0
        q = ((r21 - r12) / s, (r02 - r20) / s, (r10 - r01) / s, 0.25 * s)
    elif r00 > r11 and r00 > r22:
        s = math.sqrt(1.0 + r00 - r11 - r22) * 2.0
        q = (0.25 * s, (r01 + r10) / s, (r02 + r20) / s, (r21 - r12) / s)
    elif r11 > r22:
        s = math.sqrt(1.0 + r11 - r00 - r22) * 2.0
        q = ((r01 + r10) / s, 0.25 * s, (r12 + r21) / s, (r02 - r20) / s)
    else:
        s = math.sqrt(1.0 + r22 - r00 - r11) * 2.0
        q = ((r02 + r20) / s, (r12 + r21) / s, 0.25 * s, (r10 - r01) / s)
    n = math.sqrt(sum(c * c for c in q))
    return tuple(c / n for c in q)


def aim(direction, reference=(0.0, 0.0, 1.0)):
    """A rotation that turns the rest direction of a limb (down, -y) into
    `direction`, with its x axis kept square to the reference."""
    y = mul(norm(direction), -1.0)
    x = norm(cross(y, reference))
    if length(x) < 0.5:
        x = norm(cross(y, (1.0, 0.0, 0.0)))
    z = cross(x, y)
    return (x, y, z)


def frame(x_axis, y_axis):
    x = norm(x_axis)
    z = norm(cross(x, y_axis))
    return (x, cross(z, x), z)


# The right finger's axes while a weapon is held: forward, left, up.
WEAPON_FRAME = ((0.0, 0.0, 1.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0))

# ---------------------------------------------------------------------------
# Skeletons.


def adult_bones(scale=1.0):
    bones = [
        ("Bone01", None, (0.0, 9.6, 0.0)),
        ("Bone01_Pelvis", "Bone01", (0.0, 9.6, 0.0)),
        ("Bone01_Spine", "Bone01_Pelvis", (0.0, 10.6, 0.0)),
        ("Bone01_Spine1", "Bone01_Spine", (0.0, 12.4, 0.0)),
        ("Bone01_Neck", "Bone01_Spine1", (0.0, 14.9, 0.0)),
        ("Bone01_Head", "Bone01_Neck", (0.0, 15.8, 0.0)),
    ]
    for side, sx in (("L", 1.0), ("R", -1.0)):
        bones += [
            ("Bone01_%s_Clavicle" % side, "Bone01_Spine1", (0.5 * sx, 14.6, 0.0)),
            ("Bone01_%s_UpperArm" % side, "Bone01_%s_Clavicle" % side, (2.0 * sx, 14.5, 0.0)),
            ("Bone01_%s_Forearm" % side, "Bone01_%s_UpperArm" % side, (2.0 * sx, 11.6, 0.0)),
            ("Bone01_%s_Hand" % side, "Bone01_%s_Forearm" % side, (2.0 * sx, 9.1, 0.0)),
            ("Bone01_%s_Finger1" % side, "Bone01_%s_Hand" % side, (2.0 * sx, 8.4, 0.0)),
        ]
    for side, sx in (("L", 1.0), ("R", -1.0)):
        bones += [
            ("Bone01_%s_Thigh" % side, "Bone01_Pelvis", (1.0 * sx, 9.3, 0.0)),
            ("Bone01_%s_Calf" % side, "Bone01_%s_Thigh" % side, (1.0 * sx, 5.1, 0.0)),
            ("Bone01_%s_Foot" % side, "Bone01_%s_Calf" % side, (1.0 * sx, 0.9, 0.0)),
            ("Bone01_%s_Toe0" % side, "Bone01_%s_Foot" % side, (1.0 * sx, 0.2, 1.3)),
        ]
    return [(name, parent, mul(position, scale)) for name, parent, position in bones]


class Skeleton:
    def __init__(self, bones, scale):
        self.names = [b[0] for b in bones]
        self.parent = {b[0]: b[1] for b in bones}
        self.rest = {b[0]: b[2] for b in bones}
        self.index = {name: i for i, name in enumerate(self.names)}
        self.scale = scale

    def offset(self, name):
        parent = self.parent[name]
        return self.rest[name] if parent is None else sub(self.rest[name], self.rest[parent])


class Pose:
    """World rotations and positions of every bone, built root first."""

    def __init__(self, skeleton, root_position, root_rotation=IDENTITY):
        self.sk = skeleton
        self.world = {}
        self.position = {}
        self.root = "Bone01"
        self.set_world("Bone01", root_rotation, root_position)

    def set_world(self, name, rotation, position=None):
        parent = self.sk.parent[name]
        if position is None:
            position = add(self.position[parent], apply(self.world[parent], self.sk.offset(name)))
        self.world[name] = rotation
        self.position[name] = position

    def set_local(self, name, rotation=IDENTITY):
        parent = self.sk.parent[name]
        self.set_world(name, compose(self.world[parent], rotation))

    def joint(self, name):
        """Where the bone would sit under its parent as posed so far."""
        parent = self.sk.parent[name]
        return add(self.position[parent], apply(self.world[parent], self.sk.offset(name)))

    def locals(self):
        out = {}
        for name in self.sk.names:
            parent = self.sk.parent[name]
            if parent is None:
                out[name] = self.world[name]
            else:
                out[name] = compose(transpose(self.world[parent]), self.world[name])
        return out


def two_bone(a, target, l1, l2, pole):
    """Elbow (or knee) and end point of a two-bone chain from a towards the
    target, bending towards the pole direction."""
    d = sub(target, a)
    dist = min(length(d), (l1 + l2) * 0.999)
    dist = max(dist, abs(l1 - l2) * 1.001 + 1e-4)
    u = norm(d)
    p = sub(pole, mul(u, dot(pole, u)))
    if length(p) < 1e-6:
        p = (0.0, 0.0, 1.0)
    v = norm(p)
    cos_a = (l1 * l1 + dist * dist - l2 * l2) / (2.0 * l1 * dist)
    cos_a = max(-1.0, min(1.0, cos_a))
    sin_a = math.sqrt(1.0 - cos_a * cos_a)
    elbow = add(a, add(mul(u, l1 * cos_a), mul(v, l1 * sin_a)))
    end = add(a, mul(u, dist))
    return elbow, end


def bone_length(sk, name, child):
    return length(sub(sk.rest[child], sk.rest[name]))


def pose_arm_ik(pose, side, wrist, hand_frame=None, pole=None):
    sk = pose.sk
    clav, upper, fore, hand, finger = ("Bone01_%s_%s" % (side, n) for n in ("Clavicle", "UpperArm", "Forearm", "Hand", "Finger1"))
    pose.set_local(clav)
    shoulder = pose.joint(upper)
    sx = 1.0 if side == "L" else -1.0
    if pole is None:
        pole = (0.6 * sx, -1.0, -0.3)
    elbow, end = two_bone(shoulder, wrist, bone_length(sk, upper, fore), bone_length(sk, fore, hand), pole)
    pose.set_world(upper, aim(sub(elbow, shoulder)))
    pose.set_world(fore, aim(sub(end, elbow)))
    pose.set_world(hand, hand_frame if hand_frame is not None else pose.world[fore])
    pose.set_local(finger)


def pose_arm_fk(pose, side, forward=0.0, out=0.15, elbow=0.15, twist=0.0):
    """Arm hanging from the shoulder: swung forward (radians), raised
    sideways, elbow bent forward."""
    sx = 1.0 if side == "L" else -1.0
    pose.set_local("Bone01_%s_Clavicle" % side)
    swing = compose(rot_z(sx * out), rot_x(-forward))
    pose.set_local("Bone01_%s_UpperArm" % side, compose(swing, rot_y(twist)))
    pose.set_local("Bone01_%s_Forearm" % side, rot_x(-elbow))
    pose.set_local("Bone01_%s_Hand" % side)
    pose.set_local("Bone01_%s_Finger1" % side)


def pose_leg_fk(pose, side, forward=0.0, knee=0.0, foot=0.0, out=0.0):
    sx = 1.0 if side == "L" else -1.0
    pose.set_local("Bone01_%s_Thigh" % side, compose(rot_z(sx * out), rot_x(-forward)))
    pose.set_local("Bone01_%s_Calf" % side, rot_x(knee))
    pose.set_local("Bone01_%s_Foot" % side, rot_x(foot))
    pose.set_local("Bone01_%s_Toe0" % side)


def pose_leg_ik(pose, side, ankle, pole=(0.0, 0.0, 1.0), foot_world=IDENTITY):
    sk = pose.sk
    thigh, calf, foot, toe = ("Bone01_%s_%s" % (side, n) for n in ("Thigh", "Calf", "Foot", "Toe0"))
    hip = pose.joint(thigh)
    knee, end = two_bone(hip, ankle, bone_length(sk, thigh, calf), bone_length(sk, calf, foot), pole)
    pose.set_world(thigh, aim(sub(knee, hip)))
    pose.set_world(calf, aim(sub(end, knee)))
    pose.set_world(foot, foot_world)
    pose.set_local(toe)


def pose_trunk(pose, bend=0.0, twist=0.0, head_pitch=0.0, head_yaw=0.0, side_bend=0.0):
    pose.set_local("Bone01_Pelvis")
    pose.set_local("Bone01_Spine", compose(rot_x(bend * 0.4), rot_z(side_bend * 0.5)))
    pose.set_local("Bone01_Spine1", compose(rot_y(twist), compose(rot_x(bend * 0.6), rot_z(side_bend * 0.5))))
    pose.set_local("Bone01_Neck", rot_x(-bend * 0.4))
    pose.set_local("Bone01_Head", compose(rot_y(head_yaw), rot_x(head_pitch - bend * 0.3)))


def torso_point(pose, offset):
    """A point fixed to the chest, from its rest offset to the chest bone."""
    return add(pose.position["Bone01_Spine1"], apply(pose.world["Bone01_Spine1"], offset))


# ---------------------------------------------------------------------------
# Postures: a pose from the posture's parameters and a time (seconds).

# Where the hands hold a rifle, from the chest bone's position along the
# figure's own axes: the grip (right hand) and the support (left wrist), low
# ready, shouldered and lying down. The weapon keeps the figure's facing.
HOLD = {
    "ready": ((-1.0, -0.8, 2.6), (0.2, -0.6, 4.8)),
    "aim": ((-0.9, 1.2, 2.4), (-0.7, 1.0, 5.8)),
    "prone": ((-0.9, 0.8, 3.6), (-0.3, 0.6, 6.6)),
}


def hold_rifle(pose, kind, recoil=0.0, lift=0.0):
    s = pose.sk.scale
    right, left = HOLD[kind]
    shift = (0.0, lift, -recoil)
    chest = pose.position["Bone01_Spine1"]
    grip = add(chest, mul(add(right, shift), s))
    support = add(chest, mul(add(left, shift), s))
    rf = WEAPON_FRAME
    # The wrist sits where the finger (along the hand's rest direction) ends
    # on the grip.
    finger = bone_length(pose.sk, "Bone01_R_Hand", "Bone01_R_Finger1")
    wrist = sub(grip, apply(rf, (0.0, -finger, 0.0)))
    pose_arm_ik(pose, "R", wrist, rf, pole=(-1.0, -1.0, -0.2))
    pose_arm_ik(pose, "L", support, None, pole=(0.8, -1.0, 0.0))
    # The right finger bone carries the weapon frame.
    pose.set_world("Bone01_R_Finger1", rf)


def stand_legs(pose, spread=0.0):
    pose_leg_fk(pose, "L", out=spread)
    pose_leg_fk(pose, "R", out=spread)


def planted_legs(pose, stance_width=1.2, forward_left=0.6, back_right=-0.6):
    s = pose.sk.scale
    pose_leg_ik(pose, "L", (stance_width * s, 0.9 * s, forward_left * s))
    pose_leg_ik(pose, "R", (-stance_width * s, 0.9 * s, back_right * s))


def posture(sk, name, t, armed, motion=None):
    """The pose of a posture at time t; `motion` adds its own offsets:
    a dict of optional keys (bob, bend, twist, recoil, lift, head_pitch,
    head_yaw, arm_r, arm_l, legs)."""
    s = sk.scale
    m = motion or {}
    bob = m.get("bob", 0.0)
    if name == "stand":
        pose = Pose(sk, (0.0, (9.6 + bob) * s, 0.0))
        turn = -0.5 if armed else 0.0
        pose_trunk(pose, bend=m.get("bend", 0.05), twist=turn + m.get("twist", 0.0), head_pitch=m.get("head_pitch", 0.0),
                   head_yaw=-turn + m.get("head_yaw", 0.0), side_bend=m.get("side_bend", 0.0))
        legs = m.get("legs")
        if legs:
            legs(pose)
        else:
            stand_legs(pose, 0.06)
        if armed:
            hold_rifle(pose, "ready", m.get("recoil", 0.0), m.get("lift", 0.0))
        else:
            pose_arm_fk(pose, "L", **m.get("arm_l", {}))
            pose_arm_fk(pose, "R", **m.get("arm_r", {}))
        return pose
    if name == "aim":
        pose = Pose(sk, (0.0, (9.5 + bob) * s, 0.0))
        turn = -0.7 if armed else 0.0
        pose_trunk(pose, bend=m.get("bend", 0.08), twist=turn + m.get("twist", 0.0), head_pitch=0.1,
                   head_yaw=-turn * 0.85 + m.get("head_yaw", 0.0))
        legs = m.get("legs")
        if legs:
            legs(pose)
        else:
            planted_legs(pose, 1.1, 1.6, -1.0)
        if armed:
            hold_rifle(pose, "aim", m.get("recoil", 0.0), m.get("lift", 0.0))
        else:
            pose_arm_fk(pose, "L", forward=0.5, elbow=0.9)
            pose_arm_fk(pose, "R", forward=0.5, elbow=0.9)
        return pose
    if name == "crouch":
        pose = Pose(sk, (0.0, (6.0 + bob) * s, -0.6 * s))
        turn = -0.5 if armed else 0.0
        pose_trunk(pose, bend=m.get("bend", 0.35), twist=turn + m.get("twist", 0.0), head_pitch=m.get("head_pitch", -0.2),
                   head_yaw=-turn + m.get("head_yaw", 0.0))
        legs = m.get("legs")
        if legs:
            legs(pose)
        else:
            pose_leg_ik(pose, "L", (1.1 * s, 0.9 * s, 1.8 * s), pole=(0.3, 0.0, 1.0))
            pose_leg_ik(pose, "R", (-1.1 * s, 1.6 * s, -2.8 * s), pole=(-0.2, -0.6, 1.0),
                        foot_world=rot_x(0.9))
        if armed:
            hold_rifle(pose, "aim" if m.get("aiming") else "ready", m.get("recoil", 0.0), m.get("lift", 0.0))
        else:
            pose_arm_fk(pose, "L", forward=0.45, out=0.1, elbow=0.7)
            pose_arm_fk(pose, "R", forward=0.45, out=0.1, elbow=0.7)
        return pose
    if name == "prone":
        # Lying on the belly, head forward: the body turned forward by a
        # quarter turn about x, its chest a little raised.
        pose = Pose(sk, (0.0, (1.6 + bob) * s, 1.0 * s), rot_x(math.pi / 2.0 - 0.08))
        pose_trunk(pose, bend=-0.25 + m.get("bend", 0.0), head_pitch=-0.9, twist=m.get("twist", 0.0))
        legs = m.get("legs")
        if legs:
            legs(pose)
        else:
            pose_leg_fk(pose, "L", out=0.18, foot=0.5)
            pose_leg_fk(pose, "R", out=0.18, foot=0.5)
        if armed:
            hold_rifle(pose, "prone", m.get("recoil", 0.0), m.get("lift", 0.0))
        else:
            pose_arm_fk(pose, "L", forward=2.2, out=0.5, elbow=1.2)
            pose_arm_fk(pose, "R", forward=2.2, out=0.5, elbow=1.2)
        return pose
    raise ValueError(name)


# ---------------------------------------------------------------------------
# Clips: sampled poses.


class Clip:
    def __init__(self, name, duration, samples, pose_at):
        self.name = name
        self.duration = duration
        self.times = [duration * i / samples for i in range(samples + 1)]
        self.poses = [pose_at(t) for t in self.times]


def cycle(t, period):
    return 2.0 * math.pi * t / period


def walk_legs(period, stride, lift, bend=0.0):
    def legs(pose_t):
        pose, t = pose_t
        a = cycle(t, period)
        for side, phase in (("L", 0.0), ("R", math.pi)):
            swing = math.sin(a + phase)
            knee = max(0.0, math.sin(a + phase + 1.4)) * lift + bend
            pose_leg_fk(pose, side, forward=swing * stride + bend * 0.5, knee=knee, foot=-swing * stride * 0.4)
    return legs


def adult_clips(sk):
    clips = []

    def add_clip(name, duration, samples, fn):
        clips.append(Clip(name, duration, samples, fn))

    def still(posture_name, armed, breathe=1.0):
        return lambda t: posture(sk, posture_name, t, armed,
                                 {"bend": {"stand": 0.05, "aim": 0.08, "crouch": 0.35, "prone": 0.0}[posture_name] +
                                  0.015 * breathe * math.sin(cycle(t, 2.0)),
                                  "bob": -0.05 * breathe * math.sin(cycle(t, 2.0))})

    for p in ("stand", "aim", "crouch", "prone"):
        add_clip("idle_%s_armed" % p, 2.0, 4, still(p, True))
        if p != "aim":
            add_clip("idle_%s_unarmed" % p, 2.0, 4, still(p, False))

    def walker(p, armed, period, stride, lift, bob_amp, bend=0.0):
        def at(t):
            a = cycle(t, period)
            m = {"bob": -bob_amp * abs(math.sin(a)), "twist": 0.08 * math.sin(a)}
            if p in ("stand", "aim"):
                m["legs"] = lambda pose: walk_legs(period, stride, lift, bend)((pose, t))
                if p == "aim":
                    m["bend"] = 0.1
            if p == "crouch":
                m["legs"] = lambda pose: walk_legs(period, stride, lift + 0.6, 1.1)((pose, t))
                m["bend"] = 0.4
            if p == "prone":
                m["legs"] = lambda pose: [pose_leg_fk(pose, side, out=0.25 + 0.15 * math.sin(a + ph),
                                                      knee=0.6 * max(0.0, math.sin(a + ph)), foot=0.5)
                                          for side, ph in (("L", 0.0), ("R", math.pi))]
            if not armed and p in ("stand", "crouch"):
                m["arm_l"] = {"forward": -0.35 * math.sin(a), "elbow": 0.25}
                m["arm_r"] = {"forward": 0.35 * math.sin(a), "elbow": 0.25}
            return posture(sk, p, t, armed, m)
        return at

    add_clip("walk_stand_armed", 1.0, 8, walker("stand", True, 1.0, 0.35, 0.5, 0.15))
    add_clip("walk_stand_unarmed", 1.0, 8, walker("stand", False, 1.0, 0.35, 0.5, 0.15))
    add_clip("walk_aim_armed", 1.0, 8, walker("aim", True, 1.0, 0.25, 0.4, 0.1))
    add_clip("walk_crouch_armed", 1.2, 8, walker("crouch", True, 1.2, 0.25, 0.3, 0.1))
    add_clip("walk_crouch_unarmed", 1.2, 8, walker("crouch", False, 1.2, 0.25, 0.3, 0.1))
    add_clip("crawl_armed", 1.4, 8, walker("prone", True, 1.4, 0.0, 0.0, 0.05))
    add_clip("crawl_unarmed", 1.4, 8, walker("prone", False, 1.4, 0.0, 0.0, 0.05))
    add_clip("run_armed", 0.7, 8, walker("stand", True, 0.7, 0.7, 1.1, 0.4, 0.15))
    add_clip("run_unarmed", 0.7, 8, walker("stand", False, 0.7, 0.7, 1.1, 0.4, 0.15))

    def limp(t):
        a = cycle(t, 1.4)
        m = {"bob": -0.4 * max(0.0, math.sin(a)), "side_bend": 0.12 * math.sin(a), "bend": 0.2,
             "legs": lambda pose: [pose_leg_fk(pose, "L", forward=0.3 * math.sin(a), knee=0.3 * max(0.0, math.sin(a + 1.4))),
                                   pose_leg_fk(pose, "R", forward=0.15 * math.sin(a + math.pi), knee=0.1)],
             "arm_l": {"forward": 0.6, "elbow": 1.2}, "arm_r": {"forward": 0.3, "elbow": 0.4}}
        return posture(sk, "stand", t, False, m)

    add_clip("limp", 1.4, 8, limp)

    def firing(p, shots, duration):
        def at(t):
            k = (t * shots / duration) % 1.0
            kick = math.exp(-k * 7.0) * (1.0 if t < duration * 0.999 else 0.0)
            m = {"recoil": 0.6 * kick, "lift": 0.25 * kick, "bend": {"aim": 0.08, "crouch": 0.3, "prone": 0.0}[p] - 0.04 * kick,
                 "aiming": True}
            return posture(sk, p, t, True, m)
        return at

    for p in ("aim", "crouch", "prone"):
        add_clip("fire_%s" % p, 0.3, 6, firing(p, 1, 0.3))
        add_clip("fire_%s_auto" % p, 0.5, 10, firing(p, 3, 0.5))

    def flinch(p, armed):
        def at(t):
            k = math.sin(math.pi * min(t / 0.45, 1.0))
            m = {"bend": {"stand": 0.05, "crouch": 0.35, "prone": 0.0}[p] - 0.3 * k, "head_pitch": 0.3 * k,
                 "bob": -0.3 * k, "twist": 0.2 * k}
            if not armed:
                m["arm_l"] = {"forward": 0.4 * k, "out": 0.4 * k, "elbow": 0.6 * k + 0.15}
                m["arm_r"] = {"forward": 0.2 * k, "out": 0.6 * k, "elbow": 0.5 * k + 0.15}
            return posture(sk, p, t, armed, m)
        return at

    add_clip("hit_stand_armed", 0.5, 6, flinch("stand", True))
    add_clip("hit_stand_unarmed", 0.5, 6, flinch("stand", False))
    add_clip("hit_crouch", 0.5, 6, flinch("crouch", True))
    add_clip("hit_prone", 0.5, 6, flinch("prone", True))

    def reload(p):
        def at(t):
            k = math.sin(math.pi * t / 1.6)
            pose = posture(sk, p, t, True, {"lift": -0.6 * k, "head_pitch": 0.3 * k})
            # The support hand fetches a magazine from the belt and back.
            belt = torso_point(pose, mul((0.9, -3.0, 1.2), sk.scale))
            grip = pose.position["Bone01_L_Hand"]
            pose_arm_ik(pose, "L", lerp(grip, belt, k), None, pole=(0.8, -1.0, 0.0))
            return pose
        return at

    add_clip("reload_stand", 1.6, 8, reload("stand"))
    add_clip("reload_crouch", 1.6, 8, reload("crouch"))
    add_clip("reload_prone", 1.6, 8, reload("prone"))

    def draw(reverse):
        def at(t):
            k = t / 0.8
            k = 1.0 - k if reverse else k
            if k > 0.5:
                return posture(sk, "stand", t, True, {"lift": 1.0 - (k - 0.5) * 2.0})
            return posture(sk, "stand", t, False, {"arm_r": {"forward": 0.9 * k * 2.0, "out": 0.4, "elbow": 1.2 * k * 2.0}})
        return at

    add_clip("show_weapon", 0.8, 8, draw(False))
    add_clip("hide_weapon", 0.8, 8, draw(True))

    def throw(p):
        def at(t):
            k = t / 1.0
            wind = math.sin(math.pi * min(k / 0.5, 1.0)) if k < 0.5 else 0.0
            release = math.sin(math.pi * (k - 0.5) / 0.5) if k >= 0.5 else 0.0
            m = {"twist": 0.5 * wind - 0.4 * release, "bend": {"stand": 0.05, "crouch": 0.35}[p] + 0.25 * release,
                 "arm_r": {"forward": 2.4 * wind + 1.2 * release, "out": 0.4, "elbow": 1.4 * wind},
                 "arm_l": {"forward": 0.8 * wind, "elbow": 0.6}}
            return posture(sk, p, t, False, m)
        return at

    add_clip("throw_stand", 1.0, 8, throw("stand"))
    add_clip("throw_crouch", 1.0, 8, throw("crouch"))

    def work(p):
        def at(t):
            a = cycle(t, 1.0)
            if p == "crouch":
                m = {"bend": 0.7, "head_pitch": 0.4,
                     "arm_l": {"forward": 1.0 + 0.15 * math.sin(a), "elbow": 0.9},
                     "arm_r": {"forward": 1.0 + 0.15 * math.sin(a + 2.0), "elbow": 0.9}}
            else:
                m = {"arm_l": {"forward": 2.6 + 0.1 * math.sin(a), "out": 0.3, "elbow": 1.1},
                     "arm_r": {"forward": 2.6 + 0.1 * math.sin(a + 2.0), "out": 0.3, "elbow": 1.1}}
            return posture(sk, p, t, False, m)
        return at

    add_clip("work_crouch", 1.0, 8, work("crouch"))
    add_clip("work_prone", 1.0, 8, work("prone"))

    def door(t):
        k = math.sin(math.pi * t / 1.0)
        return posture(sk, "stand", t, False, {"bend": 0.05 + 0.2 * k, "arm_r": {"forward": 1.5 * k, "elbow": 0.3},
                                              "arm_l": {"forward": 0.2 * k}})

    add_clip("door", 1.0, 8, door)

    def melee(low):
        def at(t):
            k = t / 0.8
            wind = math.sin(math.pi * min(k / 0.4, 1.0)) if k < 0.4 else 0.0
            strike = math.sin(math.pi * (k - 0.4) / 0.6) if k >= 0.4 else 0.0
            m = {"twist": 0.4 * wind - 0.5 * strike, "bend": 0.05 + (0.5 if low else 0.15) * strike,
                 "arm_r": {"forward": 1.8 * wind + (0.6 if low else 1.4) * strike, "out": 0.5 * wind, "elbow": 1.6 * wind},
                 "arm_l": {"forward": 0.5, "elbow": 0.9}}
            return posture(sk, "stand", t, False, m)
        return at

    add_clip("melee", 0.8, 8, melee(False))
    add_clip("melee_low", 0.8, 8, melee(True))

    def wave(t):
        a = cycle(t, 0.6)
        k = math.sin(math.pi * t / 1.2)
        return posture(sk, "stand", t, False,
                       {"head_yaw": 0.4 * k, "arm_l": {"forward": 2.6 * k, "out": 0.3, "elbow": 0.3 + 0.3 * math.sin(a)}})

    add_clip("command_go", 1.2, 8, wave)

    def beg(t):
        a = cycle(t, 1.0)
        s = sk.scale

        def legs(pose):
            pose_leg_ik(pose, "L", (1.0 * s, 0.9 * s, -4.0 * s), pole=(0.0, -0.5, 1.0), foot_world=rot_x(1.3))
            pose_leg_ik(pose, "R", (-1.0 * s, 0.9 * s, -4.0 * s), pole=(0.0, -0.5, 1.0), foot_world=rot_x(1.3))
        return posture(sk, "stand", t, False, {"bob": -4.3, "bend": 0.2, "head_pitch": 0.2, "legs": legs,
                                             "arm_l": {"forward": 2.8, "out": 0.3, "elbow": 0.5 + 0.2 * math.sin(a)},
                                             "arm_r": {"forward": 2.8, "out": 0.3, "elbow": 0.5 + 0.2 * math.sin(a + 1.0)}})

    add_clip("begging", 1.0, 8, beg)

    def climb(t):
        a = cycle(t, 1.0)
        return posture(sk, "stand", t, False, {
            "bend": 0.1, "head_pitch": -0.3,
            "legs": lambda pose: [pose_leg_fk(pose, "L", forward=0.5 + 0.4 * math.sin(a), knee=0.9 + 0.6 * math.sin(a)),
                                  pose_leg_fk(pose, "R", forward=0.5 - 0.4 * math.sin(a), knee=0.9 - 0.6 * math.sin(a))],
            "arm_l": {"forward": 2.7 + 0.3 * math.sin(a + math.pi), "elbow": 0.5},
            "arm_r": {"forward": 2.7 + 0.3 * math.sin(a), "elbow": 0.5}})

    add_clip("climb", 1.0, 8, climb)

    def fall(t):
        k = min(t / 0.9, 1.0)
        s = sk.scale

        def legs(pose):
            pose_leg_ik(pose, "L", (1.0 * s, 0.9 * s, -3.0 * s * k), pole=(0.0, -0.2 * k, 1.0), foot_world=rot_x(1.2 * k))
            pose_leg_ik(pose, "R", (-1.0 * s, 0.9 * s, -3.5 * s * k), pole=(0.0, -0.2 * k, 1.0), foot_world=rot_x(1.2 * k))
        return posture(sk, "stand", t, False, {"bob": -3.6 * k, "bend": 0.05 + 0.6 * k, "head_pitch": 0.5 * k,
                                             "legs": legs,
                                             "arm_l": {"forward": 0.4 * k, "out": 0.2, "elbow": 0.4},
                                             "arm_r": {"forward": 0.3 * k, "out": 0.3, "elbow": 0.5}})

    add_clip("death_fall", 0.9, 6, fall)

    def dying(t):
        a = cycle(t, 3.0)
        s = sk.scale
        pose = Pose(sk, (0.0, 1.5 * s, -2.0 * s), compose(rot_z(-math.pi / 2.0 + 0.1), rot_x(0.1)))
        pose_trunk(pose, bend=0.3 + 0.03 * math.sin(a), head_pitch=0.2)
        pose_leg_fk(pose, "L", forward=0.6, knee=1.0, out=0.1)
        pose_leg_fk(pose, "R", forward=0.3, knee=0.6)
        pose_arm_fk(pose, "L", forward=1.0 + 0.05 * math.sin(a), elbow=1.2)
        pose_arm_fk(pose, "R", forward=0.6, out=0.6, elbow=0.8)
        return pose

    add_clip("dying", 3.0, 4, dying)

    def stunned(t):
        a = cycle(t, 2.4)
        return posture(sk, "stand", t, False, {"side_bend": 0.15 * math.sin(a), "bend": 0.3, "head_pitch": 0.4,
                                             "bob": -0.6, "arm_l": {"forward": 0.2, "elbow": 0.4},
                                             "arm_r": {"forward": 0.5 + 0.2 * math.sin(a), "elbow": 1.5}})

    add_clip("stunned", 2.4, 8, stunned)

    def scared(t):
        a = cycle(t, 0.8)
        return posture(sk, "crouch", t, False, {"bend": 0.7, "head_pitch": 0.5, "twist": 0.03 * math.sin(a),
                                              "arm_l": {"forward": 2.4, "out": 0.4, "elbow": 2.2},
                                              "arm_r": {"forward": 2.4, "out": 0.4, "elbow": 2.2}})

    add_clip("scared", 0.8, 4, scared)

    def relaxed(t):
        a = cycle(t, 3.0)
        return posture(sk, "stand", t, False, {"bend": 0.0, "side_bend": 0.05, "head_yaw": 0.3 * math.sin(a),
                                             "arm_l": {"forward": -0.4, "out": 0.2, "elbow": 1.0},
                                             "arm_r": {"forward": -0.4, "out": 0.2, "elbow": 1.0}})

    add_clip("relaxed", 3.0, 6, relaxed)

    def wounded(t):
        a = cycle(t, 2.0)
        return posture(sk, "stand", t, False, {"bend": 0.35 + 0.03 * math.sin(a), "side_bend": 0.1,
                                             "arm_l": {"forward": 0.7, "elbow": 1.5}, "arm_r": {"forward": 0.1}})

    add_clip("wounded", 2.0, 4, wounded)
    return clips


def child_clips(sk):
    names = {"idle_stand_unarmed", "idle_crouch_unarmed", "idle_prone_unarmed", "walk_stand_unarmed",
             "walk_crouch_unarmed", "crawl_unarmed", "run_unarmed", "hit_stand_unarmed", "death_fall", "dying",
             "scared", "stunned", "begging", "relaxed", "wounded", "limp", "climb", "work_crouch", "door",
             "throw_stand", "command_go"}
    return [c for c in adult_clips(sk) if c.name in names]


def portrait_clips(sk):
    """Head motions the live portraits play: (name, length, pose function)."""
    def head(yaw_amp, pitch_amp, period, tilt=0.0, bend=0.0):
        def at(t):
            a = cycle(t, period)
            return posture(sk, "stand", t, False, {"head_yaw": yaw_amp * math.sin(a) + tilt,
                                                 "head_pitch": pitch_amp * math.sin(2.0 * a), "bend": bend})
        return at
    return [
        Clip("portrait_relaxed", 3.0, 6, head(0.12, 0.04, 3.0)),
        Clip("portrait_injured", 3.0, 6, head(0.05, 0.08, 3.0, 0.1, 0.2)),
        Clip("portrait_angry", 2.0, 6, head(0.2, 0.1, 2.0, 0.0, 0.1)),
        Clip("portrait_walk", 1.0, 4, head(0.03, 0.06, 1.0)),
        Clip("portrait_attack", 1.0, 4, head(0.05, 0.12, 1.0, 0.0, 0.1)),
        Clip("portrait_talk", 1.0, 6, head(0.08, 0.1, 1.0)),
        Clip("portrait_hit", 0.6, 4, head(0.25, 0.2, 1.2)),
    ]


# ---------------------------------------------------------------------------
# Meshes: low-polygon solids, each vertex bound to one bone.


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
                if sign > 0:
                    mesh.indices += [centre, ring[i], ring[j]]
                else:
                    mesh.indices += [centre, ring[j], ring[i]]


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
            mesh.quad(rows[r][i], rows[r][i + 1], rows[r + 1][i + 1], rows[r + 1][i])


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


# ---------------------------------------------------------------------------
# glTF writing.


class Gltf:
    def __init__(self, generator):
        self.doc = {"asset": {"version": "2.0", "generator": generator}, "scene": 0, "scenes": [{"nodes": []}],
                    "nodes": [], "meshes": [], "materials": [], "accessors": [], "bufferViews": [], "buffers": []}
        self.data = bytearray()
        self.materials = {}

    def view(self, payload, target=None):
        while len(self.data) % 4:
            self.data.append(0)
        view = {"buffer": 0, "byteOffset": len(self.data), "byteLength": len(payload)}
        if target:
            view["target"] = target
        self.data += payload
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, fmt, component, kind, values, target=None, minmax=False):
        payload = b"".join(struct.pack(fmt, *v) if isinstance(v, tuple) else struct.pack(fmt, v) for v in values)
        acc = {"bufferView": self.view(payload, target), "componentType": component, "count": len(values), "type": kind}
        if minmax:
            if isinstance(values[0], tuple):
                acc["min"] = [min(v[k] for v in values) for k in range(len(values[0]))]
                acc["max"] = [max(v[k] for v in values) for k in range(len(values[0]))]
            else:
                acc["min"] = [min(values)]
                acc["max"] = [max(values)]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def texture(self, name):
        self.doc.setdefault("images", []).append({"uri": name + ".dds"})
        self.doc.setdefault("textures", []).append({"source": len(self.doc["images"]) - 1})
        return len(self.doc["textures"]) - 1

    def material(self, name, colour):
        if name not in self.materials:
            material = {"name": name, "pbrMetallicRoughness": {"baseColorFactor": list(colour) + [1.0],
                                                               "metallicFactor": 0.0}}
            if name in TEXTURED:
                colour_texture, normal_texture = TEXTURED[name]
                material["pbrMetallicRoughness"]["baseColorTexture"] = {"index": self.texture(colour_texture)}
                material["normalTexture"] = {"index": self.texture(normal_texture)}
            self.doc["materials"].append(material)
            self.materials[name] = len(self.doc["materials"]) - 1
        return self.materials[name]

    def add_skeleton(self, sk):
        first = len(self.doc["nodes"])
        for name in sk.names:
            node = {"name": name, "translation": [round(c, 5) for c in sk.offset(name)]}
            self.doc["nodes"].append(node)
        for name in sk.names:
            parent = sk.parent[name]
            if parent is not None:
                self.doc["nodes"][first + sk.index[parent]].setdefault("children", []).append(first + sk.index[name])
        self.doc["scenes"][0]["nodes"].append(first)
        self.doc["skins"] = []
        self.skeleton = sk
        self.bone_base = first
        self.add_skin(None)

    def add_skin(self, frame):
        """A skin over the skeleton's bones whose inverse bind matrices first
        apply `frame` (scale, translation) to the part's points; its index."""
        matrices = []
        for name in self.skeleton.names:
            p = self.skeleton.rest[name]
            if frame is None:
                matrices.append((1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, -p[0], -p[1], -p[2], 1.0))
            else:
                k, t = frame
                matrices.append((k, 0.0, 0.0, 0.0, 0.0, k, 0.0, 0.0, 0.0, 0.0, k, 0.0,
                                 t[0] - p[0], t[1] - p[1], t[2] - p[2], 1.0))
        inverse = self.accessor("<16f", 5126, "MAT4", matrices)
        self.doc["skins"].append({"joints": [self.bone_base + i for i in range(len(self.skeleton.names))],
                                  "inverseBindMatrices": inverse, "skeleton": self.bone_base})
        return len(self.doc["skins"]) - 1

    def add_part(self, part, colours):
        primitives = []
        for material, mesh in part.primitives:
            positions = self.accessor("<3f", 5126, "VEC3", [tuple(round(c, 5) for c in p) for p in mesh.positions], 34962, True)
            normals = self.accessor("<3f", 5126, "VEC3", mesh.normals, 34962)
            uvs = self.accessor("<2f", 5126, "VEC2", mesh.uvs, 34962)
            joints = self.accessor("<4B", 5121, "VEC4", [(jt, 0, 0, 0) for jt in mesh.joints], 34962)
            weights = self.accessor("<4f", 5126, "VEC4", [(1.0, 0.0, 0.0, 0.0)] * len(mesh.joints), 34962)
            indices = self.accessor("<H", 5123, "SCALAR", mesh.indices, 34963)
            primitives.append({"attributes": {"POSITION": positions, "NORMAL": normals, "TEXCOORD_0": uvs,
                                              "JOINTS_0": joints, "WEIGHTS_0": weights},
                               "indices": indices, "material": self.material(material, colours.get(material, (0.6, 0.6, 0.6)))})
        self.doc["meshes"].append({"name": part.name, "primitives": primitives})
        skin = 0 if part.frame is None else self.add_skin(part.frame)
        self.doc["nodes"].append({"name": part.name, "mesh": len(self.doc["meshes"]) - 1, "skin": skin})
        self.doc["scenes"][0]["nodes"].append(len(self.doc["nodes"]) - 1)

    def add_clip(self, sk, clip):
        """One clip: a translation track for the root and a rotation track
        for every bone, all outputs in one buffer view."""
        times = self.accessor("<f", 5126, "SCALAR", [round(t, 5) for t in clip.times], None, True)
        locals_by_time = [p.locals() for p in clip.poses]
        tracks = [("translation", "Bone01", "VEC3", [tuple(round(c, 5) for c in p.position["Bone01"]) for p in clip.poses])]
        for name in sk.names:
            quats = [quaternion(l[name]) for l in locals_by_time]
            for k in range(1, len(quats)):
                if sum(a * b for a, b in zip(quats[k], quats[k - 1])) < 0.0:
                    quats[k] = tuple(-c for c in quats[k])
            tracks.append(("rotation", name, "VEC4", [tuple(round(c, 6) for c in q) for q in quats]))
        payload = bytearray()
        offsets = []
        for _, _, kind, values in tracks:
            offsets.append(len(payload))
            for v in values:
                payload += struct.pack("<%df" % len(v), *v)
        view = self.view(bytes(payload))
        samplers = []
        channels = []
        for (path, name, kind, values), offset in zip(tracks, offsets):
            self.doc["accessors"].append({"bufferView": view, "byteOffset": offset, "componentType": 5126,
                                          "count": len(values), "type": kind})
            samplers.append({"input": times, "output": len(self.doc["accessors"]) - 1, "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1, "target": {"node": self.bone_base + sk.index[name], "path": path}})
        self.doc.setdefault("animations", []).append({"name": clip.name, "samplers": samplers, "channels": channels})

    def write(self, path):
        self.doc["buffers"] = [{"byteLength": len(self.data),
                                "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(self.data)).decode()}]
        with open(path, "w") as out:
            json.dump(self.doc, out, separators=(",", ":"))
            out.write("\n")


COLOURS = {
    "m_head": (0.85, 0.68, 0.55), "m_eyes_sh": (0.2, 0.25, 0.3), "m_shirt": (0.35, 0.42, 0.25),
    "m_skin_sh": (0.85, 0.68, 0.55), "m_trousers": (0.3, 0.33, 0.25), "m_boots": (0.18, 0.14, 0.1),
    "m_cap": (0.3, 0.36, 0.22), "m_vest": (0.4, 0.38, 0.28), "m_glasses": (0.05, 0.05, 0.05),
    "m_pack": (0.35, 0.3, 0.2), "m_pouch": (0.3, 0.27, 0.18), "m_shadow": (0.0, 0.0, 0.0),
}


# Materials that keep their own textures in the game (the eyes); the others
# take the part's textures from the bodies file.
TEXTURED = {"m_eyes_sh": ("m_eyes_brown_c", "flat_n")}


def write_figure(path, sk, parts, clips, generator):
    gltf = Gltf(generator)
    gltf.add_skeleton(sk)
    for part in parts:
        gltf.add_part(part, COLOURS)
    for clip in clips:
        gltf.add_clip(sk, clip)
    gltf.write(path)


# ---------------------------------------------------------------------------
# Weapons: OBJ boxes, grip at the origin, barrel along +z, y up.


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


# ---------------------------------------------------------------------------
# The campaign's animation templates: 28 animation templates, one part per
# animation name, each part one clip.

ANIMATION_NAMES = [
    "idle", "idle_wounded", "idle_relaxed", "idle_scared", "idle_stunned", "idle_hit", "begging", "walk",
    "walk_wounded", "run", "patrol", "singleshoot", "autoshoot", "weapon_jam", "reload", "from_lower_stance",
    "from_higher_stance", "throw_close", "throw_far", "death", "ladder_fall", "ladder_fall_impact",
    "ladder_fall_to_dying", "ladder_fall_to_stunned", "death_loop", "show_weapon", "hide_weapon", "disarm_mine",
    "command_go", "repair_heal_self", "repair_heal", "door_open_kick", "door_open_push", "door_open_pull",
    "door_close_push", "door_close_pull", "door_slide_left", "door_slide_right", "door_slide_up", "door_slide_down",
    "pick_lock", "crowbar", "melee", "melee_low", "climb_up", "climb_down", "ladder_to_neutral", "neutral_to_ladder",
]

# Template ids by weapon mode (rows) and stance (columns), each (male, female, child).
TEMPLATE_IDS = [
    [(3892, 3892, 4624), (3892, 3892, 4624), (4926, 4926, 4623), (4926, 4926, 4623)],
    [(329, 3266, 4624), (328, 3264, 4624), (3604, 3652, 4623), (3599, 3607, 4623)],
    [(586, 3343, 4624), (1655, 3263, 4624), (585, 3651, 4623), (3600, 3608, 4623)],
    [(1661, 3265, 4624), (1660, 3262, 4624), (1659, 3650, 4623), (3605, 3609, 4623)],
    [(1661, 3265, 4624), (1660, 3262, 4624), (1659, 3650, 4623), (3605, 3609, 4623)],
]

STANCE_POSTURE = {0: "prone", 1: "crouch", 2: "stand", 3: "aim"}


def clip_for(name, posture_name, armed, child):
    """The clip an animation name plays in a posture (a clip serves several
    names where the demo has no variety)."""
    p = posture_name
    if child:
        armed = False
    a = "armed" if armed else "unarmed"
    idle = "idle_%s_%s" % ("stand" if (p == "aim" and not armed) else p, a)
    moving = {"stand": "walk_stand_%s" % a, "aim": "walk_aim_armed" if armed else "walk_stand_unarmed",
              "crouch": "walk_crouch_%s" % a, "prone": "crawl_%s" % a}[p]
    upright = p in ("stand", "aim")
    table = {
        "idle": idle,
        "idle_wounded": "wounded" if upright else idle,
        "idle_relaxed": "relaxed" if upright and not armed else idle,
        "idle_scared": "scared" if p != "prone" else idle,
        "idle_stunned": "stunned" if upright else idle,
        "idle_hit": ("hit_stand_%s" % a) if upright else ("hit_crouch" if p == "crouch" else "hit_prone"),
        "begging": "begging",
        "walk": moving,
        "walk_wounded": "limp" if upright else moving,
        "run": ("run_%s" % a) if upright else moving,
        "patrol": moving,
        "from_lower_stance": idle,
        "from_higher_stance": idle,
        "death": "death_fall" if p != "prone" else idle,
        "ladder_fall": "death_fall",
        "ladder_fall_impact": "dying",
        "ladder_fall_to_dying": "dying",
        "ladder_fall_to_stunned": "stunned",
        "death_loop": "dying",
        "command_go": "command_go",
        "melee": "melee",
        "melee_low": "melee_low",
        "climb_up": "climb",
        "climb_down": "climb",
        "ladder_to_neutral": "climb",
        "neutral_to_ladder": "climb",
    }
    fire_posture = {"stand": "aim", "aim": "aim", "crouch": "crouch", "prone": "prone"}[p]
    if armed:
        table["singleshoot"] = "fire_%s" % fire_posture
        table["autoshoot"] = "fire_%s_auto" % fire_posture
        reload = "reload_%s" % ("stand" if upright else p)
        table["reload"] = reload
        table["weapon_jam"] = reload
        table["show_weapon"] = "show_weapon" if upright else idle
        table["hide_weapon"] = "hide_weapon" if upright else idle
    else:
        for n in ("singleshoot", "autoshoot", "weapon_jam", "reload"):
            table[n] = idle
        table["show_weapon"] = "show_weapon" if upright and not child else idle
        table["hide_weapon"] = "hide_weapon" if upright and not child else idle
    throw = "throw_stand" if upright else ("throw_crouch" if not child else "throw_stand")
    table["throw_close"] = throw
    table["throw_far"] = throw
    work = "work_prone" if (p == "prone" and not child) else "work_crouch"
    for n in ("disarm_mine", "repair_heal_self", "repair_heal", "pick_lock", "crowbar"):
        table[n] = work
    for n in ANIMATION_NAMES:
        if n.startswith("door_"):
            table[n] = "door" if upright else idle
    if child:
        known = {c for c in ("idle_stand_unarmed", "idle_crouch_unarmed", "idle_prone_unarmed", "walk_stand_unarmed",
                             "walk_crouch_unarmed", "crawl_unarmed", "run_unarmed", "hit_stand_unarmed", "death_fall",
                             "dying", "scared", "stunned", "begging", "relaxed", "wounded", "limp", "climb",
                             "work_crouch", "door", "throw_stand", "command_go")}
        for n, c in list(table.items()):
            if c not in known:
                table[n] = idle if idle in known else "idle_stand_unarmed"
    return table[name]


def template_text():
    lines = [
        "# The demo campaign's templates (main.vtp), read when a campaign starts:",
        "# the characters' animation sets and the weapons' models and shot effects.",
        "# Written by tools/humanoid/humanoid_gltf.py; change that and run it again.",
        "",
        "# Weapons (resource templates) and their shot effects (effect templates),",
        "# named by the weapon descriptions' ResourceId and ShotEffectId.",
        "template resource 6001 merc_rifle",
        "  part default 0 models\\demo\\merc_rifle.fknc",
        "  part shadow 0 models\\demo\\merc_rifle.fknc",
        "  part upgradable 0 models\\demo\\merc_rifle_rail.fknc",
        "end",
        "template resource 6002 merc_pistol",
        "  part default 0 models\\demo\\merc_pistol.fknc",
        "  part shadow 0 models\\demo\\merc_pistol.fknc",
        "end",
        "template resource 6003 merc_launcher",
        "  part default 0 models\\demo\\merc_launcher.fknc",
        "  part shadow 0 models\\demo\\merc_launcher.fknc",
        "end",
        "template resource 6004 merc_knife",
        "  part default 0 models\\demo\\merc_knife.fknc",
        "  part shadow 0 models\\demo\\merc_knife.fknc",
        "end",
        "template resource 6010 merc_underbarrel",
        "  part default 0 models\\demo\\merc_underbarrel.fknc",
        "end",
        "template effect 6101 rifle_shot",
        "  part default 0 effects\\rifle_shot.eft",
        "  part burst 0 effects\\rifle_burst.eft",
        "end",
        "template effect 6102 launcher_shot",
        "  part default 0 effects\\launcher_shot.eft",
        "  part burst 0 effects\\launcher_shot.eft",
        "end",
        "",
        "# The training camp's practice dummy (a vehicle of the rules): its model,",
        "# in the game's units, and the solid the cursor and the shots find it by",
        "# (half sizes, in the game's units, over its stand).",
        "template resource 3932 target_dummy",
        "  part default 0 models\\demo\\target_dummy.fknc",
        "end",
        "template physic 3935 target_dummy_solid",
        "  shape box wood 0 9.5 0 3 9.5 1.6",
        "  actor static",
        "end",
        "",
        "# Character animations: one template per weapon mode, stance and body",
        "# kind, one part per animation name.",
    ]
    done = set()
    for mode, row in enumerate(TEMPLATE_IDS):
        for stance, ids in enumerate(row):
            for body, tid in enumerate(ids):
                if tid in done:
                    continue
                done.add(tid)
                child = body == 2
                armed = mode in (0, 1, 2) and not child
                folder = "c" if child else "a"
                lines.append("template animation %d %s_%s_%s" % (
                    tid, {0: "male", 1: "female", 2: "child"}[body],
                    {0: "launcher", 1: "rifle", 2: "handgun", 3: "knife", 4: "unarmed"}[mode] if not child else "any",
                    STANCE_POSTURE[stance] if not child else ("low" if stance < 2 else "high")))
                for name in ANIMATION_NAMES:
                    clip = clip_for(name, STANCE_POSTURE[stance], armed, child)
                    lines.append("  part %s 0 character\\anims\\%s_%s.ani" % (name, folder, clip))
                lines.append("end")
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------
# Ragdolls: a physics description (actors on the figure's bones, joints at
# its joints) and the bone-file source that ties bones and actors together.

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


# Clips that play once (the others loop).
ONCE = {"fire_aim", "fire_aim_auto", "fire_crouch", "fire_crouch_auto", "fire_prone", "fire_prone_auto",
        "hit_stand_armed", "hit_stand_unarmed", "hit_crouch", "hit_prone", "reload_stand", "reload_crouch",
        "reload_prone", "show_weapon", "hide_weapon", "throw_stand", "throw_crouch", "door", "melee", "melee_low",
        "command_go", "death_fall"}


def clip_names(clips):
    return [c.name for c in clips]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "content/demo"
    models = os.path.join(root, "models")
    generator = "tools/humanoid/humanoid_gltf.py"

    adult = Skeleton(adult_bones(), 1.0)
    parts = body_parts(adult, False, "m") + gear_parts(adult, "m") + body_parts(adult, True, "f")
    parts.append(shadow_part(adult, "m_shadow"))
    parts += [portrait_part(adult, False, "m"), portrait_part(adult, True, "f")]
    clips = adult_clips(adult) + portrait_clips(adult)
    write_figure(os.path.join(models, "mercenary.gltf"), adult, parts, clips, generator)

    child = Skeleton(adult_bones(0.72), 0.72)
    parts = body_parts(child, False, "c") + gear_parts(child, "c")[:1]
    parts.append(shadow_part(child, "c_shadow"))
    write_figure(os.path.join(models, "mercenary_child.gltf"), child, parts, child_clips(child), generator)

    configs = os.path.join(root, "packages", "data", "configs")
    os.makedirs(configs, exist_ok=True)
    for name, sk in (("ragdoll01", adult), ("ragdollalive01", adult), ("ragdollalive02", adult),
                     ("ragdollalive03", child)):
        with open(os.path.join(configs, name + ".txt"), "w") as out:
            out.write(ragdoll_text(sk, name))
        with open(os.path.join(models, name + "_bom.txt"), "w") as out:
            out.write(bone_map_text(sk, name))

    write_weapons(models)
    with open(os.path.join(root, "world", "main_visual.txt"), "w") as out:
        out.write(template_text())
    with open(os.path.join(models, "mercenary_clips.txt"), "w") as out:
        out.write("# The clips of mercenary.gltf and mercenary_child.gltf the build exports\n")
        out.write("# (written by tools/humanoid/humanoid_gltf.py).\n")
        for key, clips in (("adult", adult_clips(adult)), ("child", child_clips(child))):
            names = clip_names(clips)
            out.write("%s_loop %s\n" % (key, " ".join(n for n in names if n not in ONCE)))
            out.write("%s_once %s\n" % (key, " ".join(n for n in names if n in ONCE)))


if __name__ == "__main__":
    main()
