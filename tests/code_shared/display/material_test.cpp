// Material records, ReadMaterial routing, handlers and the per-kind states,
// on the recording device.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/material.h"
#include "code_shared/display/material_callbacks.h"
#include "code_shared/display/material_description.h"
#include "code_shared/display/material_dynamic_data.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/std_material_handlers.h"
#include "code_shared/display/std_materials.h"
#include "code_shared/display/view.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tools/material_record/material_record_writer.h"

namespace {

using Kit::MaterialRecord::CMaterialRecordWriter;

using RecordBuilder = CMaterialRecordWriter;

// A family material that answers its code and remembers who made it.
class FamilyMaterial : public CDspMaterial {
 public:
  // The type code is already off the stream when this runs, so it comes in as an argument; the
  // base constructor parses the rest of the record, which is how the float stored for a family
  // record becomes readable later.
  FamilyMaterial(uint16_t code, int32_t maker, CBaseMemoryStreamIn& stream)
      : CDspMaterial(0, stream), Code(code), Maker(maker) {}
  uint16_t GetTypeCode() const override { return Code; }
  uint32_t Bind(CDspView&, CDspContext&, CDspMaterialDynamicData*) override { return 1; }
  uint16_t Code;
  // Holds the Id of the callbacks object that built the material, so a test can tell which of two
  // claimants of one code was used.
  int32_t Maker;
};

// Claims exactly one type code and counts the creation requests it gets. Two instances with the
// same code but different ids make the order of the lookup visible.
class FamilyCallbacks : public CDspMaterialCallbacks {
 public:
  FamilyCallbacks(int32_t id, uint16_t code) : Id(id), Code(code) {}
  // The count goes up before the code is compared, so a declined request counts as well; Asked ==
  // 0 therefore means the object was never consulted at all. The new material is owned by whoever
  // receives it.
  CDspMaterial* CreateMaterial(uint16_t typeCode, CBaseMemoryStreamIn& stream) override {
    ++Asked;
    return typeCode == Code ? new FamilyMaterial(typeCode, Id, stream) : nullptr;
  }
  bool DescribeMaterial(uint16_t typeCode, CDspMaterialDescription&) override { return typeCode == Code; }
  int32_t Id;
  uint16_t Code;
  int32_t Asked = 0;
};

class Materials : public dsp_test::RecorderScreenView {
 protected:
  // Parses one record from the bytes. The caller owns the result, which may be null. The stream
  // position is reported through end in either case, so tests can also check where a failed read
  // stopped. The stream itself exists only for the duration of this call.
  static CDspMaterial* Read(const std::vector<uint8_t>& bytes, int32_t* end = nullptr) {
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    CDspMaterial* material = ReadMaterial(stream);
    if (end != nullptr) *end = stream.Tell();
    return material;
  }
  // Reads the value back from the recording device instead of asking the state cache, so the
  // checks see what was really sent.
  static uint32_t State(D3DRENDERSTATETYPE state) {
    uint32_t value = 0;
    Device()->GetRenderState(state, &value);
    return value;
  }
};

TEST_F(Materials, records_round_trip_their_lists_and_the_options_word_from_version_1) {
  const std::vector<uint8_t> v1 = RecordBuilder(0xF8F0, 1)
                                      .Color(DspParamDiffuse, 0.25f, 0.5f, 0.75f)
                                      .Color(DspParamDiffuse, 1, 1, 1)
                                      .Color(DspParamSpecular, 0.1f, 0.2f, 0.3f)
                                      .Float(DspParamCustom(1), 0.5f)
                                      .Choice(7)
                                      .Choice(9)
                                      .Options(0x80000000u)
                                      .Build();
  int32_t end = 0;
  std::unique_ptr<CDspMaterial> material(Read(v1, &end));
  ASSERT_NE(material, nullptr);
  // Ending exactly at the record's size shows that the trailing options word was consumed too.
  EXPECT_EQ(end, static_cast<int32_t>(v1.size()));
  auto* single = dynamic_cast<CDspSingleColorMaterial*>(material.get());
  ASSERT_NE(single, nullptr);
  // The first of two entries with one code answers.
  EXPECT_FLOAT_EQ(single->Diffuse.r, 0.25f);
  EXPECT_FLOAT_EQ(single->Specular.b, 0.3f);
  // The single colour kind takes its alpha from the custom parameter 1, not from the fourth
  // component of a colour.
  EXPECT_FLOAT_EQ(single->Alpha, 0.5f);
  EXPECT_EQ(material->Choices, (std::vector<uint32_t>{7, 9}));
  EXPECT_EQ(material->GetOptions(), 0x80000000u);
  EXPECT_EQ(material->GetTransparency(), 0);

  // Version 0 stores no options word; empty lists are valid.
  const std::vector<uint8_t> v0 = RecordBuilder(0xF8F1, 0).Build();
  std::unique_ptr<CDspMaterial> mono(Read(v0, &end));
  ASSERT_NE(mono, nullptr);
  // Here the same check shows that no options word was looked for: the record ends after its empty
  // lists, and the options fall back to 0.
  EXPECT_EQ(end, static_cast<int32_t>(v0.size()));
  EXPECT_EQ(mono->GetOptions(), 0u);
  EXPECT_TRUE(mono->Colors.empty());
  // A missing colour keeps (1, 0, 1).
  EXPECT_FLOAT_EQ(static_cast<CDspMonoColorMaterial*>(mono.get())->Color.g, 0.0f);
  EXPECT_FLOAT_EQ(static_cast<CDspMonoColorMaterial*>(mono.get())->Color.b, 1.0f);
}

TEST_F(Materials, the_display_kinds_come_first_then_callbacks_in_registration_order) {
  // The code 0x7364 belongs to a built-in kind, so this object competes with the display itself.
  FamilyCallbacks first(1, 0x7364);  // also claims 'sd'
  FamilyCallbacks second(2, 0x6D6E);
  FamilyCallbacks third(3, 0x6D6E);
  first.Register();
  first.Register();
  second.Register();
  third.Register();
  // Four Register calls leave three entries, because registering the same object again adds
  // nothing.
  EXPECT_EQ(Main()->GetMaterialCallbacks().size(), 3u);

  std::unique_ptr<CDspMaterial> standard(Read(RecordBuilder(0x7364, 1).Options(0x80000000u).Build()));
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->GetTypeCode(), 0x7364);
  // The built-in kinds are tried before the callbacks, so a callback cannot replace one of them
  // even when it claims the code.
  EXPECT_EQ(first.Asked, 0);
  // The top bit of the options word, 0x80000000, turns NoShadows on; a version 0 record has no
  // such word and leaves it at 0.
  EXPECT_EQ(static_cast<CDspStdMaterial*>(standard.get())->NoShadows, 1);

