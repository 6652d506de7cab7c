// The scene's material family without a device: the factory's codes, the
// two bases' options, the kinds' parameter defaults and descriptions.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/material_description.h"
#include "code_shared/materials/diffuse_specular.h"
#include "code_shared/materials/ghostly.h"
#include "code_shared/materials/material_callbacks.h"
#include "code_shared/materials/mp_diffuse.h"
#include "code_shared/materials/skin_layered.h"
#include "code_shared/materials/tangent_normal_layered.h"
#include "code_shared/materials/translucent.h"
#include "tools/material_record/material_record_writer.h"

namespace {

using Kit::MaterialRecord::CMaterialRecordWriter;
using Kit::MaterialRecord::Code;

// The material the factory makes of a record (its type code is skipped, as
// the display's reader does before asking the callbacks).
std::unique_ptr<CDspMaterial> Create(const CMaterialRecordWriter& writer, uint16_t typeCode) {
  // The buffer is a named local, so it is still alive while the stream is read and the material is
  // built. The pointer moves on by 2 and the size shrinks by the same 2; otherwise the stream's
  // end would lie past the buffer.
  const std::vector<uint8_t> record = writer.Build();
  CBaseMemoryStreamIn stream(record.data() + 2, static_cast<uint32_t>(record.size() - 2), false, false);
  CMtlMaterialCallbacks callbacks;
  // The raw pointer from the factory is owned from here on, and a null answer becomes an empty
  // pointer that tests can compare with nullptr.
  return std::unique_ptr<CDspMaterial>(callbacks.CreateMaterial(typeCode, stream));
}

// Adds no choices, options, textures or parameters to the record, so what the material then
// reports are its defaults.
std::unique_ptr<CDspMaterial> Create(uint16_t typeCode) { return Create(CMaterialRecordWriter(typeCode, 1), typeCode); }

// The codes are two ASCII characters with the high byte first, so 0x6D64 is 'md' and 0x6D23 is
// 'm#'. The records set no options, so a light map flag found here comes from the kind itself and
// not from an option bit.
TEST(MaterialFactory, makes_each_diffuse_kind_with_its_code_class_and_render_flags) {
  struct Case {
    uint16_t code;
    int32_t transparency;
    bool lightMapCapable;
  } cases[] = {{0x6D64, 0, false}, {0x6D75, 0, false}, {0x6D62, 3, false}, {0x6D73, 0, false}, {0x6D61, 0, false},
               {0x6D66, 0, false}, {0x6D6C, 0, true},  {0x6D78, 0, true},  {0x6D23, 3, true}};
  for (const Case& c : cases) {
    std::unique_ptr<CDspMaterial> material = Create(c.code);
    // The fatal form leaves the test on a null material, since the lines below dereference it. The
    // code is streamed in hex to match the table.
    ASSERT_NE(material, nullptr) << std::hex << c.code;
    EXPECT_NE(dynamic_cast<CMtlMulPlatBase*>(material.get()), nullptr);
    EXPECT_EQ(material->GetTypeCode(), c.code);
    EXPECT_EQ(material->GetTransparency(), c.transparency) << std::hex << c.code;
    EXPECT_EQ(material->GetPassMask(), 1u);
    // The masked flag is turned into a bool first, because the raw mask value would not compare
    // equal to true.
    EXPECT_EQ((material->GetRenderFlags() & DspMaterialLightMapCapable) != 0, c.lightMapCapable) << std::hex << c.code;
    EXPECT_EQ(material->GetRenderFlags() & DspMaterialNoFog, 0u);
  }
  // The temporary pointer lives until the end of the whole expression, so the cast result is still
  // valid when it is compared.
  EXPECT_NE(dynamic_cast<CMtlMPDiffuseUnshadedLayeredBlended*>(Create(0x6D23).get()), nullptr);
  EXPECT_NE(dynamic_cast<CMtlMPDiffuseUnshadedSpecularLayered*>(Create(0x6D78).get()), nullptr);
}

// Runs one table over kinds from both bases, checking code, transparency, pass mask and described
// name. The name comes from the callbacks and not from the material, so a mismatch between
// creating and describing a code shows up here.
TEST(MaterialFactory, makes_the_other_kinds_with_their_class_and_pass_masks) {
  struct Case {
    uint16_t code;
    int32_t transparency;
    const char* name;
  } cases[] = {{0x6461, 0, "Diffuse Specular"},
               {0x6768, 3, "MP+ Ghostly"},
               {0x6D6D, 0, "MP+ MultiFunctional"},
               {0x6D74, 3, "MP+ TransparentEnv"},
               {0x6D6E, 0, "MP+ NormalLayered"},
               {0x7374, 0, "MP+ SkinLayered"},
               {0x7361, 0, "SpecularObjectNormalsAO"},
               {0x736C, 0, "SpecularObjectNormalsAOLacquer"},
               {0x746D, 3, "TransparentDiffuseMonoColor"},
               {0x746E, 0, "SpecularTngNrmlAO"}};
  CMtlMaterialCallbacks callbacks;
  for (const Case& c : cases) {
    // The choice is 4 because it differs from the default mask 1, so a kind that reads the choice
    // can be told from one that ignores it.
    std::unique_ptr<CDspMaterial> material = Create(CMaterialRecordWriter(c.code, 1).Choice(4).Options(0x2), c.code);
    ASSERT_NE(material, nullptr) << std::hex << c.code;
    EXPECT_EQ(material->GetTypeCode(), c.code);
    EXPECT_EQ(material->GetTransparency(), c.transparency) << std::hex << c.code;
    // The bases' kinds take the first choice as pass mask; the others draw
    // in the default pass.
    EXPECT_EQ(material->GetPassMask(), dynamic_cast<CMtlMaterialBase*>(material.get()) != nullptr ? 4u : 1u);
    // Declared inside the loop so that entries of the previous kind cannot linger and satisfy the
    // name check.
    CDspMaterialDescription description;
    ASSERT_TRUE(callbacks.DescribeMaterial(c.code, description));
    EXPECT_EQ(description.Name, c.name);
  }
  // 'mm' follows "Supports lightmap" (option bit 1) with render flag 0x10.
  EXPECT_NE(
      Create(CMaterialRecordWriter(0x6D6D, 1).Options(0x2), 0x6D6D)->GetRenderFlags() & DspMaterialLightMapCapable, 0u);
  // The same record without the option bit must leave the flag clear, which rules out a kind that
  // sets it regardless.
  EXPECT_EQ(Create(CMaterialRecordWriter(0x6D6D, 1), 0x6D6D)->GetRenderFlags() & DspMaterialLightMapCapable, 0u);
  // So do 'mt' and 'mn'.
  for (uint16_t code : {uint16_t{0x6D74}, uint16_t{0x6D6E}}) {
    // Both directions are checked for these codes too: bit 1 set gives the flag, and no options
    // gives none.
    EXPECT_NE(Create(CMaterialRecordWriter(code, 1).Options(0x2), code)->GetRenderFlags() & DspMaterialLightMapCapable,
              0u);
    EXPECT_EQ(Create(CMaterialRecordWriter(code, 1), code)->GetRenderFlags() & DspMaterialLightMapCapable, 0u);
  }
}

// Two different failures end in the same null: a code the factory does not know, and a known code
// whose record cannot be read to its end.
TEST(MaterialFactory, answers_null_and_false_outside_its_codes_and_for_records_that_do_not_read) {
  EXPECT_EQ(Create(0x7A7A), nullptr);
  CDspMaterialDescription description;
  CMtlMaterialCallbacks callbacks;
  // A refused code must return false and also leave the caller's description as it was, which the
  // empty name shows.
  EXPECT_FALSE(callbacks.DescribeMaterial(0x7A7A, description));
  EXPECT_TRUE(description.Name.empty());
  // A record whose texture count runs past its end.
  EXPECT_EQ(Create(CMaterialRecordWriter(0x6D64, 1).TextureCount(1000), 0x6D64), nullptr);
}

// Walks the global pointer through create, create again, destroy and destroy again. The order
// matters, as each step relies on the state left by the one before.
TEST(MaterialFactory, the_global_instance_is_made_once_and_destroyed) {
  CreateMaterialCallbacks();
  CMtlMaterialCallbacks* first = CMtlMaterialCallbacks::Instance;
  ASSERT_NE(first, nullptr);
  // A second call must keep the existing object; replacing it would leave the pointer held in
  // first out of step with Instance.
  CreateMaterialCallbacks();
  EXPECT_EQ(CMtlMaterialCallbacks::Instance, first);
  DestroyMaterialCallbacks();
  EXPECT_EQ(CMtlMaterialCallbacks::Instance, nullptr);
  // Destroying with Instance already null must simply return. The test also leaves the global
  // empty for whichever test runs next.
  DestroyMaterialCallbacks();
}

TEST(MaterialBases, the_multi_platform_base_turns_option_bit_31_into_no_fog) {
  // 0x80000000 sets bit 31 alone, and the second record's 0x7FFFFFFF sets the other 31 bits.
  // Together they show that the flag depends on that one bit.
  std::unique_ptr<CDspMaterial> material = Create(CMaterialRecordWriter(0x6D64, 1).Options(0x80000000u), 0x6D64);
  ASSERT_NE(material, nullptr);
  EXPECT_NE(material->GetRenderFlags() & DspMaterialNoFog, 0u);
  // The assignment destroys the first material before the second is checked, so the pointer refers
  // to the new record's result.
  material = Create(CMaterialRecordWriter(0x6D64, 1).Options(0x7FFFFFFFu), 0x6D64);
  EXPECT_EQ(material->GetRenderFlags() & DspMaterialNoFog, 0u);
}

// The smallest kind on the target base, for its pass mask and shadow option.
class TargetKind final : public CMtlMaterialBase {
 public:
  explicit TargetKind(CBaseMemoryStreamIn& stream) : CMtlMaterialBase(0, stream, 1) {}
  uint16_t GetTypeCode() const override { return 0x7474; }
  // The test reads fields and draws nothing, so an empty Bind is enough.
  uint32_t Bind(CDspView&, CDspContext&, CDspMaterialDynamicData*) override { return 0; }
};

// The table separates the target from its neighbour: {7, 0} gives mask 1, so the leading 7 is not
// taken and a target of 0 falls back to the default. {0, 3} gives 3. Options 0x40000000 leave
// NoShadow false, because the shadow option is bit 31 and not bit 30.
TEST(MaterialBases, the_target_base_reads_its_pass_mask_and_no_shadow_option) {
  struct Case {
    std::vector<uint32_t> choices;
    uint32_t options;
    uint32_t passMask;
    bool noShadow;
  } cases[] = {
      {{}, 0, 1, false},      // no target choice
      {{7, 0}, 0, 1, false},  // target 0
      {{0, 3}, 0x80000000u, 3, true},
      {{0, 8}, 0x40000000u, 8, false},
  };
  for (const Case& c : cases) {
    CMaterialRecordWriter writer(0x7474, 1);
    // Choices are written in table order, since their position in the record decides which one is
    // the target.
    for (uint32_t value : c.choices) writer.Choice(value);
    writer.Options(c.options);
    const std::vector<uint8_t> record = writer.Build();
    CBaseMemoryStreamIn stream(record.data() + 2, static_cast<uint32_t>(record.size() - 2), false, false);
    // Built straight on the stream and not through the factory, so the base's protected path from
    // record to fields is exercised by this small class.
    TargetKind material(stream);
    // Checked before the values, because after a failed read the two comparisons below would say
    // nothing about the record.
    ASSERT_FALSE(material.HasReadFailed());
    EXPECT_EQ(material.GetPassMask(), c.passMask);
    EXPECT_EQ(material.NoShadow, c.noShadow);
  }
  CDspMaterialDescription description;
  CMtlMaterialBase::DescribeTarget(description);
  ASSERT_EQ(description.Choices.size(), 1u);
  EXPECT_EQ(description.Choices[0].name, "Target");
  // The order is part of what is checked. The values are pass bits that can be combined:
  // Background 2 plus Default 1 gives the 3 of the first entry.
  const std::vector<std::pair<const char*, uint32_t>> options = {
      {"Background + Default", 3}, {"Interface", 8}, {"Foreground", 4}, {"Background", 2}, {"Default", 1}};
  // Sizes are asserted before the loop so that indexing by the expected list cannot run past the
  // described one.
  ASSERT_EQ(description.Choices[0].options.size(), options.size());
  for (size_t i = 0; i < options.size(); ++i) {
    EXPECT_EQ(description.Choices[0].options[i].name, options[i].first);
    EXPECT_EQ(description.Choices[0].options[i].value, options[i].second);
  }
  ASSERT_EQ(description.Flags.size(), 1u);
  EXPECT_EQ(description.Flags[0].name, "No Shadow");
  EXPECT_EQ(description.Flags[0].bit, 0x80000000u);
}

TEST(MaterialLayeredKinds, tangent_normal_record_values_and_defaults) {
  using Kit::MaterialRecord::Code;
  // Without the specular colour the vector keeps (0.4, 0.4, 0.4, 0); the
  // self-illumination takes the float as its scale; a repeat of 0 is 1.
  std::unique_ptr<CDspMaterial> bare =
      Create(CMaterialRecordWriter(0x6D6E, 1).Choice(0).Choice(2).Float(Code("cst1"), 3.0f), 0x6D6E);
  // The cast both proves the class made for the code and gives access to its own fields.
  auto* plain = dynamic_cast<CMtlTangentNormalLayered*>(bare.get());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->RepeatU, 1);
  EXPECT_EQ(plain->RepeatV, 2);
  EXPECT_EQ(plain->SpecularVector[0], 0.4f);
  EXPECT_EQ(plain->SpecularVector[3], 0.0f);
  EXPECT_EQ(plain->SelfIllumination[0], 0.0f);
  EXPECT_EQ(plain->SelfIllumination[3], 3.0f);
  EXPECT_TRUE(plain->DiffuseMask);  // no diffuse texture
  EXPECT_EQ(plain->GetTextureByCode(Code("nrms")), nullptr);
  // With the colour present, its three parts fill the vector and the cst1 float becomes the
  // fourth, here (0.5, 0.25, 1, 2). In the record above the same float left that fourth part at 0.
  std::unique_ptr<CDspMaterial> coloured =
      Create(CMaterialRecordWriter(0x6D6E, 1).Color(Code("spcl"), 0.5f, 0.25f, 1.0f).Float(Code("cst1"), 2.0f), 0x6D6E);
  auto* withColor = dynamic_cast<CMtlTangentNormalLayered*>(coloured.get());
  ASSERT_NE(withColor, nullptr);
  EXPECT_EQ(withColor->SpecularVector[1], 0.25f);
  EXPECT_EQ(withColor->SpecularVector[3], 2.0f);
  EXPECT_EQ(withColor->RepeatU, 1);
  // Slots out of range are ignored.
  withColor->SetTexture(7, nullptr);
  EXPECT_EQ(withColor->GetTexture(7), nullptr);
}

