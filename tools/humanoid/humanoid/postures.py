"""Postures: a pose from the posture's parameters and a time (seconds)."""

import math

from .vectors import WEAPON_FRAME, add, apply, mul, rot_x, sub
from .skeletons import Pose, bone_length, pose_arm_fk, pose_arm_ik, pose_leg_fk, pose_leg_ik, pose_trunk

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
