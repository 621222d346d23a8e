// Static-mesh batching: copies of one mesh part merged into one mesh (one
// transformed copy per entity, re-centred on its bounding sphere), the effect
// instances a batched .X file carries for the part's materials, the batched
// files' names, and the run over the scene that writes them and replaces the
// merged entities by one entity per file.
#include <cstdio>
#include <cstring>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "Core/Scene/ZK_RenderElement.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "System/Win32.h"
#include "Simulation/Core/BL_AI.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

namespace {

// Byte offsets of the elements the merge rewrites; -1 when missing. A usage
// that occurs more than once counts by its last element.
struct VertexLayout {
    // Each offset is tested with >= 0 before it is used, because 0 is a real offset: a position
    // usually sits at the very start of a vertex.
    int position = -1, normal = -1, tangent = -1, binormal = -1;
};

// Walks the declaration up to its end marker and keeps the offsets of the four usages. A later
// element of the same usage overwrites the earlier one.
VertexLayout LayoutOf(const D3DVERTEXELEMENT9* declaration) {
    VertexLayout layout;
    for (UINT i = 0; i < D3DXGetDeclLength(declaration); ++i) {
        const D3DVERTEXELEMENT9& e = declaration[i];
        // The merge locks a single vertex buffer and steps through it by one stride, so an offset
        // into another stream would point at the wrong bytes.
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

// Copies through memcpy, so the offset needs no particular alignment. The caller must have checked
// that the offset is not -1.
D3DXVECTOR3 Read(const unsigned char* vertex, int offset) {
    D3DXVECTOR3 v;
    std::memcpy(&v, vertex + offset, sizeof v);
    return v;
}

void Write(unsigned char* vertex, int offset, const D3DXVECTOR3& v) {
    std::memcpy(vertex + offset, &v, sizeof v);
}

// Expects a matrix whose translation is already zeroed, otherwise the direction would be shifted
// like a point. Normalizing takes out the scale the matrix may still hold: (0, 0, 2) becomes (0,
// 0, 1).
D3DXVECTOR3 TurnedUnit(const D3DXVECTOR3& v, const D3DXMATRIX& rotation) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &rotation);
    D3DXVec3Normalize(&out, &out);
    return out;
}

// Converts the text to code page 1251 once for both the log and the message. The result is always
// false, so a failing step can end with "return Fail(...)"; locks still held must be released
// before that.
bool Fail(const char* utf8Text) {
    const std::string text = Platform::Utf8ToCp1251(utf8Text);
    BL_Util::GetMainLog().Error("%s", text.c_str());
    Zelkor::ZK.FatalError(text.c_str(), "Error");
    return false;
}

// The copy includes the terminating zero and belongs to the caller. It comes from new char[],
// which is why FreeEffectInstances uses delete[] on names and file names.
char* CopyText(const std::string& text) {
    auto* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Default values are byte arrays, freed as such.
unsigned char* CopyBytes(const void* data, std::size_t size) {
    // An empty value still gets one byte, so the pointer is never null and can be freed like the
    // others.
    auto* copy = new unsigned char[size ? size : 1];
    if (size)
        std::memcpy(copy, data, size);
    return copy;
}

} // namespace

// Both numbers are indices from 0, padded to at least two digits: title "House", mesh 1, patch 7
// gives "House_m01_p07.X", while patch 123 gives "_p123". The patch number keeps files of one
// model apart when it is merged in several patches.
std::string BLEditor::BatchedMeshFileName(const std::string& modelTitle, int mesh, int patch) {
    char name[512];
    std::snprintf(name, sizeof name, "%s_m%02d_p%02d.X", modelTitle.c_str(), mesh, patch);
    return name;
}

// Runs in two passes: first each copy's vertices, indices and attributes go into their own slice
// of the target, then the whole target is shifted to its common centre. The early checks return
// false silently and leave the target untouched; a failure after them is reported through Fail and
// can leave the target partly filled.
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
    // The two index widths are read separately because a 16-bit source may be merged into a 32-bit
    // target when the copies together have too many vertices.
    const bool sourceWide = (source->GetOptions() & D3DXMESH_32BIT) != 0;
    const bool targetWide = (target->GetOptions() & D3DXMESH_32BIT) != 0;
    // A target of 16-bit indices cannot address more vertices than that.
    if (!targetWide && vertices * copies > 0x10000)
        return false;

