"""Clips: sampled poses."""

import math

from .vectors import compose, lerp, mul, rot_x, rot_z
from .skeletons import Pose, pose_arm_fk, pose_arm_ik, pose_leg_fk, pose_leg_ik, pose_trunk, torso_point
from .postures import posture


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


# Clips that play once (the others loop).
ONCE = {"fire_aim", "fire_aim_auto", "fire_crouch", "fire_crouch_auto", "fire_prone", "fire_prone_auto",
        "hit_stand_armed", "hit_stand_unarmed", "hit_crouch", "hit_prone", "reload_stand", "reload_crouch",
        "reload_prone", "show_weapon", "hide_weapon", "throw_stand", "throw_crouch", "door", "melee", "melee_low",
        "command_go", "death_fall"}


def clip_names(clips):
    return [c.name for c in clips]