  std::unique_ptr<CDspMaterial> family(Read(RecordBuilder(0x6D6E, 0).Float(DspParamCustom(2), 3.0f).Build()));
  ASSERT_NE(family, nullptr);
  // Both second and third claim 0x6D6E. The one registered earlier answers with Maker 2, and the
  // search stops there, so third is not even asked.
  EXPECT_EQ(static_cast<FamilyMaterial*>(family.get())->Maker, 2);
  EXPECT_EQ(third.Asked, 0);
  float value = 0;
  EXPECT_TRUE(family->GetFloatParameter(DspParamCustom(2), value));
  EXPECT_FLOAT_EQ(value, 3.0f);

  // The callbacks are locals of this test while the list belongs to the display, so they are taken
  // out before they go out of scope. One Unregister is enough for first although it was registered
  // twice.
  second.Unregister();
  third.Unregister();
  first.Unregister();
  EXPECT_TRUE(Main()->GetMaterialCallbacks().empty());
}

TEST_F(Materials, an_unknown_or_damaged_record_gives_null_without_losing_the_reader_s_place) {
  // Unknown code: the record is stepped over so that what follows stays readable.
  std::vector<uint8_t> bytes = RecordBuilder(0x7A7A, 1).Color(DspParamDiffuse, 1, 1, 1).Build();
  const size_t recordSize = bytes.size();
  // An extra byte after the record separates "stopped at the end of the record" from "ran to the
  // end of the stream": the expected position is one less than the stream's size.
  bytes.push_back(0xAB);
  int32_t end = 0;
  EXPECT_EQ(Read(bytes, &end), nullptr);
  EXPECT_EQ(end, static_cast<int32_t>(recordSize));

  // Truncated anywhere, or a count the data cannot hold: null, no crash.
  const std::vector<uint8_t> full =
      RecordBuilder(0xF8F3, 1).Texture(DspParamDiffuse, "textures\\a.dds", 0).Float(1, 2).Build();
  // Tries every proper prefix, from no bytes up to one byte short; the complete record is left out
  // because it would parse.
  for (size_t size = 0; size < full.size(); ++size) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(Read(cut, &end), nullptr) << size;
    // With fewer than two bytes the type code itself is cut, so the position is not checked. From
    // two on, a failed read must leave the stream just behind the code, however far the cut lies.
    if (size >= 2) {
      EXPECT_EQ(end, 2) << size;
    }
  }
  // The record announces 0x7FFFFFFF textures with nothing to back them, so the count has to be
  // checked against the remaining data and not believed.
  EXPECT_EQ(Read(RecordBuilder(0xF8F0, 0).TextureCount(0x7FFFFFFFu).Build()), nullptr);
}

