// Drawing a converted segment of an engine mesh on the hardware path: each
// material buffer's material (and the materials chained after it) sets its
// render method and shaders, then every vertex buffer of the material buffer
// is bound and drawn; skinned buffers upload their bone palette first.
#include <algorithm>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_VertexBuffer.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Characters/ZK_Character.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Shaders/ZK_ShaderBinding.h"
#include "Rendering/Shaders/ZK_VertexShader.h"

namespace Zelkor {

namespace {

constexpr int kMaxChainedMaterials = 16;
constexpr int kLightMapAdd = 69;
constexpr int kRenderStyleMethod = 2;

bool VertexShadersRunInHardware() {
    return DWORD(ZK.Caps.VertexShaderVersion) >= 0xFFFE0100u;
}

// Switches the device's vertex processing when it differs; a switch loses the
// stream bindings, which are restored.
void UseSoftwareProcessing(int wanted) {
    if (ZK.SoftwareVertexProcessing == wanted)
        return;
    if (ZK.Device)
        ZK.Device->SetSoftwareVertexProcessing(wanted ? TRUE : FALSE);
    ZK.RestoreStreams();
    ZK.SoftwareVertexProcessing = wanted;
}

bool PaletteUsable(const ZKVertexBuffer& buffer) {
    const ZK_DEFORMED_MESH* mesh = ZK.CurrentDeformedMesh;
    return buffer.MatrixPalette && mesh && mesh->OffsetMatrices && ZK.CurrentBoneEntity;
}

// Stream 1: the hardware instance buffer when one is set, else the buffer's
// second stream (remembered, even when null).
void BindSecondStream(const ZKVertexBuffer& buffer) {
    if (ZK.InstanceVertexBuffer && ZK.Device) {
        ZK.Device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | UINT(ZK.InstanceCount));
        ZK.Device->SetStreamSource(1, ZK.InstanceVertexBuffer, 0, UINT(ZK.InstanceStride));
        ZK.Device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
        return;
    }
    ZK.SetStreamSource(1, buffer.SecondStream, buffer.Stride);
}

// The per-buffer state of the fixed-function and shader path.
void PrepareBuffer(ZKVertexBuffer& buffer, ZKVertexShader* shader) {
    const DWORD fvf = DWORD(buffer.VertexFormat) & ~1u;
    if (shader) {
        if (!buffer.Software && !VertexShadersRunInHardware()) {
            UseSoftwareProcessing(0);
            if (ZK.Device) {
                ZK.Device->SetVertexShader(nullptr);
                ZK.Device->SetFVF(fvf);
            }
            return;
        }
        UseSoftwareProcessing(buffer.Software ? 1 : 0);
        BindVertexShader(shader);
        if (PaletteUsable(buffer))
            ZK.SetMatrixPalette(buffer.MatrixPalette, nullptr);
        return;
    }
    UseSoftwareProcessing(buffer.Software || !ZK.Caps.HardwareTnL ? 1 : 0);
    if (ZK.Device) {
        ZK.Device->SetVertexShader(nullptr);
        ZK.Device->SetFVF(fvf);
    }
}

ZKMaterial* NextInChain(ZKMaterial* material) {
    if (!material->NextName[0])
        return nullptr;
    if (!material->NextMaterial)
        material->NextMaterial =
            static_cast<ZKMaterial*>(ZK.FindResource(material->NextName, ZK_RESOURCE_MATERIAL));
    return material->NextMaterial;
}

// Every material buffer in order; each material of its chain (at most 16)
// sets its states once, then `draw` runs for each of its vertex buffers.
template <typename DrawBuffer>
void DrawMaterialBuffers(ZK_SEGMENTBUFFER* segment, DrawBuffer draw) {
    if (!segment || !segment->MaterialBuffers)
        return;
    int lastId = -1;
    for (int m = 0; m < segment->NumMaterialBuffers; ++m) {
        ZK_MATERIALBUFFER& materialBuffer = segment->MaterialBuffers[m];
        ZK.CurrentMaterial = materialBuffer.Material;
        // Materials with an effect draw through their fixed-function states
        // here; the effect's own passes belong to the effect runtime.
        ZKMaterial* material = materialBuffer.Material;
        for (int chained = 0; material && chained < kMaxChainedMaterials; ++chained) {
            ZK.CurrentRenderMethod = material->RenderMethod;
            lastId = ZK.CurrentRenderMethod;
            if (ZK.CurrentRenderMethod != 0) {
                ZK.DrawImmediate = 1;
                ZK.CurrentPass = 1;
                ZK.ComputeVertices = 0;
                ZK.SetD3DMaterial(material);
                ZK.LastMaterial = nullptr;
                ZKVertexShader* shader = MaterialVertexShader(material);
                const bool shaderUsed =
                    shader && ZK.Settings.VertexShadersEnabled &&
                    (shader->Shader || (shader->Language != ZKVertexShader::Assembly &&
                                        shader->Language != ZKVertexShader::HLSL));
                if (shaderUsed) {
                    if (!materialBuffer.Buffers)
                        return; // the whole draw ends here
                    ZK.TexCoordSetCount = std::max((shader->VertexFormat & 0xF) - 1, 0);
                }
                BindMaterialPixelShader(material, shaderUsed);
                for (ZKVertexBuffer* buffer = materialBuffer.Buffers; buffer;
                     buffer = buffer->Next) {
                    PrepareBuffer(*buffer, shaderUsed ? shader : nullptr);
                    ZK.SetStreamSource(0, buffer->GetVertexBuffer(), buffer->Stride);
                    BindSecondStream(*buffer);
                    draw(*buffer);
                }
                if (ZK.CurrentRenderMethod == kLightMapAdd) {
                    ZK.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
                    if (ZK.Fog.State && (ZK.Caps.FogTable || ZK.Caps.FogVertex))
                        ZK.SetRenderState(D3DRS_FOGENABLE, TRUE);
                }
            }
            material = NextInChain(material);
        }
        ZK.CurrentMaterial = nullptr;
    }
    if (lastId == kRenderStyleMethod) {
        ZK.SetRenderState(D3DRS_ZENABLE, TRUE);
        ZK.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    }
}

} // namespace

