"""Skeletons."""

import math

from .vectors import IDENTITY, add, aim, apply, compose, dot, length, mul, norm, rot_x, rot_y, rot_z, sub, transpose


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