TEST(MaterialLayeredKinds, skin_record_replaces_only_the_translucency_colours_it_holds) {
  using Kit::MaterialRecord::Code;
  // The record holds one of the three colours, the one under cst5, which is the last row of the
  // expected table. The first two rows must keep their defaults.
  std::unique_ptr<CDspMaterial> read =
      Create(CMaterialRecordWriter(0x7374, 1).Color(Code("cst5"), 0.5f, 0.5f, 0.5f), 0x7374);
  auto* skin = dynamic_cast<CMtlSkinLayered*>(read.get());
  ASSERT_NE(skin, nullptr);
  // The record's colour has three parts, so the fourth value of the last row, 1.0, is supplied by
  // the material.
  const float want[3][4] = {{0.58f, 0.2f, 0.24f, 1.0f}, {1.0f, 0.71f, 0.32f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}};
  for (int tone = 0; tone < 3; ++tone)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(skin->TranslucencyColors[tone][k], want[tone][k]) << tone << " " << k;
  EXPECT_EQ(skin->SkinConstants[1], 15.0f);
  EXPECT_EQ(skin->GetTextureByCode(Code("nrms")), nullptr);
  EXPECT_EQ(skin->GetRenderFlags() & DspMaterialLightMapCapable, 0u);
}

// Bare records show what a kind falls back to, and the last record shows that given values win
// over the fallbacks.
TEST(MaterialDiffuseKinds, missing_parameters_take_the_kinds_defaults) {
  // Takes the pointer by reference so ownership stays with the caller. The cast is unchecked, so
  // it may be used just on codes whose class derives from CMtlMPMaterial; the 0x6461 material goes
  // through dynamic_cast instead.
  auto mp = [](std::unique_ptr<CDspMaterial>& m) { return static_cast<CMtlMPMaterial*>(m.get()); };
  std::unique_ptr<CDspMaterial> specular = Create(0x6D73);
  EXPECT_EQ(mp(specular)->SpecularExponent, 128.0f);
  EXPECT_EQ(mp(specular)->SpecularColor.r, 1.0f);
  EXPECT_EQ(mp(specular)->SpecularColor.g, 0.0f);
  EXPECT_EQ(mp(specular)->SpecularColor.b, 1.0f);
  std::unique_ptr<CDspMaterial> layered = Create(0x6D78);
  EXPECT_EQ(mp(layered)->SpecularExponent, 32.0f);
  for (const auto& texture : mp(layered)->Textures) EXPECT_EQ(texture, nullptr);

  std::unique_ptr<CDspMaterial> daMaterial = Create(CMaterialRecordWriter(0x6461, 1).Choice(3), 0x6461);
  auto* da = dynamic_cast<CMtlDiffuseSpecular*>(daMaterial.get());
  ASSERT_NE(da, nullptr);
  EXPECT_EQ(da->GetPassMask(), 3u);
  EXPECT_EQ(da->SpecularConstant[1], 0.0f);  // colour (1, 0, 1)
  EXPECT_EQ(da->SpecularConstant[3], 0.0f);  // no reflection strength

  // The colour and the float share the code spcl and must not be confused: the exponent reads 7
  // and the green part 0.25.
  std::unique_ptr<CDspMaterial> given = Create(
      CMaterialRecordWriter(0x6D66, 1).Color(Code("spcl"), 0.5f, 0.25f, 0.125f).Float(Code("spcl"), 7.0f), 0x6D66);
  EXPECT_EQ(mp(given)->SpecularExponent, 7.0f);
  EXPECT_EQ(mp(given)->SpecularColor.g, 0.25f);
}

