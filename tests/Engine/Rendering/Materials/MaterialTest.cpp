// Materials: defaults, setters, per-material effect parameters, equality, and
// how a material's stage textures and next-pass link reach the device.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

namespace {

// An effect with a fixed list of parameters that records the values it is given.
class FakeEffect : public ZKMaterialEffect {
public:
    // The handles given out below point into these strings, so Names must not change once a
    // material has looked a parameter up.
    explicit FakeEffect(std::vector<std::string> names) : Names(std::move(names)) {}
    // Searches by text and returns the address of the stored name as the handle. The same name
    // therefore always gives the same pointer, and a name outside the list gives null.
    ZKEffectHandle ParameterHandle(const char* name) override {
        for (const std::string& n : Names)
            if (n == name)
                return n.c_str();
        return nullptr;
    }
    // Copies the bytes out at the time of the call, so a test can check them after the caller's
    // buffer has changed or gone. Repeated sends of one handle are appended, not merged, which
    // lets a test count them.
    HRESULT SetParameterValue(ZKEffectHandle handle, const void* data, UINT bytes) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        Sent.push_back({handle, std::vector<std::uint8_t>(p, p + bytes)});
        return 0;
    }
    std::vector<std::string> Names;
    std::vector<std::pair<ZKEffectHandle, std::vector<std::uint8_t>>> Sent;
};

// Gives the raw memory image of the floats, four bytes each, in the form FakeEffect stores. Two
// values make 8 bytes.
std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> values) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

} // namespace

TEST(MaterialTest, ANewMaterialHasTheDocumentedDefaults) {
    const ZKMaterial m;
    for (float v : {m.Color.r, m.Color.g, m.Color.b, m.Color.a, m.Specular.r, m.Specular.g,
                    m.Specular.b, m.Specular.a, m.Power, m.BumpEnvMat00, m.BumpEnvMat01,
                    m.BumpEnvMat10, m.BumpEnvMat11, m.BumpEnvLScale})
        EXPECT_EQ(v, 256.0f);
    EXPECT_EQ(m.RenderMethod, 0);
    EXPECT_EQ(m.TwoSided, 0);
    EXPECT_EQ(m.NumStages, 0);
    EXPECT_EQ(m.NextMaterial, nullptr);
    EXPECT_EQ(m.Effect, nullptr);
    EXPECT_TRUE(m.CustomEffectParams.empty());
    // Room for 32 parameters is reserved up front although the list starts empty.
    EXPECT_GE(m.CustomEffectParams.capacity(), 32u);
    EXPECT_EQ(m.RenderStyle.ColorWriteEnable, 0); // the style's own defaults
    for (ZKTexture* texture : m.StageTextures)
        EXPECT_EQ(texture, nullptr);
}

TEST(MaterialTest, SettersStoreWhatTheyAreGiven) {
    ZKMaterial m;
    m.SetColor(10, 20, 30);
    m.SetAlpha(40);
    // The fourth argument of SetSpecular goes to Power, not to the specular alpha. The alpha is
    // written directly between the two calls, so a second call that touched it would lose the 99.
    m.SetSpecular(1, 2, 3, 0);
    m.Specular.a = 99;
    m.SetSpecular(4, 5, 6, 7);
    m.SetRenderMethod(132);
    // With a single argument the environment setters write entry 0, which is why entry 1 is still
    // expected to be 0 below.
    m.SetEnvironmentMap(1);
    m.SetEnvironmentAxis(2);
    EXPECT_EQ(m.Color.r, 10);
    EXPECT_EQ(m.Color.g, 20);
    EXPECT_EQ(m.Color.b, 30);
    EXPECT_EQ(m.Color.a, 40);
    EXPECT_EQ(m.Specular.r, 4);
    EXPECT_EQ(m.Specular.b, 6);
    EXPECT_EQ(m.Specular.a, 99); // the specular alpha stays
    EXPECT_EQ(m.Power, 7);
    EXPECT_EQ(m.RenderMethod, 132);
    EXPECT_EQ(m.EnvironmentMap[0], 1);
    EXPECT_EQ(m.EnvironmentMap[1], 0);
    EXPECT_EQ(m.EnvironmentAxis[0], 2);
}

