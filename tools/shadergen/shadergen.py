#!/usr/bin/env python3
"""Turns the GLSL shader templates into the generated shader classes.

Usage: shadergen.py OUTPUT_HEADER OUTPUT_SOURCE TEMPLATE...

A template starts with a block of "//!" lines that tell what the class is:

  //! class CShdPS_SingleColor
  //! stage pixel                 (or vertex)
  //! models 0x300                (one or more minimum versions, lowest first)
  //! flags pixel40               (none | shadow | option | vertex4 | vertex12 | pixel40)
  //! input cones                 (one line per register-record field, in order)

A line "//! nopalette" keeps a vertex class's inputs from c11 up in its
skinned variants too (for classes that never read the bone palette).
A line "//! oneblock" gives every variant the same text (no flag #defines), so
a class whose code ignores its flags has one byte-code block.

A line "//! order NAME ..." hands out registers to the named inputs first, in
that order, and to the others after them, while the register record keeps the
order of the input lines.

A line "//! nolights" keeps a class over all 40 pixel combinations from
taking lights (its light count is 0); "//! lights" gives a class over fewer
combinations the lights of its light class (2 for flags 0 and 0x20). Input kinds: "bones", "fogvolume", "shadowmap" (vertex), "lights", "cones",
"ambient", "lightcount" (pixel), "const NAME COUNT [REGISTER]" (a fixed register
when given), "sampler NAME" and
"samplercube NAME" (a cube map).
Every variant of a class gets the same template text behind a list of
#defines: the feature flags, the light count and one R_NAME / S_NAME per
input naming its register or sampler. Lines '#include "NAME"' pull in a file
of the library beside the templates. The text of a variant, padded to whole
words, is its byte code; blocks are zlib-compressed and shared when equal.
"""

import os
import re
import sys
import zlib

LIGHT_CLASSES = [(0, 2), (1, 3), (3, 4), (7, 6), (15, 8)]
FLAG_SETS = {
    "none": [0],
    "shadow": [0, 0x20],
    "option": [0, 0x20, 0x40, 0x60],
    "vertex4": [0, 0x4, 0x8, 0xC],
    "vertex12": [skin | s | f for skin in (0, 1, 2) for s in (0, 0x4) for f in (0, 0x8)],
    "pixel40": [bits | point | shadow | option
                for option in (0, 0x40) for shadow in (0, 0x20) for point in (0, 0x10)
                for bits, _ in LIGHT_CLASSES],
}
SUPPORTED = {"none": 0, "shadow": 0x20, "option": 0x60, "vertex4": 0xC, "vertex12": 0xF, "pixel40": 0x7F}
VERTEX_QUERIES = {"bones": "GetBonesRegister", "shadowmap": "GetShadowMapRegister",
                  "fogvolume": "GetFogVolumeRegister"}
PIXEL_QUERIES = {"ambient": "GetAmbientRegister", "lights": "GetLightsRegister",
                 "cones": "GetSpotsRegister", "lightcount": "GetLightCount"}
FIRST_CLASS_REGISTER = 11
# Skinned variants keep c11-c235 for the bone palette; their other inputs
# go above it.
ABOVE_PALETTE_REGISTER = 236


class Template:
    def __init__(self, path):
        self.path = path
        self.name = None
        self.stage = None
        self.models = []
        self.flags = None
        self.inputs = []  # (kind, name, count, fixed register or None)
        self.lights = True
        self.always_lit = False
        self.one_block = False
        self.no_palette = False
        self.order = []
        body = []
        with open(path, encoding="utf-8") as handle:
            for line in handle:
                if line.startswith("//!"):
                    self.header(line[3:].split(), path)
                else:
                    body.append(line)
        self.body = "".join(body)
        if not (self.name and self.stage and self.models and self.flags):
            sys.exit(f"{path}: class, stage, models and flags are required")

    def header(self, words, path):
        if not words:
            return
        key, args = words[0], words[1:]
        if key == "class":
            self.name = args[0]
        elif key == "stage":
            self.stage = args[0]
        elif key == "models":
            self.models = [int(a, 0) for a in args]
        elif key == "flags":
            if args[0] not in FLAG_SETS:
                sys.exit(f"{path}: unknown flag set {args[0]}")
            self.flags = args[0]
        elif key == "nolights":
            # Classes over the 40 pixel combinations that still take no lights.
            self.lights = False
        elif key == "lights":
            self.always_lit = True
        elif key == "oneblock":
            self.one_block = True
        elif key == "nopalette":
            self.no_palette = True
        elif key == "order":
            self.order = args
        elif key == "input":
            kind = args[0]
            if kind == "const":
                fixed = int(args[3], 0) if len(args) > 3 else None
                self.inputs.append(("const", args[1], int(args[2]), fixed))
            elif kind in ("sampler", "samplercube"):
                self.inputs.append((kind, args[1], 1, None))
            else:
                self.inputs.append((kind, kind, 0, None))
        else:
            sys.exit(f"{path}: unknown header line {key}")