// The first part reads records, and the second drives the setters on a bare material. Blend choice
// 3 gives transparency 0 both from the record and through SetBlendMode, so the two routes agree.
TEST(MaterialGhostly, record_values_blend_classes_and_depth_range) {
  struct Case {
    uint32_t blendChoice;
    uint32_t options;
    int32_t transparency;
    float scaleToScreen;
  } cases[] = {{3, 0x6, 0, 1.0f}, {2, 0, 3, 0.0f}};
  for (const Case& c : cases) {
    std::unique_ptr<CDspMaterial> material = Create(CMaterialRecordWriter(0x6768, 1)
                                                        .Choice(c.blendChoice)
                                                        .Options(c.options)
                                                        .Color(Code("spcl"), 0.5f, 0.25f, 0)
                                                        .Float(Code("cst3"), 0.75f),
                                                    0x6768);
    auto* ghost = dynamic_cast<CMtlGhostly*>(material.get());
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->GetTransparency(), c.transparency);
    EXPECT_EQ(ghost->DepthVector[2], c.scaleToScreen);
    EXPECT_EQ(ghost->DepthVector[3], c.scaleToScreen);
    // The stored value is one over half the range: 3 gives 1 / 1.5, about 0.667. It comes from a
    // division, hence the tolerant comparison, where copied values are compared exactly.
    EXPECT_FLOAT_EQ(ghost->DepthVector[0], 1.0f / 1.5f);  // the described range 3
    EXPECT_EQ(ghost->LayerColor[1], 0.25f);
    // The colour fills the first three parts and the cst3 float the fourth.
    EXPECT_EQ(ghost->LayerColor[3], 0.75f);
    EXPECT_EQ(ghost->DepthColor[3], 1.0f);
  }
  std::unique_ptr<CDspMaterial> material = Create(0x6768);
  auto* ghost = static_cast<CMtlGhostly*>(material.get());
  ghost->SetBlendMode(1, true);
  EXPECT_EQ(ghost->GetTransparency(), 5);
  ghost->SetBlendMode(3, false);
  EXPECT_EQ(ghost->GetTransparency(), 0);
  // Zero and negative ranges must not reach the division as they are. They store 2.0, which is
  // what a range of 1 gives by the same rule, 1 / 0.5.
  for (const auto& [range, stored] :
       std::vector<std::pair<float, float>>{{0.0f, 2.0f}, {-4.0f, 2.0f}, {3.0f, 1.0f / 1.5f}}) {
    ghost->SetDepthRange(range);
    EXPECT_FLOAT_EQ(ghost->DepthVector[0], stored) << range;
  }
  // Layer 1 writes its scale to LayerBScale and its scroll to the second half of Scroll, so the
  // last scroll value -0.5 lands at index 3. The closing true shows up as 1.0 in DepthVector[3].
  ghost->SetLayer(1, 4.0f, 0.5f, -0.5f, true);
  EXPECT_EQ(ghost->LayerBScale[0], 4.0f);
  EXPECT_EQ(ghost->Scroll[3], -0.5f);
  EXPECT_EQ(ghost->DepthVector[3], 1.0f);
}