void ZKEngine::SetMatrixPalette(ZK_MATRIXPALETTE* palette, ZKMaterialEffect*) {
    const ZK_DEFORMED_MESH* mesh = CurrentDeformedMesh;
    if (!palette || !palette->Bones || !mesh || !mesh->OffsetMatrices || !CurrentBoneEntity)
        return;
    const auto& bones = CurrentBoneEntity->SegmentTransformations;
    for (int i = 0; i < palette->NumBones; ++i) {
        const int bone = palette->Bones[i];
        const int slot = palette->FirstRegister + 3 * i;
        // Bones the skeleton or the mesh does not have, and registers past the
        // mirror, are not written.
        if (bone < 0 || bone >= mesh->NumBones || std::size_t(bone) >= bones.size() || slot < 0 ||
            slot + 4 > 1024)
            continue;
        D3DXMATRIX m, transposed;
        MatrixMultiply(&bones[std::size_t(bone)].WorldMatrix, &mesh->OffsetMatrices[bone], &m);
        MatrixTranspose(&m, &transposed);
        std::memcpy(VertexShaderConstants[slot], &transposed, sizeof transposed);
        SetVertexShaderConstant(slot, VertexShaderConstants[slot], 3);
    }
}

void ZKEngine::DrawSegmentBuffer(ZK_SEGMENTBUFFER* segment) {
    DrawMaterialBuffers(segment, [](ZKVertexBuffer& buffer) {
        buffer.Render();
        ZK.NumTriangles += buffer.NumIndices / 3;
    });
}

void ZKEngine::DrawSegmentBufferWithInstances(ZK_SEGMENTBUFFER* segment, D3DXMATRIX* matrices,
                                              long count) {
    DrawMaterialBuffers(segment, [&](ZKVertexBuffer& buffer) {
        for (long i = 0; matrices && i < count; ++i) {
            ZK.SetWorldTransform(&matrices[i]);
            buffer.Render();
            ZK.NumTriangles += buffer.NumIndices / 3;
        }
    });
}

} // namespace Zelkor