    for (std::size_t j = 0; j < copies; ++j) {
        const D3DXMATRIX& world = worlds[j];
        // Normals, tangents and binormals are directions, so they get the matrix without its
        // translation; rotation and scale stay in it.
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
        // Copy j starts after j full sets of vertices: with 24 vertices of 32 bytes, copy 2 begins
        // at byte 1536. The whole vertex is copied first, so elements the loop does not touch,
        // such as texture coordinates, arrive unchanged.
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
            // A crown's tangent is replaced by its copy's translation, so each vertex still
            // carries the place of its own copy once all copies share one mesh.
            if (layout.tangent >= 0)
                Write(vertex, layout.tangent,
                      treeCrown ? translation : TurnedUnit(Read(vertex, layout.tangent), rotation));
            if (layout.binormal >= 0)
                Write(vertex, layout.binormal, TurnedUnit(Read(vertex, layout.binormal), rotation));
        }
        // Both vertex buffers are released before the index buffers are locked. Each failure path
        // likewise unlocks the source when the target's lock fails.
        target->UnlockVertexBuffer();
        source->UnlockVertexBuffer();

        if (FAILED(source->LockIndexBuffer(D3DLOCK_READONLY, &from)))
            return Fail("Не удалось залочить буффер");
        if (FAILED(target->LockIndexBuffer(0, &to))) {
            source->UnlockIndexBuffer();
            return Fail("Не удалось залочить буффер");
        }
        // Source indices count from 0 in every copy, so they are raised by the vertices of the
        // copies before it: with 24 vertices, index 5 of copy 2 becomes 53.
        const DWORD base = static_cast<DWORD>(j * vertices);
        for (DWORD i = 0; i < faces * 3; ++i) {
            const DWORD index = (sourceWide ? static_cast<const DWORD*>(from)[i]
                                            : static_cast<const WORD*>(from)[i]) +
                                base;
            // Three indices per face, copy after copy: with 12 faces, copy 2 writes from index
            // position 72 on.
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
        // Attribute numbers are copied unshifted, so the same part of each copy keeps the same
        // material number. The merged mesh therefore needs no more materials than its source, and
        // BatchStaticMeshes can pass on the source's list.
        std::memcpy(attributesTo + j * faces, attributesFrom, faces * sizeof(DWORD));
        target->UnlockAttributeBuffer();
        source->UnlockAttributeBuffer();
    }

