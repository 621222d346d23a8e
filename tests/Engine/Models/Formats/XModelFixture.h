// Mesh-hierarchy fixtures: the test .x models (XFileWriter's static and
// skinned models with their effect instances pointed at effect files and BMP
// textures this fixture writes, a second mesh sharing a material, a second
// animation set), written into a temporary folder that is the current folder
// while the test runs, and the engine on the recording device.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Platform/D3DX/Mesh/XFileWriter.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"

namespace XModel {

using namespace Zelkor;
using XWriter::Form;
using XWriter::Node;

// Texture, floats and dword defaults; the texture is drawn.
constexpr char kStaticEffect[] = R"(
float4x4 WorldViewProj : WorldViewProjection;
float2 Shine = {0.0, 0.0};
int Mode = 0;
texture Tex0 : TEXUNIT0;
sampler2D S0 = sampler_state { Texture = <Tex0>; MinFilter = Point; MagFilter = Point; };
struct VS_OUT { float4 Pos : POSITION; float2 Tex : TEXCOORD0; };
VS_OUT VS(float4 pos : POSITION, float2 tex : TEXCOORD0) {
    VS_OUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.Tex = tex;
    return o;
}
float4 PS(float2 tex : TEXCOORD0) : COLOR { return tex2D(S0, tex); }
technique Textured {
    pass P0 {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
        CullMode = None;
    }
}
)";

// Two bones per vertex from the palette, placed by the view-projection
// matrix alone (the palette holds bone-to-world matrices); one flat colour.
constexpr char kSkinEffect[] = R"(
float4x4 ViewProj : ViewProjection;
float4x4 Bones[45] : WorldMatrixArray;
int g_iNumBonesPerVertex = 1;
float2 Shine = {0.0, 0.0};
int Mode = 0;
texture Tex0 : TEXUNIT0;
struct VS_OUT { float4 Pos : POSITION; };
VS_OUT VS(float4 pos : POSITION, float weight : BLENDWEIGHT, float4 indices : BLENDINDICES) {
    VS_OUT o;
    float4 p = mul(pos, Bones[(int)indices.x]) * weight +
               mul(pos, Bones[(int)indices.y]) * (1.0 - weight);
    p.w = 1.0;
    o.Pos = mul(p, ViewProj);
    return o;
}
float4 PS() : COLOR { return float4(1.0, 1.0, 1.0, 1.0); }
technique Skin {
    pass P0 {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
        CullMode = None;
        ZEnable = false;
    }
}
)";

// A 2 x 2 24-bit BMP of one colour (0xRRGGBB).
inline std::string Bitmap(std::uint32_t rgb) {
    std::string out = "BM";
    auto put32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t rowBytes = 8, pixels = rowBytes * 2;
    put32(14 + 40 + pixels);
    put32(0);
    put32(14 + 40);
    put32(40);
    put32(2);
    put32(2);
    put16(1);
    put16(24);
    put32(0);
    put32(pixels);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 2; ++x) {
            out += char(rgb & 0xFF);
            out += char((rgb >> 8) & 0xFF);
            out += char((rgb >> 16) & 0xFF);
        }
        out.append(2, '\0');
    }
    return out;
}

// Points every effect instance at `effect` and every texture at a BMP.
inline void Retarget(Node& n, const std::string& effect) {
    if (n.type == "EffectInstance" && !n.items.empty() && n.items[0].kind == XWriter::Item::String)
        n.items[0].text = effect;
    for (XWriter::Item& item : n.items) {
        if (item.kind == XWriter::Item::String) {
            const std::size_t dot = item.text.rfind(".png");
            if (dot != std::string::npos)
                item.text.replace(dot, 4, ".bmp");
        }
        if (item.kind == XWriter::Item::Child)
            Retarget(item.child[0], effect);
    }
}

inline Node* FindNode(Node& n, const std::string& type, const std::string& name = {}) {
    if (n.type == type && (name.empty() || n.name == name))
        return &n;
    for (XWriter::Item& item : n.items)
        if (item.kind == XWriter::Item::Child)
            if (Node* found = FindNode(item.child[0], type, name))
                return found;
    return nullptr;
}

