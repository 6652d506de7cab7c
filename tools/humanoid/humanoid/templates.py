"""The campaign's animation templates: 28 animation templates, one part per
animation name, each part one clip."""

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
        "# The markers on the ground (effect templates by the game's marker ids):",
        "# the ring under a selected mercenary, where a move would go, where a",
        "# move order went, and the point a lesson of the tutorial asks for.",
        "template effect 2880 selection_ring",
        "  part default 0 effects\\selection_ring.eft",
        "end",
        "template effect 2937 planned_destination",
        "  part default 0 effects\\planned_destination.eft",
        "end",
        "template effect 5805 ordered_destination",
        "  part default 0 effects\\ordered_destination.eft",
        "end",
        "template effect 6062 tutorial_point",
        "  part default 0 effects\\tutorial_point.eft",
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
        "# The raiders' tank (a vehicle of the rules): its hull and its turret,",
        "# in the game's units, the solids the cursor and the shots find them by",
        "# (half sizes, in the game's units, over the hull's stand), the flash",
        "# of its gun and the smoke of a damaged or destroyed tank.",
        "template resource 3746 tank_hull",
        "  part default 0 models\\demo\\tank_hull.fknc",
        "end",
        "template resource 3747 tank_turret",
        "  part default 0 models\\demo\\tank_turret.fknc",
        "end",
        "template physic 3828 tank_hull_solid",
        "  shape box metal 0 7.5 0 36 7.5 18",
        "  actor static",
        "end",
        "template physic 3827 tank_turret_solid",
        "  shape box metal 0 18 0 12 4 10",
        "  actor static",
        "end",
        "template effect 3927 tank_shot",
        "  part default 0 effects\\muzzle_flash.eft",
        "end",
        "template effect 3926 tank_hull_shot",
        "  part default 0 effects\\smoke.eft",
        "end",
        "template effect 3929 tank_damaged",
        "  part default 0 effects\\smoke.eft",
        "end",
        "template effect 3913 tank_destroyed",
        "  part default 0 effects\\smoke.eft",
        "end",
        "template effect 3912 tank_end",
        "  part default 0 effects\\explosion.eft",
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