TEST_F(Materials, flags_copies_and_dynamic_data_behave_as_plain_values) {
  CDspMonoColorMaterial material(CMatColor(1, 1, 1), 1.0f, 2);
  material.SetFlag(0x10, true);
  // Bit 0x1 is already set by construction, so adding 0x10 gives 0x11, and clearing 0x10 gives
  // back 0x1. SetFlag touches only the bits it is given.
  EXPECT_EQ(material.GetRenderFlags(), 0x11u);
  material.SetFlag(0x10, false);
  EXPECT_EQ(material.GetRenderFlags(), 0x1u);

  // The source is of another kind than the target, so the copy works on the shared parameter lists
  // and options of the base class.
  std::unique_ptr<CDspMaterial> source(Read(RecordBuilder(0xF8F2, 1).Color(5, 1, 2, 3).Options(4).Build()));
  ASSERT_NE(source, nullptr);
  material.CopyParametersFrom(*source);
  EXPECT_EQ(material.GetOptions(), 4u);
  EXPECT_EQ(material.Colors.size(), 1u);

  CDspMaterialDynamicData data(2, 1, 0, 3);
  data.Vectors[1].v[2] = 5.0f;
  EXPECT_FLOAT_EQ(data.GetVector(1)[2], 5.0f);
  // Reading past the stored vectors yields zeros instead of failing: with two vectors, index 1 is
  // the last real one, and both 2 and 200 read as zero.
  EXPECT_FLOAT_EQ(data.GetVector(2)[0], 0.0f);
  EXPECT_FLOAT_EQ(data.GetVector(200)[3], 0.0f);
  EXPECT_EQ(data.Counters, (std::vector<uint32_t>{0, 0, 0}));
}

TEST_F(Materials, a_destroyed_handler_is_built_anew_at_the_next_bind) {
  CDspContext context;
  CDspMonoColorMaterial material(CMatColor(1, 0, 0), 1.0f, 2);
  material.Bind(*m_view, context, nullptr);
  // Peek returns the handler only if one exists and does not build it; the Bind above did that.
  CDspMonoColorMaterialHandler* handler = CDspMonoColorMaterialHandler::Peek();
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->GetName(), "mono colored");
  const int32_t handle = handler->GetHandle();
  ASSERT_GE(handle, 0);
  EXPECT_EQ(Main()->GetHandleObject(handle), handler);
  // The local pointer is dead after this call, so the checks that follow go through Peek and the
  // saved handle number. The handle is looked up before the next Bind, which registers a new
  // handler.
  handler->Destroy();
  EXPECT_EQ(CDspMonoColorMaterialHandler::Peek(), nullptr);
  EXPECT_EQ(Main()->GetHandleObject(handle), nullptr);
  material.Bind(*m_view, context, nullptr);
  ASSERT_NE(CDspMonoColorMaterialHandler::Peek(), nullptr);
  EXPECT_EQ(Main()->GetHandleObject(CDspMonoColorMaterialHandler::Peek()->GetHandle()),
            CDspMonoColorMaterialHandler::Peek());
  // The display's teardown destroys handlers still alive.
  DestroyDspMain();
  EXPECT_EQ(CDspMonoColorMaterialHandler::Peek(), nullptr);
  // Puts a working display back after the teardown and replaces the view, which was made under the
  // destroyed display, so that the fixture is left in a usable state.
  ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
  ASSERT_TRUE(Open());
  delete m_view;
  m_view = Main()->CreateScreenView(0, 0xFFFFFFFFu);
}