// The static model (frames Root and Body, the box with the materials "wall"
// and "Shared") plus a frame Lid at y 4 whose box uses a material equal to
// "wall".
inline std::vector<Node> StaticModel() {
    std::vector<Node> top = XWriter::StaticModel();
    Node lid = XWriter::Make("Frame", "Lid");
    lid.C(XWriter::Make("FrameTransformMatrix").F(XWriter::Translation(0, 4, 0)));
    Node mesh = XWriter::BoxMesh("LidMesh");
    // One material, equal to the box's first one.
    Node* list = FindNode(mesh, "MeshMaterialList");
    Node single = XWriter::Make("MeshMaterialList");
    single.I({1}).I({6}).I({0, 0, 0, 0, 0, 0});
    single.C(XWriter::EffectMaterial(1.0f, "textures\\wall.png"));
    *list = single;
    lid.C(mesh);
    top.back().C(lid);
    for (Node& n : top)
        Retarget(n, "fx\\static.fx");
    return top;
}

// The skinned model (a strip of two boxes on bones Bone0..Bone2, set "Walk")
// with a second set "Raise" that lifts Bone0 by 3 over one second.
inline std::vector<Node> SkinnedModel() {
    std::vector<Node> top = XWriter::SkinnedModel();
    Node set = XWriter::Make("AnimationSet", "Raise");
    Node lift = XWriter::Make("Animation");
    lift.R("Bone0");
    Node key = XWriter::Make("AnimationKey");
    key.I({2}).I({2}).I({0}).I({3}).F({0, 0, 0}).I({100}).I({3}).F({0, 3, 0});
    lift.C(key);
    set.C(lift);
    top.push_back(set);
    for (Node& n : top)
        Retarget(n, "fx\\skin.fx");
    return top;
}

class XModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZKObjectX::m_DeferredRenderMeshes.clear();
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        folder = std::make_unique<TempFolder>();
        TempFolder::Write("fx/static.fx", kStaticEffect);
        TempFolder::Write("fx/skin.fx", kSkinEffect);
        TempFolder::Write("textures/wall.bmp", Bitmap(0xE04020));
        TempFolder::Write("textures/roof.bmp", Bitmap(0x2040E0));
        TempFolder::Write("textures/skin.bmp", Bitmap(0x20E040));
    }
    void TearDown() override {
        ZKObjectX::SetRenderFlags(0);
        ZKObjectX::SetUserData(nullptr);
        ZKObjectX::m_DeferredRenderMeshes.clear(); // its materials die with the engine
        RecordingEngine::Stop(window);
        folder.reset();
    }
    static void WriteModel(const std::string& name, const std::vector<Node>& model,
                           Form form = Form::Text) {
        TempFolder::Write(name, XWriter::Write(model, form));
    }
    static std::vector<BYTE> Vertices(ID3DXMesh* mesh) {
        BYTE* v = nullptr;
        mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
        std::vector<BYTE> out(v, v + mesh->GetNumVertices() * mesh->GetNumBytesPerVertex());
        mesh->UnlockVertexBuffer();
        return out;
    }
    static std::vector<BYTE> Indices(ID3DXMesh* mesh) {
        BYTE* v = nullptr;
        const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
        mesh->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
        std::vector<BYTE> out(v, v + mesh->GetNumFaces() * 3 * (wide ? 4 : 2));
        mesh->UnlockIndexBuffer();
        return out;
    }
    // The collected subsets of a material.
    static const std::vector<ZKObjectX::_tagMeshInfo>* Collected(const ZKMaterial* material) {
        for (const auto& entry : ZKObjectX::m_DeferredRenderMeshes)
            if (entry.pMaterial == material)
                return &entry.Meshes;
        return nullptr;
    }
    static D3DXMESHCONTAINER_DERIVED* Container(ZKObjectX* object, const char* frame) {
        D3DXFRAME_DERIVED* f = object->GetFrameByName(frame);
        return f ? static_cast<D3DXMESHCONTAINER_DERIVED*>(f->pMeshContainer) : nullptr;
    }
    static bool HasUsage(ID3DXMesh* mesh, BYTE usage, WORD* offset = nullptr) {
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        mesh->GetDeclaration(decl);
        for (UINT i = 0, n = D3DXGetDeclLength(decl); i < n; ++i)
            if (decl[i].Usage == usage) {
                if (offset)
                    *offset = decl[i].Offset;
                return true;
            }
        return false;
    }

    HWND window = nullptr;
    std::unique_ptr<TempFolder> folder;
};

inline bool Near(const D3DXMATRIX& a, const D3DXMATRIX& b, float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i / 4][i % 4] - b.m[i / 4][i % 4]) > tolerance)
            return false;
    return true;
}

} // namespace XModel