TEST(MaterialTest, StagesOutsideTheSixteenAndTwoSidedHighBitsAreIgnored) {
    ZKMaterial m;
    ZKTexture texture;
    // Stage 15 is the last valid index. 16 and -1 lie just outside either end and must be dropped
    // without disturbing stages 0 to 14.
    m.SetTexture(15, &texture);
    m.SetTexture(16, &texture);
    m.SetTexture(-1, &texture);
    for (int stage = 0; stage < 15; ++stage)
        EXPECT_EQ(m.StageTextures[stage], nullptr);
    EXPECT_EQ(m.StageTextures[15], &texture);
    // 256 has no bits in the low byte, so 0 is stored. 0x102 loses its 0x100 and leaves 2.
    m.SetTwoSided(256);
    EXPECT_EQ(m.TwoSided, 0);
    m.SetTwoSided(0x102);
    EXPECT_EQ(m.TwoSided, 2);
}

TEST(MaterialTest, CustomParametersAreKeptPerHandleAndSentInOrder) {
    FakeEffect effect({"Tint", "Scale"});
    ZKMaterial m;
    const float tint[4] = {1, 2, 3, 4};
    m.AddCustomEffectParam("Tint", 16, tint, 1); // no effect yet: ignored
    EXPECT_TRUE(m.CustomEffectParams.empty());
    // Parameters are looked up through the effect, so it has to be set before any can be added.
    m.SetEffect(&effect);
    m.AddCustomEffectParam("Tint", 16, tint, 1);
    const float scale = 0.5f;
    m.AddCustomEffectParam("Scale", 4, &scale, 2);
    m.AddCustomEffectParam("Missing", 4, &scale, 2); // the effect has none
    // Six floats make 24 bytes, against 16 in the first Tint record. The value and size are
    // replaced in place, so Tint stays ahead of Scale.
    const float tint2[6] = {5, 6, 7, 8, 9, 10};
    m.AddCustomEffectParam("Tint", 24, tint2, 3); // replaces, even when longer
    // Five calls leave two records: the one before the effect was set and the unknown name add
    // nothing, and the last Tint reuses its record.
    ASSERT_EQ(m.CustomEffectParams.size(), 2u);
    EXPECT_EQ(m.CustomEffectParams[0].Name, "Tint");
    EXPECT_EQ(m.CustomEffectParams[0].Type, 1u); // the record keeps its type
    EXPECT_EQ(m.CustomEffectParams[0].Size, 24u);
    m.SetCustomEffectParams();
    ASSERT_EQ(effect.Sent.size(), 2u);
    // FakeEffect's handle is a pointer to the name text, so it can be compared as a string.
    EXPECT_STREQ(effect.Sent[0].first, "Tint");
    EXPECT_EQ(effect.Sent[0].second, FloatBytes({5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(effect.Sent[1].second, FloatBytes({0.5f}));
    m.ClearCustomEffectParams();
    EXPECT_TRUE(m.CustomEffectParams.empty());
}

TEST(MaterialTest, EqualityComparesLookNotMethod) {
    FakeEffect effect({"A", "B"});
    ZKTexture texture;
    // Builds materials that are equal but separate objects. The effect is set first because a
    // parameter added without one is ignored.
    auto make = [&] {
        auto m = std::make_unique<ZKMaterial>();
        m->SetEffect(&effect);
        m->SetTexture(3, &texture);
        const float a = 1;
        m->AddCustomEffectParam("A", 4, &a, 0);
        return m;
    };
    // Static, because the lambdas in the table below must capture nothing to convert to plain
    // function pointers, and a local of static storage can be used without capture.
    static ZKTexture otherTexture;
    auto a = make(), b = make();
    // The render method, the render style and the two-sided flag all differ here, and the
    // materials still count as equal.
    b->SetRenderMethod(30);
    b->RenderStyle.ZEnable = 0;
    b->TwoSided = 1;
    EXPECT_TRUE(*a == *b);

    const struct {
        const char* Case;
        void (*Change)(ZKMaterial&);
    } differences[] = {
        {"effect", [](ZKMaterial& m) { m.Effect = nullptr; }},
        {"power", [](ZKMaterial& m) { m.Power = 1; }},
        {"alpha", [](ZKMaterial& m) { m.Color.a = 1; }},
        {"specular alpha", [](ZKMaterial& m) { m.Specular.a = 1; }},
        {"texture of stage 15", [](ZKMaterial& m) { m.StageTextures[15] = &otherTexture; }},
        {"parameter value", [](ZKMaterial& m) { m.CustomEffectParams[0].Value = FloatBytes({2}); }},
        {"a parameter the other lacks", [](ZKMaterial& m) { m.CustomEffectParams.clear(); }},
    };
    for (const auto& d : differences) {
        SCOPED_TRACE(d.Case);
        // A new copy for each case, so every comparison fails on one difference alone and not on
        // one left by an earlier case.
        auto other = make();
        d.Change(*other);
        EXPECT_FALSE(*a == *other);
    }
    // Parameters the other holds beyond this one's are not compared.
    const float extra = 3;
    // The comparison walks the left side's parameters and looks for them on the right, so it is
    // not symmetric: A is found in {A, B}, but B is not found in {A}.
    b->AddCustomEffectParam("B", 4, &extra, 0);
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*b == *a);
}

// ---- Stage textures on the device -------------------------------------------------------

class MaterialDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        ZK.SetTextureFormat(16);
        for (int i = 0; i < 3; ++i) {
            // The 256 bytes (8 x 8 pixels of 4 bytes) come from the engine's allocator and are
            // left unfilled, as these tests look only at which texture is bound.
            auto* pixels = static_cast<unsigned char*>(ZK.malloc(8 * 8 * 4));
            textures[i] = ZK.AddTexture32(("t" + std::to_string(i)).c_str(), pixels, 8, 8);
            ASSERT_NE(textures[i], nullptr);
        }
        // Switched on and emptied after the textures are made, so that set-up calls do not show up
        // in the lists the tests compare.
        D3D9::EnableRecorder(true);
        D3D9::ClearRecorder();
    }
    void TearDown() override { RecordingEngine::Stop(window); }
    // The recorder's number for the texture's device object, which is how a bound texture appears
    // in the call text.
    std::string Id(int i) const { return std::to_string(D3D9::ObjectId(textures[i]->D3DTexture)); }
    // Keeps the calls whose text starts with the given prefix. The bracket belongs to it: without
    // it SetTextureStageState calls would match too.
    static std::vector<std::string> TextureCalls() {
        std::vector<std::string> found;
        for (const std::string& call : D3D9::RecordedCallTexts())
            if (call.rfind("SetTexture(", 0) == 0)
                found.push_back(call);
        return found;
    }
    HWND window = nullptr;
    ZKTexture* textures[3] = {};
};