    // The centre can be found only now, when all copies stand at their world positions in the
    // target.
    void* data = nullptr;
    if (FAILED(target->LockVertexBuffer(0, &data)))
        return Fail("Не удалось залочить буффер");
    D3DXVECTOR3 middle(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    const DWORD total = static_cast<DWORD>(vertices * copies);
    auto* bytes = static_cast<unsigned char*>(data);
    // The missing position is tested first, so the pointer is not formed from an offset of -1. The
    // sphere is computed over the vertices of all copies, stepping by the full stride.
    if (layout.position < 0 || FAILED(D3DXComputeBoundingSphere(
                                   reinterpret_cast<const D3DXVECTOR3*>(bytes + layout.position),
                                   total, stride, &middle, &radius))) {
        target->UnlockVertexBuffer();
        return Fail("D3DXComputeBoundingSphere fail");
    }
    for (DWORD v = 0; v < total; ++v) {
        unsigned char* vertex = bytes + static_cast<std::size_t>(v) * stride;
        // Positions become relative to the centre, and the caller must place the mesh there to
        // restore them. Copies around x = 100 and x = 300 with the centre at 200 end up around
        // -100 and +100.
        Write(vertex, layout.position, Read(vertex, layout.position) - middle);
    }
    target->UnlockVertexBuffer();
    if (centre)
        *centre = middle;
    return true;
}

// Collects one world matrix per entity for a single mesh part, then leaves the merging to
// MergeMeshCopies. It has to be called again for each part, since each part has its own frame.
bool BLEditor::MergeMeshInstances(D3DXVECTOR3* centre, ID3DXMesh* source, ID3DXMesh* target,
                                  D3DXFRAME* frame, const std::vector<BLEntity*>& entities,
                                  bool treeCrown) {
    auto* derived = static_cast<Zelkor::D3DXFRAME_DERIVED*>(frame);
    if (!derived)
        return false;
    std::vector<D3DXMATRIX> worlds;
    worlds.reserve(entities.size());
    for (BLEntity* entity : entities) {
        // The entity's transform writes the model's frame matrices for it.
        if (entity && entity->m_pEntity)
            entity->m_pEntity->Transform();
        // The matrix is copied at once, because the frame belongs to the shared model and the next
        // entity's Transform overwrites it.
        worlds.push_back(derived->CombinedMatrix);
        // Called once per mesh part, this appends the same entities again for each part;
        // BatchStaticMeshes empties the list after each group.
        m_SelectedEntities.push_back(entity);
    }
    return MergeMeshCopies(centre, source, target, worlds, treeCrown);
}

D3DXEFFECTINSTANCE*
BLEditor::BuildEffectInstances(const std::vector<Zelkor::ZKMaterial*>& materials) {
    // The braces zero the array, so an instance without defaults has a count of 0 and a null
    // pointer, which FreeEffectInstances handles. An empty material list still gives one element,
    // so the result is not null.
    auto* instances = new D3DXEFFECTINSTANCE[materials.empty() ? 1 : materials.size()]{};
    // This test has to agree with IsTreeCrown: that one chooses the merge that stores translations
    // in the tangents, this one the effect name saved with such a mesh.
    const bool treeCrown = materials.size() == 1 && materials[0] &&
                           std::strcmp(materials[0]->EffectName, "TreeCrownSprite.fx") == 0;
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const Zelkor::ZKMaterial* material = materials[i];
        D3DXEFFECTINSTANCE& instance = instances[i];
        instance.pEffectFilename =
            CopyText(treeCrown ? std::string("TreeCrownSpriteBatched.fx")
                               : std::string(material ? material->EffectName : ""));
        // A null material keeps its instance, with an empty effect name and no defaults, so the
        // instances stay in step with the mesh's attribute numbers.
        if (!material)
            continue;
        std::vector<D3DXEFFECTDEFAULT> defaults;
        for (const Zelkor::ZK_CUSTOM_EFFECT_PARAM& param : material->CustomEffectParams) {
            D3DXEFFECTDEFAULT d{};
            d.pParamName = CopyText(param.Name);
            d.Type = static_cast<D3DXEFFECTDEFAULTTYPE>(param.Type);
            d.NumBytes = static_cast<DWORD>(param.Value.size());
            d.pValue = CopyBytes(param.Value.data(), param.Value.size());
            defaults.push_back(d);
        }
        // Counts only the stages that hold a texture, so the names have no gaps: textures in
        // stages 0 and 3 become "Texture00" and "Texture01".
        int used = 0;
        for (const Zelkor::ZKTexture* texture : material->StageTextures) {
            if (!texture)
                continue;
            char name[32];
            std::snprintf(name, sizeof name, "Texture%02d", used++);
            D3DXEFFECTDEFAULT d{};
            d.pParamName = CopyText(name);
            d.Type = D3DXEDT_STRING;
            // The byte count of a string default includes its terminating zero, and the copy below
            // has the same length.
            d.NumBytes = static_cast<DWORD>(texture->Name.size() + 1);
            d.pValue = CopyBytes(texture->Name.c_str(), texture->Name.size() + 1);
            defaults.push_back(d);
        }
        instance.NumDefaults = static_cast<DWORD>(defaults.size());
        if (!defaults.empty()) {
            instance.pDefaults = new D3DXEFFECTDEFAULT[defaults.size()];
            // Copying the structs hands their name and value pointers to the new array. The vector
            // frees only its own storage, so each string and value has one owner.
            std::memcpy(instance.pDefaults, defaults.data(),
                        defaults.size() * sizeof(D3DXEFFECTDEFAULT));
        }
    }
    return instances;
}

// The count must be the number of materials the array was built from. For an empty list it is 0,
// and only the array itself is freed.
void BLEditor::FreeEffectInstances(std::size_t count, D3DXEFFECTINSTANCE* instances) {
    if (!instances)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        D3DXEFFECTINSTANCE& instance = instances[i];
        delete[] instance.pEffectFilename;
        for (DWORD k = 0; k < instance.NumDefaults; ++k) {
            delete[] instance.pDefaults[k].pParamName;
            // The value was allocated as unsigned char[] but is stored as a void pointer, so it
            // must be cast back before delete[].
            delete[] static_cast<unsigned char*>(instance.pDefaults[k].pValue);
        }
        delete[] instance.pDefaults;
    }
    delete[] instances;
}