TEST_F(Materials, each_kind_sets_its_blend_depth_and_cull_states_and_answers_its_mask) {
  CDspContext context;
  CDspSkinBones soft;
  // Mode 1 marks the bones as soft-skinned; binds made while the context points at this record are
  // expected to add 0xC to their mask.
  soft.skinningMode = 1;

  // Mono colour: blended below alpha 1, class follows the alpha; EndPasses
  // leaves depth mode 3 (less, writing).
  CDspMonoColorMaterial mono(CMatColor(1, 1, 1), 0.5f, 2);
  EXPECT_EQ(mono.GetTransparency(), 3);
  EXPECT_EQ(mono.Bind(*m_view, context, nullptr), 0x1u);
  EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(State(D3DRS_ZFUNC), static_cast<uint32_t>(D3DCMP_LESSEQUAL));
  // The transparency class follows SetAlpha at once, but the device's blend state changes only
  // with the next Bind, hence the Bind before the state is read.
  mono.SetAlpha(1.0f);
  EXPECT_EQ(mono.GetTransparency(), 0);
  mono.Bind(*m_view, context, nullptr);
  EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 0u);
  // There is no tolerance around 1: even 0.999 counts as transparent and gives class 3.
  mono.SetAlpha(0.999f);
  EXPECT_EQ(mono.GetTransparency(), 3);
  mono.EndPasses(1, false);
  EXPECT_EQ(State(D3DRS_ZFUNC), static_cast<uint32_t>(D3DCMP_LESS));
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), 1u);

  // Single colour with alpha 0.5 stays in class 0 but blends.
  std::unique_ptr<CDspMaterial> single(Read(RecordBuilder(0xF8F0, 0).Float(DspParamCustom(1), 0.5f).Build()));
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->GetTransparency(), 0);
  EXPECT_EQ(single->Bind(*m_view, context, nullptr), 0x20801u);
  EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(State(D3DRS_CULLMODE), static_cast<uint32_t>(D3DCULL_CCW));

  // Standard: 0x20801, with the skinning bits of a soft-skinned context.
  std::unique_ptr<CDspMaterial> standard(Read(RecordBuilder(0x7364, 0).Build()));
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(static_cast<CDspStdMaterial*>(standard.get())->NoShadows, 0);
  EXPECT_EQ(standard->Bind(*m_view, context, nullptr), 0x20801u);
  // The material stays the same and only the context changes, so the mask grows from 0x20801 to
  // 0x2080D purely because of the skin record.
  context.SkinRecord = &soft;
  EXPECT_EQ(standard->Bind(*m_view, context, nullptr), 0x20801u | 0xCu);
  EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 0u);

  // Depth only: colour writes off and the bias raised while it draws, both
  // back after EndPasses.
  CDspRenderStateCache::Instance->SetColorWriteMask(15);
  // Distinct starting values make both the change and its undoing visible; a bias of 0 could not
  // tell a restored value from a reset one.
  CDspRenderStateCache::Instance->SetDepthBias(0.25f, 0.5f);
  CDspDepthOnlyMaterial depth(2, 2);
  depth.SetDepthBiasOffset(0.125f);
  EXPECT_EQ(depth.Bind(*m_view, context, nullptr), 0x1u | 0xCu);
  EXPECT_EQ(State(D3DRS_COLORWRITEENABLE), 0u);
  float bias = 0;
  uint32_t raw = State(D3DRS_DEPTHBIAS);
  // The render state carries the float's bit pattern in an integer, so the bits are copied, not
  // converted.
  std::memcpy(&bias, &raw, 4);
  // The material's offset is added to the bias already set: 0.25 + 0.125 = 0.375. EndPasses must
  // then return to 0.25.
  EXPECT_FLOAT_EQ(bias, 0.375f);
  depth.EndPasses(1, false);
  EXPECT_EQ(State(D3DRS_COLORWRITEENABLE), 0xFu);
  raw = State(D3DRS_DEPTHBIAS);
  std::memcpy(&bias, &raw, 4);
  EXPECT_FLOAT_EQ(bias, 0.25f);

  // Drops the skin record, since the masks below are expected without the 0xC bits.
  context.SkinRecord = nullptr;
  CDspTexturedMaterial textured(nullptr, 6, 5);
  EXPECT_EQ(textured.Bind(*m_view, context, nullptr), 0x20001u);
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 1u);
  // A material without a texture can still be bound; stage 0 is then empty.
  EXPECT_EQ(Device()->BoundTexture(0), nullptr);

  std::unique_ptr<CDspMaterial> vertexColor(Read(RecordBuilder(0xF8F2, 0).Build()));
  ASSERT_NE(vertexColor, nullptr);
  // Bind answers 0x8001 here, while the description of the same kind lists 0x28001; the two masks
  // are separate values and are checked separately.
  EXPECT_EQ(vertexColor->Bind(*m_view, context, nullptr), 0x8001u);
  CDspShadowCasterMaterial caster;
  EXPECT_EQ(caster.Bind(*m_view, context, nullptr), 0x1u);
}

