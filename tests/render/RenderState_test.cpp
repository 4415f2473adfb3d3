// The render-state word against a recording GL layer: which groups a word
// change touches, the fog and wireframe rules, and the cache after a reset
// or an invalidation. Also the colour-word helpers.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/RenderState.h"

namespace {

// Holds the GL calls the recorder sees, in call order, as text with their arguments.
std::vector<std::string> g_calls;

std::string Num(u32 v) { return std::to_string(v); }
void Rec(const std::string& s) { g_calls.push_back(s); }

// The entries follow the order of RenderStateGL's members. Each records its name and the arguments
// the tests check, and the others drop their arguments. Floats are written with std::to_string,
// which gives six decimals.
const RenderStateGL kRecorder = {
    [](u32 c) { Rec("enable " + Num(c)); },
    [](u32 c) { Rec("disable " + Num(c)); },
    [](bool on) { Rec(std::string("depthMask ") + (on ? "1" : "0")); },
    [](u32 s, u32 d) { Rec("blend " + Num(s) + " " + Num(d)); },
    [](u32 f, f32 r) { Rec("alpha " + Num(f) + " " + std::to_string(r)); },
    [](u32, s32 ref, u32 mask) { Rec("stencil " + std::to_string(ref) + " " + Num(mask)); },
    [](u32, u32, u32) { Rec("stencilOp"); },
    [](u32, u32 m) { Rec("polygon " + Num(m)); },
    [](u32 n, const f32* v) { Rec("lightModel " + Num(n) + " " + std::to_string(v[0])); },
    [](u32 n, s32 v) { Rec("lightModeli " + Num(n) + " " + std::to_string(v)); },
    [](u32, u32 n, const f32* v) { Rec("material " + Num(n) + " " + std::to_string(v[0])); },
    [](u32, u32 n, f32) { Rec("materialf " + Num(n)); },
    [](u32 w) { Rec("colour " + Num(w)); },
    [](u32 c, u32, s32 v) { Rec("texGen " + Num(c) + " " + std::to_string(v)); },
    [](u32 m) { Rec("matrixMode " + Num(m)); },
    []() { Rec("loadIdentity"); },
    [](u32) { Rec("cullFace"); },
    [](u32) { Rec("frontFace"); },
    [](u32) { Rec("depthFunc"); },
    [](u32, u32) { Rec("colorMaterial"); },
};

// Checks only whether a call appears anywhere in the log, not its order.
bool Has(const std::string& call) {
  for (const std::string& c : g_calls)
    if (c == call) return true;
  return false;
}

class RenderStateTest : public ::testing::Test {
 protected:
  // The recorder is installed before the reset, so the reset's calls go to the log. The log is
  // then cleared so each test sees only its own calls.
  void SetUp() override {
    previous_ = SetRenderStateGL(&kRecorder);
    savedFlags_ = BlueRoses::GetFlags();
    BlueRoses::SetFlags(BR_FLAGS_AT_START);
    BlueRoses::ResetGLState();
    g_calls.clear();
  }
  void TearDown() override {
    SetRenderStateGL(previous_);
    BlueRoses::SetFlags(savedFlags_);
    g_calls.clear();
  }
  const RenderStateGL* previous_ = nullptr;
  u32 savedFlags_ = 0;
};

TEST_F(RenderStateTest, ResetAppliesEveryGroupOfTheDefault) {
  // SetUp has already reset to the default, yet a second reset still records every group, so a
  // reset does not skip groups that appear unchanged.
  BlueRoses::ResetGLState();
  EXPECT_EQ(BlueRoses::GetLastRenderState(), RS_DEFAULT);
  EXPECT_TRUE(Has("enable " + Num(GL_CULL_FACE)));
  EXPECT_TRUE(Has("depthMask 1"));
  EXPECT_TRUE(Has("blend " + Num(GL_SRC_ALPHA) + " " + Num(GL_ONE_MINUS_SRC_ALPHA)));
  EXPECT_TRUE(Has("disable " + Num(GL_LIGHTING)));
  EXPECT_TRUE(Has("enable " + Num(GL_LIGHT7)));
  EXPECT_TRUE(Has("stencil 0 255"));
  EXPECT_TRUE(Has("polygon " + Num(GL_FILL)));
  EXPECT_TRUE(Has("disable " + Num(GL_FOG)));
}

TEST_F(RenderStateTest, SameWordTwiceMakesNoCall) {
  BlueRoses::SetRenderState(0x90);
  EXPECT_FALSE(g_calls.empty());
  g_calls.clear();
  // The cached word matches, so no GL call is made at all.
  BlueRoses::SetRenderState(0x90);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(RenderStateTest, OnlyChangedGroupsAreTouched) {
  struct Case {
    u32 from, to;
    std::vector<std::string> calls;
  } cases[] = {
      {0x90, 0x94, {"disable " + Num(GL_DEPTH_TEST)}},
      {0x94, 0x90, {"enable " + Num(GL_DEPTH_TEST)}},
      {0x90, 0x92, {"depthMask 0"}},
      {0x90, 0x91, {"disable " + Num(GL_CULL_FACE)}},
      {0x90, 0x80, {"blend 1 0", "alpha " + Num(GL_GREATER) + " 0.250980"}},
      {0x80, 0x88, {"blend 1 1", "alpha " + Num(GL_GREATER) + " 0.011765"}},
      // Additive to its twin re-applies the group with the same result.
      {0x88, 0xA0, {"blend 1 1", "alpha " + Num(GL_GREATER) + " 0.011765"}},
      {0x90, 0x890, {"stencil 1 255"}},
      {0x90, 0x10000890, {"stencil 2 255"}},  // reference 2 wins
      {0x90, 0x40000090, {"polygon " + Num(GL_LINE)}},
  };
  for (const Case& c : cases) {
    BlueRoses::SetRenderState(c.from);
    g_calls.clear();
    BlueRoses::SetRenderState(c.to);
    // The whole ordered list is compared, so an extra call, a missing one or a change of order
    // fails the case.
    EXPECT_EQ(g_calls, c.calls) << std::hex << c.from << " -> " << c.to;
  }
}

TEST_F(RenderStateTest, FogNeedsTheRendererFlag) {
  BlueRoses::SetRenderState(0x90 | RS_FOG);
  // With the fog flag off, the fog bit is dropped from the word before it is applied and cached.
  EXPECT_EQ(BlueRoses::GetLastRenderState(), 0x90u);
  EXPECT_FALSE(Has("enable " + Num(GL_FOG)));
  BlueRoses::SetFlagBits(BR_FOG, true);
  BlueRoses::SetRenderState(0x90 | RS_FOG);
  EXPECT_TRUE(Has("enable " + Num(GL_FOG)));
  EXPECT_EQ(BlueRoses::GetLastRenderState(), 0x90u | RS_FOG);
}

TEST_F(RenderStateTest, WireframeDrawsEveryWordTranslucent) {
  BlueRoses::SetFlagBits(BR_WIREFRAME, true);
  BlueRoses::SetTint(0x12345678);
  BlueRoses::SetRenderState(0x80 | RS_ADDITIVE | RS_ADDITIVE_B);
  // Wireframe removes the additive bits and adds no-z-write, blend and wireframe to every word,
  // and it clears the tint.
  EXPECT_EQ(BlueRoses::GetLastRenderState(), 0x80u | RS_NO_ZWRITE | RS_BLEND | RS_WIREFRAME);
  EXPECT_EQ(*BlueRoses::GetWireColor(), 0x60000000u);  // flag 0x100: dark wire
  EXPECT_TRUE(Has("colour " + Num(0x60000000u)));
  EXPECT_EQ(BlueRoses::GetTint(), 0u);
  // With the dark-wire flag cleared, the next word change switches to the light wire colour.
  BlueRoses::SetFlagBits(BR_DARK_WIRE, false);
  BlueRoses::SetRenderState(0x90);
  EXPECT_EQ(*BlueRoses::GetWireColor(), 0x60FFFFFFu);
}

TEST_F(RenderStateTest, Light7SphereMapAndSpecularGroups) {
  // Mask 0x5 has bits 0 and 2 set, so only LIGHT0 and LIGHT2 are enabled and LIGHT7 is turned off.
  BlueRoses::SetEnabledLights(0x5);
  BlueRoses::SetRenderState(0x90);
  EXPECT_TRUE(Has("disable " + Num(GL_LIGHT7)));
  EXPECT_TRUE(Has("enable " + Num(GL_LIGHT0)));
  EXPECT_TRUE(Has("enable " + Num(GL_LIGHT2)));
  EXPECT_FALSE(Has("enable " + Num(GL_LIGHT1)));
  BlueRoses::SetEnabledLights(0);

  g_calls.clear();
  BlueRoses::SetRenderState(0x90 | RS_SPHEREMAP);
  EXPECT_TRUE(Has("texGen " + Num(GL_S) + " " + std::to_string(GL_SPHERE_MAP)));
  // Sphere-map setup ends by returning to modelview mode, so the last recorded call is that mode
  // change.
  EXPECT_EQ(g_calls.back(), "matrixMode " + Num(GL_MODELVIEW));

  g_calls.clear();
  BlueRoses::SetRenderState(0x90 | RS_SPECULAR);
  EXPECT_TRUE(Has("disable " + Num(GL_COLOR_MATERIAL)));
  EXPECT_TRUE(Has("material " + Num(GL_SPECULAR) + " 1.000000"));
  EXPECT_TRUE(Has("disable " + Num(GL_TEXTURE_GEN_S)));
}

TEST_F(RenderStateTest, InvalidateReappliesEverything) {
  BlueRoses::SetRenderState(0x90);
  g_calls.clear();
  // Foreign code changed GL behind the cache's back.
  BlueRoses::InvalidateRenderState();
  BlueRoses::SetRenderState(0x90);
  EXPECT_TRUE(Has("enable " + Num(GL_CULL_FACE)));
  EXPECT_TRUE(Has("disable " + Num(GL_FOG)));
  EXPECT_TRUE(Has("polygon " + Num(GL_FILL)));
  g_calls.clear();
  BlueRoses::SetRenderState(0x90);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(RenderStateTest, ResetKeepsWireframeFlagAndMaterialModes) {
  BlueRoses::SetFlagBits(BR_WIREFRAME, true);
  BlueRoses::ResetGLState();
  // The flag stays set, but the default word is applied and cached without the wireframe changes.
  EXPECT_EQ(BlueRoses::GetLastRenderState(), RS_DEFAULT);  // applied without wireframe
  EXPECT_TRUE(BlueRoses::GetFlags() & BR_WIREFRAME);
  BlueRoses::SetFlagBits(BR_WIREFRAME, false);

  g_calls.clear();
  BlueRoses::SetMaterialMode(1);
  EXPECT_TRUE(Has("disable " + Num(GL_COLOR_MATERIAL)));
  EXPECT_TRUE(Has("lightModel " + Num(GL_LIGHT_MODEL_AMBIENT) + " 1.000000"));
  g_calls.clear();
  BlueRoses::SetMaterialMode(7);
  // Mode 7 is stored but makes no GL call.
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(BlueRoses::GetMaterialMode(), 7u);
  BlueRoses::SetMaterialMode(0);
  EXPECT_TRUE(Has("colour " + Num(0xFFFFFFFFu)));

  BlueRoses::SaveFlags();
  BlueRoses::SetFlags(0);
  BlueRoses::RestoreFlags();
  EXPECT_EQ(BlueRoses::GetFlags(), static_cast<u32>(BR_FLAGS_AT_START));
}

TEST(ColourWords, ConversionsModulateAndRaise) {
  const f32 rgba[4] = {1.0f, 0.5f, 0.0f, 0.2509804f};
  // Red sits in the low byte. 1.0 gives FF, 0.5 gives 7F (127.5 truncated), 0 gives 00 and
  // 0.2509804 gives 40, so the word is 0x40007FFF.
  EXPECT_EQ(Float4ToColor(rgba), 0x40007FFFu);
  // Each channel becomes (a * b) >> 8: 0xFF * 0x80 >> 8 = 0x7F and 0xFF * 0x40 >> 8 = 0x3F.
  EXPECT_EQ(ColorModulate(0xFFFFFFFFu, 0x80402010u), 0x7F3F1F0Fu);
  EXPECT_EQ(ColorModulate(0x00000000u, 0xFFFFFFFFu), 0u);
  EXPECT_EQ(ColorRaiseToLevel(0x10203040u, 0x100), 0x10203040u);  // low byte 0: unchanged
  // The two middle bytes, 0x20 and 0x30, are raised to 0x38. The low byte 0x40 is already above
  // 0x38 and stays, and the top byte becomes FF.
  EXPECT_EQ(ColorRaiseToLevel(0x10203040u, 0x38), 0xFF383840u);
  EXPECT_EQ(BlueRoses::GetDefaultAmbient(), 0xFF333333u);
}

}  // namespace
