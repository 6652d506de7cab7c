"""glTF writing."""

import base64
import json
import struct

from .vectors import frame, quaternion
from .ragdolls import fmt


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
