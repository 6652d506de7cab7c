#!/usr/bin/env python3
"""Writes the text sources of the demo's mercenaries.

The characters are posed in code (the package humanoid/ beside this file,
a module for each part of the work) and written out as what an artist's
tool would export: glTF 2.0 models (skeleton, skinned body parts, clips),
OBJ weapon models and the campaign's animation templates. The content kit
then builds the game's files from those sources (content/CMakeLists.txt).
Run it again after a change here and commit its outputs:

    python3 tools/humanoid/humanoid_gltf.py content/demo

The build runs it with --check content/demo: it writes everything into a
fresh folder and fails, naming the files, when the committed sources differ
from what it writes, so the two cannot drift apart.

Units are the tactical rules' tenths of a metre, y up; figures face +z and
their left side is +x (the glTF convention; the importer turns them to the
engine's left-handed frame). The arm poses that hold a weapon put the right
finger bone's axes along (forward, left, up), the frame the game's weapon
placement expects.
"""

import filecmp
import os
import shutil
import sys
import tempfile

from humanoid.skeletons import Skeleton, adult_bones
from humanoid.clips import ONCE, adult_clips, child_clips, clip_names, portrait_clips
from humanoid.meshes import body_parts, gear_parts, portrait_part, shadow_part
from humanoid.gltf import write_figure
from humanoid.weapons import write_weapons
from humanoid.templates import template_text
from humanoid.ragdolls import bone_map_text, ragdoll_text


def write_all(root):
    """Writes every source below `root`."""
    models = os.path.join(root, "models")
    os.makedirs(models, exist_ok=True)
    os.makedirs(os.path.join(root, "world"), exist_ok=True)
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


def check(committed):
    """Writes every source into a fresh folder and compares each, byte for
    byte, with its copy below `committed`; 0 when all are the same."""
    scratch = tempfile.mkdtemp(prefix="humanoid-")
    try:
        write_all(scratch)
        differing = []
        for folder, _, files in os.walk(scratch):
            for name in files:
                written = os.path.join(folder, name)
                kept = os.path.join(committed, os.path.relpath(written, scratch))
                if not os.path.isfile(kept) or not filecmp.cmp(written, kept, shallow=False):
                    differing.append(kept)
    finally:
        shutil.rmtree(scratch)
    for kept in sorted(differing):
        print("%s differs from what tools/humanoid/humanoid_gltf.py writes: run it with %s and commit what it"
              " writes" % (kept, committed), file=sys.stderr)
    return 1 if differing else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2]))
    write_all(sys.argv[1] if len(sys.argv) > 1 else "content/demo")


if __name__ == "__main__":
    main()