def expand_includes(text, folder, seen=()):
    def replace(match):
        name = match.group(1)
        if name in seen:
            sys.exit(f"include cycle at {name}")
        with open(os.path.join(folder, name), encoding="utf-8") as handle:
            return expand_includes(handle.read(), folder, seen + (name,))
    return re.sub(r'^#include "([^"]+)"[^\n]*$', replace, text, flags=re.M)


def light_count(flags):
    bits = flags & 0xF
    for class_bits, maximum in LIGHT_CLASSES:
        if class_bits == bits:
            return maximum
    return 0


def variant_record(template, flags):
    """Register record and #defines of one variant."""
    record = [-1] * len(template.inputs)
    defines = []
    names = [name for _, name, _, _ in template.inputs]
    unknown = [name for name in template.order if name not in names]
    if unknown:
        sys.exit(f"{template.path}: order names unknown inputs {unknown}")
    first = [names.index(name) for name in template.order]
    order = first + [i for i in range(len(names)) if i not in first]
    skinned = template.stage == "vertex" and (flags & 0x3) != 0 and not template.no_palette
    register = ABOVE_PALETTE_REGISTER if skinned else FIRST_CLASS_REGISTER
    if template.stage == "pixel":
        register = 0
    stage = 0
    # Only the classes over all 40 pixel combinations take lights.
    lit = template.flags == "pixel40" or template.always_lit
    lights = light_count(flags) if lit and template.lights else 0
    for position in order:
        kind, name, count, fixed = template.inputs[position]
        value = -1
        if kind == "bones":
            if skinned:
                value = FIRST_CLASS_REGISTER
        elif kind == "fogvolume":
            if flags & 0x8:
                value, register = register, register + 3
        elif kind == "shadowmap":
            if flags & 0x4:
                value, register = register, register + 4
        elif kind in ("lights", "cones"):
            value, register = register, register + 2 * lights
        elif kind == "ambient":
            value, register = register, register + 2
        elif kind == "lightcount":
            value = lights
        elif kind == "const" and fixed is not None:
            value = fixed
        elif kind == "const":
            value, register = register, register + count
        elif kind in ("sampler", "samplercube"):
            value, stage = stage, stage + 1
            glsl_type = "samplerCube" if kind == "samplercube" else "sampler2D"
            defines.append(f"layout(binding = {value}) uniform {glsl_type} s{value};")
            defines.append(f"#define S_{name.upper()} s{value}")
        if kind not in ("sampler", "samplercube") and value >= 0:
            defines.append(f"#define R_{name.upper()} {value}")
        record[position] = value
    if template.stage == "vertex" and register > 256:
        sys.exit(f"{template.path}: inputs pass the register file")
    return record, defines


def flag_defines(template, flags, model):
    out = [f"#define SHADER_MODEL {model:#x}"]
    if template.one_block:
        return out
    if template.stage == "vertex":
        names = {0x1: "SOFTSKINNED", 0x2: "RIGIDSKINNED", 0x4: "SHADOWMAP", 0x8: "VOLUMEFOG_X1"}
        if template.no_palette:
            # The class reads no palette: its skinned variants draw unskinned.
            names = {bit: n for bit, n in names.items() if bit & 0x3 == 0}
        out += [f"#define {n} 1" for bit, n in names.items() if flags & bit]
        if flags & 0x3 and not template.no_palette:
            out.append("#define SKINNED 1")
    else:
        out.append(f"#define LIGHT_COUNT {light_count(flags)}")
        names = {0x10: "POINT_ONLY", 0x20: "SHADOW_FLAG", 0x40: "OPTION_FLAG"}
        out += [f"#define {n} 1" for bit, n in names.items() if flags & bit]
    return out