TEST_F(MaterialDeviceTest, EachPassOfAChainBindsItsOwnStages) {
    auto* first = static_cast<ZKMaterial*>(ZK.CreateResource("first", ZK_RESOURCE_MATERIAL));
    auto* second = static_cast<ZKMaterial*>(ZK.CreateResource("second", ZK_RESOURCE_MATERIAL));
    ASSERT_TRUE(first && second);
    first->SetTexture(0, textures[0]);
    first->SetTexture(1, textures[1]);
    first->SetRenderMethod(6); // decal
    std::strcpy(first->NextName, "second");
    // Stage 0 is left empty on purpose. The second pass must unbind the first pass's texture
    // there, which is the SetTexture(0,0) expected below.
    second->SetTexture(1, textures[2]);
    second->SetRenderMethod(30);
    // What the chained draw does: the next material by name, each one drawn
    // through its method with its textures resent.
    for (ZKMaterial* m = first; m;) {
        ZK.CallRenderMethod(m);
        if (!m->NextName[0])
            break;
        // The name is looked up once and the pointer kept in the material. A failed lookup would
        // leave null and end the loop.
        if (!m->NextMaterial)
            m->NextMaterial =
                static_cast<ZKMaterial*>(ZK.FindResource(m->NextName, ZK_RESOURCE_MATERIAL));
        m = m->NextMaterial;
    }
    EXPECT_EQ(first->NextMaterial, second);
    EXPECT_EQ(TextureCalls(), (std::vector<std::string>{
                                  "SetTexture(0," + Id(0) + ")", "SetTexture(1," + Id(1) + ")",
                                  "SetTexture(0,0)", "SetTexture(1," + Id(2) + ")"}));
    EXPECT_EQ(ZK.LastMaterial, second);
    EXPECT_EQ(ZK.CurrentRenderMethod, 30);
}

TEST_F(MaterialDeviceTest, SelectTextureStagesSendsOnlyChangedStages) {
    ZKMaterial a, b;
    a.SetTexture(0, textures[0]);
    a.SetTexture(4, textures[1]);
    b.SetTexture(0, textures[0]);
    b.SetTexture(5, textures[2]);
    // The first call binds stages 0 and 4, and the repeat sends nothing. Moving to b keeps the
    // shared texture on stage 0, clears stage 4 and binds stage 5, which makes four calls in all.
    ZK.SelectTextureStages(&a);
    ZK.SelectTextureStages(&a);
    ZK.SelectTextureStages(&b);
    EXPECT_EQ(TextureCalls(), (std::vector<std::string>{
                                  "SetTexture(0," + Id(0) + ")", "SetTexture(4," + Id(1) + ")",
                                  "SetTexture(4,0)", "SetTexture(5," + Id(2) + ")"}));
    ZK.SelectTextureStages(nullptr); // nothing to bind
    EXPECT_EQ(TextureCalls().size(), 4u);
}
