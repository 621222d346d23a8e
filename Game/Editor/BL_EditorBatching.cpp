// The core of static-mesh batching: copies of one mesh part merged into one
// mesh (one transformed copy per entity, re-centred on its bounding sphere),
// the effect instances a batched .X file carries for the part's materials,
// and the batched files' names.
#include <cstdio>
#include <cstring>

#include "App/Support/BL_Util.h"
#include "App/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "Core/Scene/ZK_RenderElement.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "System/Win32.h"
#include "World/Objects/BL_Entity.h"

using namespace Zelkor;

namespace {

// Byte offsets of the elements the merge rewrites; -1 when missing. A usage
// that occurs more than once counts by its last element.
struct VertexLayout {
    int position = -1, normal = -1, tangent = -1, binormal = -1;
};

VertexLayout LayoutOf(const D3DVERTEXELEMENT9* declaration) {
    VertexLayout layout;
    for (UINT i = 0; i < D3DXGetDeclLength(declaration); ++i) {
        const D3DVERTEXELEMENT9& e = declaration[i];
        if (e.Stream != 0)
            continue;
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITION:
            layout.position = e.Offset;
            break;
        case D3DDECLUSAGE_NORMAL:
            layout.normal = e.Offset;
            break;
        case D3DDECLUSAGE_TANGENT:
            layout.tangent = e.Offset;
            break;
        case D3DDECLUSAGE_BINORMAL:
            layout.binormal = e.Offset;
            break;
        default:
            break;
        }
    }
    return layout;
}

D3DXVECTOR3 Read(const unsigned char* vertex, int offset) {
    D3DXVECTOR3 v;
    std::memcpy(&v, vertex + offset, sizeof v);
    return v;
}

void Write(unsigned char* vertex, int offset, const D3DXVECTOR3& v) {
    std::memcpy(vertex + offset, &v, sizeof v);
}

D3DXVECTOR3 TurnedUnit(const D3DXVECTOR3& v, const D3DXMATRIX& rotation) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &rotation);
    D3DXVec3Normalize(&out, &out);
    return out;
}

bool Fail(const char* utf8Text) {
    const std::string text = Platform::Utf8ToCp1251(utf8Text);
    BL_Util::GetMainLog().Error("%s", text.c_str());
    ZK.FatalError(text.c_str(), "Error");
    return false;
}

char* CopyText(const std::string& text) {
    auto* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Default values are byte arrays, freed as such.
unsigned char* CopyBytes(const void* data, std::size_t size) {
    auto* copy = new unsigned char[size ? size : 1];
    if (size)
        std::memcpy(copy, data, size);
    return copy;
}

} // namespace

std::string BLEditor::BatchedMeshFileName(const std::string& modelTitle, int mesh, int patch) {
    char name[512];
    std::snprintf(name, sizeof name, "%s_m%02d_p%02d.X", modelTitle.c_str(), mesh, patch);
    return name;
}