// Entries are checked by index, so reordering them in a description fails here even if their
// contents are unchanged.
TEST(MaterialDiffuseKinds, descriptions_list_the_entries_in_order) {
  CMtlMaterialCallbacks callbacks;
  CDspMaterialDescription mx;
  ASSERT_TRUE(callbacks.DescribeMaterial(0x6D78, mx));
  EXPECT_EQ(mx.Name, "MP DiffuseUnshadedSpecLayered");
  EXPECT_EQ(mx.VertexFormat, 0x60801u);
  EXPECT_EQ(mx.Value, 0u);
  ASSERT_EQ(mx.Flags.size(), 1u);
  EXPECT_EQ(mx.Flags[0].name, "No Fog");
  EXPECT_EQ(mx.Flags[0].bit, 0x80000000u);
  ASSERT_EQ(mx.Textures.size(), 3u);
  EXPECT_EQ(mx.Textures[0].name, "Diffuse(RGB)Mask(A)");
  EXPECT_EQ(mx.Textures[1].name, "Specular(RGB)");
  EXPECT_EQ(mx.Textures[1].code, Code("spcl"));
  EXPECT_EQ(mx.Textures[2].name, "Layer(RGB)");
  EXPECT_EQ(mx.Textures[2].code, Code("cst1"));
  ASSERT_EQ(mx.Floats.size(), 1u);
  EXPECT_EQ(mx.Floats[0].name, "Specular Exponent");
  EXPECT_EQ(mx.Floats[0].minimum, 0.5f);
  EXPECT_EQ(mx.Floats[0].maximum, 1024.0f);
  EXPECT_EQ(mx.Floats[0].value, 32.0f);

  CDspMaterialDescription mf;
  // Asks the material itself, while the other descriptions here come from the callbacks, so both
  // ways to a description are exercised.
  Create(0x6D66)->Describe(mf);
  EXPECT_EQ(mf.Name, "MP DiffuseSpecularFade");
  ASSERT_EQ(mf.Colors.size(), 1u);
  EXPECT_EQ(mf.Colors[0].name, "Specular");
  // The described green is 1.0, whereas a 0x6D73 record without a colour reads green as 0.
  // Described values and read fallbacks are separate things.
  EXPECT_EQ(mf.Colors[0].value.g, 1.0f);
  ASSERT_EQ(mf.Textures.size(), 4u);
  EXPECT_EQ(mf.Textures[3].name, "Fade(A)");
  EXPECT_EQ(mf.Textures[3].code, Code("cst2"));

  // The remaining diffuse codes are checked by name; 0x6D78 and 0x6D66 were examined in detail
  // above.
  const std::vector<std::pair<uint16_t, const char*>> names = {{0x6D64, "MP Diffuse"},
                                                               {0x6D75, "MP DiffuseUnshaded"},
                                                               {0x6D62, "MP DiffuseBlended"},
                                                               {0x6D73, "MP DiffuseSpecular"},
                                                               {0x6D61, "MP DiffuseSpecAlpha"},
                                                               {0x6D6C, "MP DiffuseUnshadedLayered"},
                                                               {0x6D23, "MP DiffuseUnshadedLayeredBlended"}};
  for (const auto& [code, name] : names) {
    CDspMaterialDescription description;
    ASSERT_TRUE(callbacks.DescribeMaterial(code, description));
    EXPECT_EQ(description.Name, name);
  }
  CDspMaterialDescription tn;
  ASSERT_TRUE(callbacks.DescribeMaterial(0x746E, tn));
  EXPECT_EQ(tn.Name, "SpecularTngNrmlAO");
  EXPECT_EQ(tn.Value, 1u);
  EXPECT_EQ(tn.VertexFormat, 0xC018021u);
  ASSERT_EQ(tn.Choices.size(), 2u);
  EXPECT_EQ(tn.Choices[0].name, "Alpha Mode");
  EXPECT_EQ(tn.Choices[0].options[2].name, "Blend");
  EXPECT_EQ(tn.Choices[1].name, "Target");
  ASSERT_EQ(tn.Flags.size(), 3u);
  EXPECT_EQ(tn.Flags[1].name, "Use overlay");
  EXPECT_EQ(tn.Flags[2].bit, 2u);
  // Searching backwards from position 0 can match just at the start, so a result of 0 means the
  // text begins with this sentence.
  EXPECT_EQ(tn.HelpText.rfind("Compressed [Normals](RG) are in tangent space.\n", 0), 0u);
  EXPECT_EQ(tn.HelpText.back(), '.');

  CDspMaterialDescription da;
  ASSERT_TRUE(callbacks.DescribeMaterial(0x6461, da));
  EXPECT_EQ(da.Name, "Diffuse Specular");
  EXPECT_EQ(da.Value, 9u);
  ASSERT_EQ(da.Flags.size(), 4u);
  EXPECT_EQ(da.Flags[0].name, "No Shadow");
  EXPECT_EQ(da.Flags[2].name, "Two-Sided");
  EXPECT_EQ(da.Flags[3].bit, 4u);
  ASSERT_EQ(da.Floats.size(), 1u);
  EXPECT_EQ(da.Floats[0].value, 0.5f);

  CDspMaterialDescription blended;
  callbacks.DescribeMaterial(0x6D23, blended);
  // The size check also catches a refused code, as the result of the call above is not looked at.
  ASSERT_EQ(blended.Textures.size(), 3u);
  EXPECT_EQ(blended.Textures[2].name, "Alpha (A)");
}

}  // namespace

