// The generated content of the abilities: the meshes load, the streak meshes
// span 10 units along z, the portal's glow is there, and the ability shader
// compiles with its fade and hit-flash parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "D3DX/Effect/D3DX9Effect.h"
#include "D3DX/Mesh/D3DX9Anim.h"
#include "Game/Content/ContentTree.h"
#include "Platform/D3DX/Mesh/TestAllocator.h"
#include "Platform/Direct3D/D3D9Fixture.h"

namespace {

// The base fixture supplies the Direct3D device that compiling the effect and creating the meshes
// both need.
class ContentAbilitiesTest : public D3D9Testing::DeviceTest {};

TEST_F(ContentAbilitiesTest, ShaderCompilesWithFadeAndHitFlash) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const std::string path = ContentTree::Media("ShaderFX/AbilityMesh.fx");
    // On failure the compiler's text is printed from the error buffer, which may be null, for
    // instance when the file cannot be opened. The assertion ends the test before the null effect
    // is used.
    ASSERT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect,
                                        &errors),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    // A null parent searches the top-level parameters, and a name the shader does not declare
    // gives null.
    EXPECT_NE(effect->GetParameterByName(nullptr, "g_fAlphaFade"), nullptr);
    EXPECT_NE(effect->GetParameterByName(nullptr, "g_fDamageFactor"), nullptr);
    effect->Release();
    // A successful compile can still fill the buffer with warnings, so it is released whenever it
    // is set.
    if (errors)
        errors->Release();
}

TEST_F(ContentAbilitiesTest, MeshesLoadAndStreaksSpanTenAlongZ) {
    EXPECT_TRUE(
        std::filesystem::is_regular_file(ContentTree::Media("Textures/Decals/Portal_Light.dds")));
    for (const char* file : {"ZKO/FX/ProtectionShield.x", "ZKO/FX/Portal.x", "ZKO/FX/TimeReturn.x",
                             "ZKO/FX/FireShot.x", "ZKO/FX/SniperShot.x", "ZKO/FX/Laser.x"}) {
        SCOPED_TRACE(file);
        // The allocator creates the frames and must also free them, so it has to live until
        // D3DXFrameDestroy below.
        XTest::Allocator alloc;
        D3DXFRAME* frames = nullptr;
        ID3DXAnimationController* controller = nullptr;
        ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(ContentTree::Media(file).c_str(), D3DXMESH_MANAGED,
                                              device, &alloc, nullptr, &frames, &controller),
                  D3D_OK);
        ASSERT_NE(frames, nullptr);
        // The mesh must hang on the root frame itself, as the children are not searched.
        ASSERT_NE(frames->pMeshContainer, nullptr);
        ID3DXMesh* mesh = frames->pMeshContainer->MeshData.pMesh;
        ASSERT_NE(mesh, nullptr);
        const std::string name(file);
        // Only Laser.x and SniperShot.x are measured; the other four files just have to load with
        // a mesh.
        if (name.find("Laser") != std::string::npos || name.find("Sniper") != std::string::npos) {
            void* data = nullptr;
            ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
            // The limits start the wrong way round so that the first vertex replaces both; a mesh
            // without vertices would keep them and fail.
            float low = 1e9f, high = -1e9f;
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
                // The step is the mesh's own vertex size, since normals and other data may follow
                // the position, which comes first.
                const auto* v =
                    reinterpret_cast<const D3DXVECTOR3*>(bytes + i * mesh->GetNumBytesPerVertex());
                low = std::min(low, v->z);
                high = std::max(high, v->z);
            }
            mesh->UnlockVertexBuffer();
            // The streak has to start at the origin: one centred on it, from -5 to 5, would have
            // the right length and still fail.
            EXPECT_FLOAT_EQ(low, 0.0f);
            EXPECT_FLOAT_EQ(high, 10.0f);
        }
        D3DXFrameDestroy(frames, &alloc);
        // A file without animation gives no controller.
        if (controller)
            controller->Release();
    }
}

} // namespace