bool BLEditor::MergeMeshCopies(D3DXVECTOR3* centre, ID3DXMesh* source, ID3DXMesh* target,
                               const std::vector<D3DXMATRIX>& worlds, bool treeCrown) {
    if (!source || !target)
        return false;
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    if (FAILED(source->GetDeclaration(declaration)))
        return false;
    const VertexLayout layout = LayoutOf(declaration);
    const DWORD stride = source->GetNumBytesPerVertex();
    const DWORD vertices = source->GetNumVertices();
    const DWORD faces = source->GetNumFaces();
    const std::size_t copies = worlds.size();
    // The target must hold every copy, with the source's vertex size.
    if (target->GetNumBytesPerVertex() != stride || target->GetNumVertices() < vertices * copies ||
        target->GetNumFaces() < faces * copies)
        return false;
    const bool sourceWide = (source->GetOptions() & D3DXMESH_32BIT) != 0;
    const bool targetWide = (target->GetOptions() & D3DXMESH_32BIT) != 0;
    // A target of 16-bit indices cannot address more vertices than that.
    if (!targetWide && vertices * copies > 0x10000)
        return false;

    for (std::size_t j = 0; j < copies; ++j) {
        const D3DXMATRIX& world = worlds[j];
        D3DXMATRIX rotation = world;
        rotation._41 = rotation._42 = rotation._43 = 0.0f;
        const D3DXVECTOR3 translation(world._41, world._42, world._43);

        void* from = nullptr;
        void* to = nullptr;
        if (FAILED(source->LockVertexBuffer(D3DLOCK_READONLY, &from)))
            return Fail("Не удалось залочить буффер");
        if (FAILED(target->LockVertexBuffer(0, &to))) {
            source->UnlockVertexBuffer();
            return Fail("Не удалось залочить буффер");
        }
        auto* out = static_cast<unsigned char*>(to) + j * vertices * stride;
        std::memcpy(out, from, static_cast<std::size_t>(vertices) * stride);
        for (DWORD v = 0; v < vertices; ++v) {
            unsigned char* vertex = out + static_cast<std::size_t>(v) * stride;
            if (layout.position >= 0) {
                D3DXVECTOR3 p = Read(vertex, layout.position);
                if (treeCrown) {
                    // Crown sprites turn to the camera: they keep their own
                    // shape and only move.
                    p += translation;
                } else {
                    D3DXVec3TransformCoord(&p, &p, &world);
                }
                Write(vertex, layout.position, p);
            }
            if (layout.normal >= 0)
                Write(vertex, layout.normal, TurnedUnit(Read(vertex, layout.normal), rotation));
            if (layout.tangent >= 0)
                Write(vertex, layout.tangent,
                      treeCrown ? translation : TurnedUnit(Read(vertex, layout.tangent), rotation));
            if (layout.binormal >= 0)
                Write(vertex, layout.binormal, TurnedUnit(Read(vertex, layout.binormal), rotation));
        }
        target->UnlockVertexBuffer();
        source->UnlockVertexBuffer();

        if (FAILED(source->LockIndexBuffer(D3DLOCK_READONLY, &from)))
            return Fail("Не удалось залочить буффер");
        if (FAILED(target->LockIndexBuffer(0, &to))) {
            source->UnlockIndexBuffer();
            return Fail("Не удалось залочить буффер");
        }
        const DWORD base = static_cast<DWORD>(j * vertices);
        for (DWORD i = 0; i < faces * 3; ++i) {
            const DWORD index = (sourceWide ? static_cast<const DWORD*>(from)[i]
                                            : static_cast<const WORD*>(from)[i]) +
                                base;
            const std::size_t at = j * faces * 3 + i;
            if (targetWide)
                static_cast<DWORD*>(to)[at] = index;
            else
                static_cast<WORD*>(to)[at] = static_cast<WORD>(index);
        }
        target->UnlockIndexBuffer();
        source->UnlockIndexBuffer();

        DWORD* attributesFrom = nullptr;
        DWORD* attributesTo = nullptr;
        if (FAILED(source->LockAttributeBuffer(D3DLOCK_READONLY, &attributesFrom)))
            return Fail("Не удалось залочить буффер");
        if (FAILED(target->LockAttributeBuffer(0, &attributesTo))) {
            source->UnlockAttributeBuffer();
            return Fail("Не удалось залочить буффер");
        }
        std::memcpy(attributesTo + j * faces, attributesFrom, faces * sizeof(DWORD));
        target->UnlockAttributeBuffer();
        source->UnlockAttributeBuffer();
    }

    void* data = nullptr;
    if (FAILED(target->LockVertexBuffer(0, &data)))
        return Fail("Не удалось залочить буффер");
    D3DXVECTOR3 middle(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    const DWORD total = static_cast<DWORD>(vertices * copies);
    auto* bytes = static_cast<unsigned char*>(data);
    if (layout.position < 0 || FAILED(D3DXComputeBoundingSphere(
                                   reinterpret_cast<const D3DXVECTOR3*>(bytes + layout.position),
                                   total, stride, &middle, &radius))) {
        target->UnlockVertexBuffer();
        return Fail("D3DXComputeBoundingSphere fail");
    }
    for (DWORD v = 0; v < total; ++v) {
        unsigned char* vertex = bytes + static_cast<std::size_t>(v) * stride;
        Write(vertex, layout.position, Read(vertex, layout.position) - middle);
    }
    target->UnlockVertexBuffer();
    if (centre)
        *centre = middle;
    return true;
}

bool BLEditor::MergeMeshInstances(D3DXVECTOR3* centre, ID3DXMesh* source, ID3DXMesh* target,
                                  D3DXFRAME* frame, const std::vector<BLEntity*>& entities,
                                  bool treeCrown) {
    auto* derived = static_cast<D3DXFRAME_DERIVED*>(frame);
    if (!derived)
        return false;
    std::vector<D3DXMATRIX> worlds;
    worlds.reserve(entities.size());
    for (BLEntity* entity : entities) {
        // The entity's transform writes the model's frame matrices for it.
        if (entity && entity->m_pEntity)
            entity->m_pEntity->Transform();
        worlds.push_back(derived->CombinedMatrix);
        m_SelectedEntities.push_back(entity);
    }
    return MergeMeshCopies(centre, source, target, worlds, treeCrown);
}

D3DXEFFECTINSTANCE* BLEditor::BuildEffectInstances(const std::vector<ZKMaterial*>& materials) {
    auto* instances = new D3DXEFFECTINSTANCE[materials.empty() ? 1 : materials.size()]{};
    const bool treeCrown = materials.size() == 1 && materials[0] &&
                           std::strcmp(materials[0]->EffectName, "TreeCrownSprite.fx") == 0;
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const ZKMaterial* material = materials[i];
        D3DXEFFECTINSTANCE& instance = instances[i];
        instance.pEffectFilename =
            CopyText(treeCrown ? std::string("TreeCrownSpriteBatched.fx")
                               : std::string(material ? material->EffectName : ""));
        if (!material)
            continue;
        std::vector<D3DXEFFECTDEFAULT> defaults;
        for (const ZK_CUSTOM_EFFECT_PARAM& param : material->CustomEffectParams) {
            D3DXEFFECTDEFAULT d{};
            d.pParamName = CopyText(param.Name);
            d.Type = static_cast<D3DXEFFECTDEFAULTTYPE>(param.Type);
            d.NumBytes = static_cast<DWORD>(param.Value.size());
            d.pValue = CopyBytes(param.Value.data(), param.Value.size());
            defaults.push_back(d);
        }
        int used = 0;
        for (const ZKTexture* texture : material->StageTextures) {
            if (!texture)
                continue;
            char name[32];
            std::snprintf(name, sizeof name, "Texture%02d", used++);
            D3DXEFFECTDEFAULT d{};
            d.pParamName = CopyText(name);
            d.Type = D3DXEDT_STRING;
            d.NumBytes = static_cast<DWORD>(texture->Name.size() + 1);
            d.pValue = CopyBytes(texture->Name.c_str(), texture->Name.size() + 1);
            defaults.push_back(d);
        }
        instance.NumDefaults = static_cast<DWORD>(defaults.size());
        if (!defaults.empty()) {
            instance.pDefaults = new D3DXEFFECTDEFAULT[defaults.size()];
            std::memcpy(instance.pDefaults, defaults.data(),
                        defaults.size() * sizeof(D3DXEFFECTDEFAULT));
        }
    }
    return instances;
}

void BLEditor::FreeEffectInstances(std::size_t count, D3DXEFFECTINSTANCE* instances) {
    if (!instances)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        D3DXEFFECTINSTANCE& instance = instances[i];
        delete[] instance.pEffectFilename;
        for (DWORD k = 0; k < instance.NumDefaults; ++k) {
            delete[] instance.pDefaults[k].pParamName;
            delete[] static_cast<unsigned char*>(instance.pDefaults[k].pValue);
        }
        delete[] instance.pDefaults;
    }
    delete[] instances;
}