TEST(MaterialTranslucent, reads_its_target_from_the_second_choice_and_describes_itself) {
  using Kit::MaterialRecord::CMaterialRecordWriter;
  // The choices are 8, 4, 1, 1. The first two differ so that taking the wrong one as target would
  // give mask 8 and not 4.
  std::unique_ptr<CDspMaterial> material =
      Create(CMaterialRecordWriter(0x746C, 1).Choice(8).Choice(4).Choice(1).Choice(1), 0x746C);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetTransparency(), 0);
  EXPECT_EQ(material->GetPassMask(), 4u);
  auto* translucent = dynamic_cast<CMtlTranslucent*>(material.get());
  ASSERT_NE(translucent, nullptr);
  EXPECT_EQ(translucent->Model, 1);
  EXPECT_EQ(translucent->NormalMapMode, 1);
  // Colours the record lacks: the glow stays black, the others (1, 0, 1).
  EXPECT_EQ(translucent->GlowColor.r, 0.0f);
  EXPECT_EQ(translucent->SpecularColor.b, 1.0f);
  EXPECT_EQ(translucent->GetTextureByCode(Kit::MaterialRecord::Code("dffs")), nullptr);
  CDspMaterialDescription description;
  ASSERT_TRUE(CMtlMaterialCallbacks().DescribeMaterial(0x746C, description));
  EXPECT_EQ(description.Name, "Translucent");
  EXPECT_EQ(description.Value, 17u);
  EXPECT_EQ(description.VertexFormat, 0xC098021u);
  ASSERT_EQ(description.Floats.size(), 11u);
  // Codes are four characters long, so the entry numbered ten drops a letter and reads cs10 beside
  // cst1 to cst5.
  EXPECT_EQ(description.Floats[10].code, Kit::MaterialRecord::Code("cs10"));
  ASSERT_EQ(description.Choices.size(), 4u);
  EXPECT_EQ(description.Choices[2].name, "Reflection/Refraction model");
}