TEST_F(Materials, heat_haze_without_scrolling_sends_its_scaling_alone_at_every_time) {
  std::unique_ptr<CDspMaterial> haze(Read(RecordBuilder(0x6868, 0)
                                              .Float(DspParamCustom(1), 2.0f)
                                              .Float(DspParamCustom(2), 3.0f)
                                              .Float(DspParamCustom(3), 0.0f)
                                              .Float(DspParamCustom(4), 0.0f)
                                              .Build()));
  ASSERT_NE(haze, nullptr);
  EXPECT_EQ(haze->GetTransparency(), 2);
  CDspContext context;
  // The custom parameters 3 and 4 are zero, so the last two components must stay 0 at time 7.5
  // just as at time 0, while the scaling 2 and 3 passes through unchanged.
  for (float time : {0.0f, 7.5f}) {
    context.TimeValues[0] = time;
    EXPECT_EQ(haze->Bind(*m_view, context, nullptr), 0x20801u);
    // The handler is fetched after Bind because Bind is what creates it and selects the current
    // shader record.
    const int32_t* record = CDspHeatHazeMaterialHandler::Peek()->VertexShader.GetCurrentRecord();
    ASSERT_NE(record, nullptr);
    // The record's first entry is a constant register number, and a register holds four floats, so
    // register 10 would start at float 40.
    const float* animation = Device()->VertexConstants() + 4 * record[0];
    EXPECT_FLOAT_EQ(animation[0], 2.0f);
    EXPECT_FLOAT_EQ(animation[1], 3.0f);
    EXPECT_FLOAT_EQ(animation[2], 0.0f);
    EXPECT_FLOAT_EQ(animation[3], 0.0f);
  }
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(State(D3DRS_ZFUNC), static_cast<uint32_t>(D3DCMP_LESSEQUAL));
}

TEST_F(Materials, descriptions_name_their_entries) {
  // One row of expectations per kind. The pointer is borrowed: the materials are locals declared
  // before the table and outlive it.
  struct Case {
    CDspMaterial* material;
    const char* name;
    uint32_t mask;
    size_t textures, colors, floats, flags;
  };
  std::unique_ptr<CDspMaterial> standard(Read(RecordBuilder(0x7364, 0).Build()));
  std::unique_ptr<CDspMaterial> single(Read(RecordBuilder(0xF8F0, 0).Build()));
  CDspMonoColorMaterial mono(CMatColor(), 1, 2);
  CDspTexturedMaterial textured(nullptr, 2, 0);
  CDspDepthOnlyMaterial depth(2, 2);
  std::unique_ptr<CDspMaterial> vertexColor(Read(RecordBuilder(0xF8F2, 0).Build()));
  std::unique_ptr<CDspMaterial> haze(Read(RecordBuilder(0x6868, 0).Build()));
  const Case cases[] = {
      {haze.get(), "Heat Haze", 0x20801, 1, 0, 4, 0},
      {standard.get(), "Diffuse Texture", 0x20801, 1, 0, 0, 1},
      {single.get(), "Untextured", 0x20801, 0, 2, 1, 0},
      {&mono, "Monocolor (unshaded)", 0x1, 0, 1, 0, 0},
      {vertexColor.get(), "Vertex Colors (unshaded)", 0x28001, 0, 0, 0, 0},
      {&textured, "Diffuse Texture (unshaded)", 0x20001, 1, 0, 0, 1},
      {&depth, "Depth buffer only", 0x1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Stops before the call below when a record failed to parse, as the table would then hold a
    // null pointer.
    ASSERT_NE(c.material, nullptr);
    // A fresh description for each row keeps the entries of one material out of the counts of the
    // next.
    CDspMaterialDescription description;
    c.material->Describe(description);
    EXPECT_EQ(description.Name, c.name);
    EXPECT_EQ(description.VertexFormat, c.mask) << c.name;
    EXPECT_EQ(description.Textures.size(), c.textures) << c.name;
    EXPECT_EQ(description.Colors.size(), c.colors) << c.name;
    EXPECT_EQ(description.Floats.size(), c.floats) << c.name;
    EXPECT_EQ(description.Flags.size(), c.flags) << c.name;
    EXPECT_FALSE(description.HelpText.empty()) << c.name;
  }
}

}  // namespace