namespace {

// A mesh part of a model: its frame and its container.
struct MeshPart {
    // Both pointers are borrowed from the model and are not freed here. The frame supplies the
    // matrices, the container the mesh and its materials.
    Zelkor::D3DXFRAME_DERIVED* frame;
    Zelkor::D3DXMESHCONTAINER_DERIVED* container;
};

bool IsTreeCrown(const Zelkor::D3DXMESHCONTAINER_DERIVED& container) {
    return container.Materials.size() == 1 && container.Materials[0] &&
           std::strcmp(container.Materials[0]->EffectName, "TreeCrownSprite.fx") == 0;
}

// Turns the entity's one terrain node into its index in the patch array. An entity registered in
// no node or in several gets -1, which matches no patch, so it is left out of the batching.
int PatchOf(const BLEntity& entity, const Zelkor::ZKTerrain& terrain) {
    if (entity.m_TerrainNodes.size() != 1 || !terrain.Patches)
        return -1;
    return static_cast<int>(entity.m_TerrainNodes[0] - terrain.Patches);
}

void SetProgress(HWND page, int percent) {
    SendDlgItemMessageA(page, 1140, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

} // namespace

// Works in four steps: back up the scene file, merge and save the groups, delete the merged
// entities, then place one entity per saved file. The new entities come last because they are
// loaded from the files just written.
void BLEditor::BatchStaticMeshes(HWND page, HWND button) {
    BLWorldScene* app = g_pWorldScene;
    BLTerrain* terrain = g_pBLTerrain;
    if (!app || !terrain || !terrain->m_pTerrain || !Zelkor::ZK.Device)
        return;
    // The button stays disabled for the whole run, so it cannot be pressed again meanwhile. Past
    // this point the function has no early return; a new one would have to enable the button and
    // restore its caption.
    EnableWindow(button, FALSE);
    SetWindowTextA(button, "Start batching");
    SetProgress(page, 0);
    const bool askAnimated = IsDlgButtonChecked(page, 1141) == BST_CHECKED;

    const std::string level = g_GameSettings.LevelName;
    const std::string levelFolder = g_GameSettings.MakeRootPath("Media\\Levels\\" + level + "\\");
    Zelkor::ZK.FileSystem.ChangeDir(levelFolder);
    // Opening the file only tests that it exists; a level without a saved scene simply gets no
    // backup.
    if (std::FILE* scene = Platform::OpenFile((levelFolder + "scene.xml").c_str(), "rb")) {
        std::fclose(scene);
        Zelkor::ZK.FileSystem.CopyFileA(levelFolder + "scene.xml",
                                        levelFolder + "scene_batching_backup.xml");
    }
    const std::string modelFolder = g_GameSettings.MakeRootPath("Media/ZKO/" + level);
    Zelkor::ZK.FileSystem.MakeDir(modelFolder);
    Zelkor::ZK.FileSystem.ChangeDir(modelFolder);

    Zelkor::ZKTerrain& engineTerrain = *terrain->m_pTerrain;
    // The patches are counted as a square grid: a width of 16 gives 256 patches, numbered 0 to
    // 255, the same numbering PatchOf returns.
    const int patches = engineTerrain.GetPatchWidth() * engineTerrain.GetPatchWidth();
    // The selection list serves as working storage during the run, so whatever was selected before
    // is dropped.
    m_SelectedEntities.clear();
    std::vector<BLEntity*> merged; // every source entity of a committed group, once
    // These three lists run in parallel: entry k of each belongs to the same saved file, and the
    // last loop reads them by that index.
    std::vector<D3DXVECTOR3> centres;
    std::vector<std::uint32_t> flags;
    std::vector<std::string> saved;

    const BLObject* trigger = g_pBLAI ? g_pBLAI->m_pTriggerMarker : nullptr;
    const BLObject* spawn = g_pBLAI ? g_pBLAI->m_pSpawnMarker : nullptr;
    const std::size_t count = app->SceneObjects().size();
    std::size_t position = 0;
    for (BLObject* object : app->SceneObjects()) {
        // Counted before any object is skipped, so the progress follows the place in the scene
        // list and not the number of batched objects.
        const std::size_t i = position++;
        // Leaves out the editor's markers, the height plane and models of another kind. The test
        // for fewer than two entities also guarantees that front() below has an element.
        if (object == trigger || object == spawn || object == terrain->m_pHeightPlane ||
            object->m_Name == "Trigger/Trigger.zko" ||
            object->m_Name == "SpawnPoint/SpawnPoint.zko" || object->m_Entities.size() < 2 ||
            !object->m_bXModel || !object->m_pModel)
            continue;
        // The first entity stands for all entities of the object in these two tests.
        BLEntity* first = object->m_Entities.front();
        if (first->HasPlaceDummy() || first->m_bGroundPolygon)
            continue;
        auto* model = static_cast<Zelkor::ZKObjectX*>(object->m_pModel);
        const std::string name = g_GameSettings.GetFileName(object->m_Name);
        // The saved container carries no skin information, so a skinned mesh would lose its bones.
        if (model->HasSkinnedMesh())
            continue;
        // The file is saved without an animation controller, so a merged animated model stays
        // frozen in its current pose. It is therefore batched only when the page's box is checked
        // and the question is answered with Yes.
        if (model->GetAnimController()) {
            if (!askAnimated)
                continue;
            char question[512];
            std::snprintf(question, sizeof question, "Object %s has animation ! Batch it anyway ?",
                          name.c_str());
            if (MessageBoxA(page, question, "Warning !!!", MB_YESNO | MB_ICONQUESTION) != IDYES)
                continue;
        }
        std::vector<MeshPart> parts;
        for (int f = 0; f < model->GetFramesCount(); ++f)
            if (Zelkor::D3DXFRAME_DERIVED* frame = model->GetFrame(f);
                frame && frame->pMeshContainer)
                parts.push_back({frame, static_cast<Zelkor::D3DXMESHCONTAINER_DERIVED*>(
                                            frame->pMeshContainer)});
        const std::string title = g_GameSettings.GetFileTitle(object->m_Name);

        // PatchOf gives an entity one patch at most, so the groups of an object never overlap and
        // no entity is merged or deleted twice.
        for (int p = 0; p < patches; ++p) {
            std::vector<BLEntity*> group;
            std::uint32_t groupFlags = 0;
            for (BLEntity* e : object->m_Entities) {
                // Breakable entities stay separate, since a merged mesh could no longer lose a
                // single one of its copies.
                if (e->m_bBreakable)
                    continue;
                // PatchOf needs the node list, so an entity that has none yet is registered first.
                if (e->m_TerrainNodes.empty())
                    e->RegisterInTerrainNodes();
                if (PatchOf(*e, engineTerrain) != p)
                    continue;
                group.push_back(e);
                // The flags are joined over the group: if one member casts shadows and another
                // needs the water mirror, the merged entity gets 1 | 4 = 5, both properties for
                // all copies.
                groupFlags |= (e->m_bShadowCaster ? 1u : 0u) | (e->m_bShadowReceiver ? 2u : 0u) |
                              (e->m_bNeedWaterMirror ? 4u : 0u);
            }
            if (group.size() < 2 || parts.empty())
                continue;
            const DWORD n = static_cast<DWORD>(group.size());
            // The group counts only when every mesh part merged: otherwise its
            // source entities stay and nothing of it is written.
            std::vector<ID3DXMesh*> meshes;
            std::vector<D3DXVECTOR3> groupCentres;
            bool whole = true;
            for (const MeshPart& part : parts) {
                ID3DXMesh* source = part.container->MeshData.pMesh;
                D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
                ID3DXMesh* target = nullptr;
                if (source && SUCCEEDED(source->GetDeclaration(declaration))) {
                    // The target takes over the source's options and vertex declaration, which
                    // gives it the stride MergeMeshCopies insists on. 65 copies of 1000 vertices
                    // keep 16-bit indices; 66 copies make 66,000 vertices and need 32-bit ones.
                    // The product is formed in 64 bits so that it cannot wrap.
                    DWORD options = source->GetOptions();
                    // 16-bit indices address 65,536 vertices at most.
                    if (static_cast<std::uint64_t>(source->GetNumVertices()) * n > 0xFFFF)
                        options |= D3DXMESH_32BIT;
                    D3DXCreateMesh(source->GetNumFaces() * n, source->GetNumVertices() * n, options,
                                   declaration, Zelkor::ZK.Device, &target);
                }
                D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
                // A mesh that could not be created leaves the target null and ends the group here
                // too. Targets of earlier parts are already in the list and are released after the
                // save loop.
                if (!target || !MergeMeshInstances(&centre, source, target, part.frame, group,
                                                   IsTreeCrown(*part.container))) {
                    if (target)
                        target->Release();
                    whole = false;
                    break;
                }
                meshes.push_back(target);
                groupCentres.push_back(centre);
            }
            // Drops the entities the merge calls appended; the ones to delete are gathered
            // separately in "merged".
            m_SelectedEntities.clear();
            char caption[512];
            std::snprintf(caption, sizeof caption, "Save %s mesh in patch %d", name.c_str(), p);
            SetWindowTextA(button, caption);
            for (std::size_t m = 0; whole && m < meshes.size(); ++m) {
                const Zelkor::D3DXMESHCONTAINER_DERIVED& source = *parts[m].container;
                const std::size_t materials = source.Materials.size();
                D3DXEFFECTINSTANCE* effects = BuildEffectInstances(source.Materials);
                // The materials are written as zeros; effect names, parameters and textures travel
                // in the effect instances instead. The vector must outlive the save, because the
                // container only points into it.
                std::vector<D3DXMATERIAL> zeroed(materials ? materials : 1, D3DXMATERIAL{});
                D3DXMESHCONTAINER container{};
                container.MeshData.Type = D3DXMESHTYPE_MESH;
                container.MeshData.pMesh = meshes[m];
                container.pMaterials = zeroed.data();
                container.pEffects = effects;
                container.NumMaterials = static_cast<DWORD>(materials);
                // The hierarchy is a single frame with an identity matrix, because the world
                // transforms are already in the vertices. Frame and container live on the stack
                // and are needed only during the save call.
                D3DXFRAME frame{};
                D3DXMatrixIdentity(&frame.TransformationMatrix);
                frame.pMeshContainer = &container;
                const std::string file = BatchedMeshFileName(title, static_cast<int>(m), p);
                Zelkor::ZK.FileSystem.ChangeDir(modelFolder);
                if (FAILED(D3DXSaveMeshHierarchyToFileA((modelFolder + "/" + file).c_str(),
                                                        D3DXF_FILEFORMAT_BINARY, &frame, nullptr,
                                                        nullptr))) {
                    Fail("Не удалось сохранить меш");
                    whole = false;
                } else {
                    saved.push_back(
                        g_GameSettings.MakeRootPath("Media\\ZKO\\" + level + "\\" + file));
                    centres.push_back(groupCentres[m]);
                    flags.push_back(groupFlags);
                }
                // Freed after a successful and a failed save alike, with the same material count
                // that built it.
                FreeEffectInstances(materials, effects);
            }
            for (ID3DXMesh* mesh : meshes)
                mesh->Release();
            if (whole)
                merged.insert(merged.end(), group.begin(), group.end());
        }
        // The percentage is cut to a whole number: the third of eight objects shows 37. Skipped
        // objects do not move the bar, but the next batched one catches up.
        SetProgress(page, static_cast<int>((i + 1) * 100 / count));
    }

    SetWindowTextA(button, "Delete old entities");
    // Deleting waits until all objects are done, so the loops above do not walk lists from which
    // entities are being removed.
    m_SelectedEntities.assign(merged.begin(), merged.end());
    DeleteSelection();

    SetWindowTextA(button, "Create new entities");
    for (std::size_t k = 0; k < saved.size(); ++k) {
        StartPlacingEntity(saved[k]);
        // A file that did not yield an entity and its object is passed over, and the loop goes on
        // with the next one.
        if (m_bPlacingEntity && m_pPlacedEntity && m_pPlacedObject) {
            BLEntity* entity = m_pPlacedEntity;
            entity->m_bShadowCaster = (flags[k] & 1u) != 0;
            entity->m_bShadowReceiver = (flags[k] & 2u) != 0;
            entity->m_bNeedWaterMirror = (flags[k] & 4u) != 0;
            // Putting the entity at the centre returned by the merge cancels the shift of the
            // vertices, so the copies appear where the old entities stood.
            entity->SetPosition(centres[k]);
            m_pPlacedObject->m_Entities.push_back(entity);
            // The entity now belongs to its object. Clearing the placing state keeps it from still
            // hanging on the cursor and from being taken for an unplaced one by the next
            // StartPlacingEntity.
            m_pPlacedEntity = nullptr;
            m_pPlacedObject = nullptr;
            m_bPlacingEntity = 0;
        }
        SetProgress(page, static_cast<int>((k + 1) * 100 / saved.size()));
    }
    // Shown at the end of each run, including one that found nothing to merge.
    MessageBoxA(page, "Static Mesh Batching Complete !", "Info", MB_OK | MB_ICONINFORMATION);
    EnableWindow(button, TRUE);
    SetWindowTextA(button, "Batch static meshes");
    SetProgress(page, 0);
}