def generate(templates):
    header = ["// Generated by tools/shadergen/shadergen.py from code_shared/display/shaders; do not edit.",
              "#pragma once", "", "#include <cstdint>", "",
              '#include "code_shared/display/generated_shader.h"', ""]
    source = ["// Generated by tools/shadergen/shadergen.py from code_shared/display/shaders; do not edit.",
              '#include "code_shared/display/shaders/generated_shaders.h"', "",
              "namespace shd_generated {", ""]
    classes = []
    for t in templates:
        folder = os.path.dirname(t.path)
        body = expand_includes(t.body, folder)
        blocks = {}  # text -> index
        block_data = []
        variants = []
        records = []
        for flags in FLAG_SETS[t.flags]:
            for model in t.models:
                record, defines = variant_record(t, flags)
                text = "\n".join(flag_defines(t, flags, model) + defines) + "\n" + body
                data = text.encode("utf-8")
                data += b"\n" * ((-len(data)) % 4)
                if data not in blocks:
                    blocks[data] = len(block_data)
                    block_data.append(data)
                variants.append((flags, model, blocks[data], len(data)))
                records.append(record)
        ident = t.name
        for index, data in enumerate(block_data):
            packed = zlib.compress(data, 9)
            rows = [", ".join(f"{b:#04x}" for b in packed[i:i + 20]) for i in range(0, len(packed), 20)]
            source.append(f"const uint8_t k{ident}Block{index}[{len(packed)}] = {{")
            source += [f"    {row}," for row in rows]
            source.append("};")
        sizes = [len(zlib.compress(d, 9)) for d in block_data]
        source.append(f"const CDspShaderVariant k{ident}Variants[{len(variants)}] = {{")
        for flags, model, block, size in variants:
            source.append(f"    {{{flags:#x}u, {model:#x}u, {sizes[block]}u, {size}u, k{ident}Block{block}}},")
        source.append("};")
        fields = len(t.inputs)
        if fields:
            source.append(f"const int32_t k{ident}Records[{len(variants)}][{fields}] = {{")
            for record in records:
                source.append("    {" + ", ".join(str(v) for v in record) + "},")
            source.append("};")
        source.append("")
        classes.append((t, variants, fields))

    source.append("}  // namespace shd_generated")
    source.append("")
    for t, variants, fields in classes:
        ident = t.name
        base = "CDspGeneratedVertexShader" if t.stage == "vertex" else "CDspGeneratedPixelShader"
        queries = VERTEX_QUERIES if t.stage == "vertex" else PIXEL_QUERIES
        header.append(f"class {ident} : public {base} {{")
        header.append("public:")
        header.append(f"  static constexpr uint32_t kVariantCount = {len(variants)};")
        header.append(f"  static constexpr uint32_t kSupportedFlags = {SUPPORTED[t.flags]:#x};")
        header.append(f"  static constexpr uint32_t kFieldCount = {fields};")
        header.append(f"  {ident}() : {base}(kVariantCount, kSupportedFlags) {{}}")
        header.append("  void GetVariant(uint32_t index, CDspShaderVariant& variant) const override;")
        header.append("  const int32_t* GetConstant(uint32_t index) const override;")
        for kind, query in queries.items():
            position = next((i for i, inp in enumerate(t.inputs) if inp[0] == kind), -1)
            if position >= 0:
                header.append(f"  int32_t {query}() const override {{ return Field({position}); }}")
        header.append("};")
        header.append("")
        source.append(f"void {ident}::GetVariant(uint32_t index, CDspShaderVariant& variant) const {{")
        source.append(f"  if (index < kVariantCount) variant = shd_generated::k{ident}Variants[index];")
        source.append("}")
        source.append(f"const int32_t* {ident}::GetConstant(uint32_t index) const {{")
        if fields:
            source.append(f"  return index < kVariantCount ? shd_generated::k{ident}Records[index] : nullptr;")
        else:
            source.append("  (void)index;")
            source.append("  return nullptr;")
        source.append("}")
        source.append("")
    return "\n".join(header) + "\n", "\n".join(source) + "\n"


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as handle:
            if handle.read() == text:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    templates = sorted((Template(p) for p in argv[3:]), key=lambda t: t.name)
    header, source = generate(templates)
    write_if_changed(argv[1], header)
    write_if_changed(argv[2], source)


if __name__ == "__main__":
    main(sys.argv)
