// The resource registry of the engine object: creation by type, lookup by name
// with the type's case rule, deletion by reference count.
#include "Core/Engine/ZK_Engine.h"

#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Core/Fonts/ZK_Font.h"
#include "Core/Scene/ZK_InstanceBuffer.h"
#include "Core/Scene/ZK_LensFlare.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_PointSprite.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Models/Characters/ZK_Character.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Shaders/ZK_PixelShader.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Rendering/Shaders/ZK_VertexShader.h"
#include "Services/Video/ZK_Movie.h"
#include "Services/Sound/ZK_SoundFile.h"
#include "Terrain/Shadows/ZK_Shadow.h"
#include "Terrain/ZK_Terrain.h"

namespace Zelkor {

namespace {

// Creates an empty object of the class that belongs to the type number, or returns null for an
// unknown number. CreateResource checks only that the type has a list, not this result, so a type
// added to GetResourceList needs a case here as well.
ZKEngineResource* NewResourceOfType(int type) {
    switch (type) {
    case ZK_RESOURCE_MATERIAL:
        return new ZKMaterial;
    case ZK_RESOURCE_TEXTURE:
        return new ZKTexture;
    case ZK_RESOURCE_PIXELSHADER:
        return new ZKPixelShader;
    case ZK_RESOURCE_VERTEXSHADER:
        return new ZKVertexShader;
    case ZK_RESOURCE_MOVIE:
        return new ZKMovie;
    // The object type is the one whose names differ most: the class is ZKObject, while
    // GetResourceList keeps it in Meshes.
    case ZK_RESOURCE_OBJECT:
        return new ZKObject;
    case ZK_RESOURCE_ENTITY:
        return new ZKEntity;
    case ZK_RESOURCE_MATERIALEFFECT:
        return new ZKMaterialEffect;
    case ZK_RESOURCE_CAMERA:
        return new ZKCamera;
    case ZK_RESOURCE_SOUNDFILE:
        return new ZKSoundFile;
    case ZK_RESOURCE_CHARACTER:
        return new ZKCharacter;
    case ZK_RESOURCE_CHARACTERENTITY:
        return new ZKCharacterEntity;
    case ZK_RESOURCE_FONT:
        return new ZKFont;
    case ZK_RESOURCE_POINTSPRITELIST:
        return new ZKPointSpriteList;
    case ZK_RESOURCE_TERRAIN:
        return new ZKTerrain;
    case ZK_RESOURCE_SHADOWMAP:
        return new ZKShadowMap;
    case ZK_RESOURCE_PARTICLESYSTEM:
        return new ZKParticleSystem;
    case ZK_RESOURCE_LENSFLARE:
        return new ZKLensFlare;
    case ZK_RESOURCE_TERRAINDECAL:
        return new ZKTerrainDecal;
    case ZK_RESOURCE_XFONT:
        return new ZKXFont;
    case ZK_RESOURCE_OCCLUSIONQUERYBANK:
        return new ZKLatentOcclusionQueryBank;
    case ZK_RESOURCE_INSTANCEBUFFER:
        return new ZKInstanceBuffer;
    default:
        return nullptr;
    }
}

} // namespace

// Creation, lookup and deletion all come through here, and a null result is how they recognise an
// unknown type. The pointer refers to a member of the engine, so callers must not delete it.
// Because the same number picks the class in NewResourceOfType, code such as NextInChain can cast
// what it finds in a list to that type's class.
ZKResourceList* ZKEngine::GetResourceList(int type) {
    // Type order, not member order.
    switch (type) {
    case ZK_RESOURCE_MATERIAL:
        return &Materials;
    case ZK_RESOURCE_TEXTURE:
        return &Textures;
    case ZK_RESOURCE_PIXELSHADER:
        return &PixelShaders;
    case ZK_RESOURCE_VERTEXSHADER:
        return &VertexShaders;
    case ZK_RESOURCE_MOVIE:
        return &Movies;
    case ZK_RESOURCE_OBJECT:
        return &Meshes;
    case ZK_RESOURCE_ENTITY:
        return &Entities;
    case ZK_RESOURCE_MATERIALEFFECT:
        return &MaterialEffects;
    case ZK_RESOURCE_CAMERA:
        return &Cameras;
    case ZK_RESOURCE_SOUNDFILE:
        return &Sounds;
    case ZK_RESOURCE_CHARACTER:
        return &Characters;
    case ZK_RESOURCE_CHARACTERENTITY:
        return &CharacterEntities;
    case ZK_RESOURCE_FONT:
        return &Fonts;
    case ZK_RESOURCE_POINTSPRITELIST:
        return &PointSpriteLists;
    case ZK_RESOURCE_TERRAIN:
        return &Terrains;
    case ZK_RESOURCE_SHADOWMAP:
        return &ShadowMaps;
    case ZK_RESOURCE_PARTICLESYSTEM:
        return &ParticleSystems;
    case ZK_RESOURCE_LENSFLARE:
        return &LensFlares;
    case ZK_RESOURCE_TERRAINDECAL:
        return &TerrainDecals;
    case ZK_RESOURCE_XFONT:
        return &XFonts;
    case ZK_RESOURCE_OCCLUSIONQUERYBANK:
        return &OcclusionQueryBanks;
    case ZK_RESOURCE_INSTANCEBUFFER:
        return &InstanceBuffers;
    default:
        return nullptr;
    }
}

// Does not look for an existing resource of the same name: two calls with one name create two
// resources, and FindResource then decides which is returned. The list holds the new object, so
// the caller removes it through DeleteResource rather than with delete.
ZKEngineResource* ZKEngine::CreateResource(const char* name, int type) {
    ZKResourceList* list = GetResourceList(type);
    // Checked before the allocation, so an unknown type leaves nothing behind to free.
    if (!list)
        return nullptr;
    ZKEngineResource* resource = NewResourceOfType(type);
    // A null name is stored as an empty one. Name and Type are both filled in before Add, so the
    // list never receives a half-described resource.
    resource->Name = name ? name : "";
    resource->Type = type;
    list->Add(resource);
    return resource;
}

// Returns null for an unknown type. The same name may exist under several types, since only the
// list of the given type is searched.
ZKEngineResource* ZKEngine::FindResource(const char* name, int type) {
    ZKResourceList* list = GetResourceList(type);
    if (!list)
        return nullptr;
    // Meshes, entities and cameras are named exactly; the newest of a name wins.
    if (type == ZK_RESOURCE_OBJECT || type == ZK_RESOURCE_ENTITY || type == ZK_RESOURCE_CAMERA)
        return list->FindCaseSensitive(name);
    return list->Find(name);
}

// The list is found from the Type stored at creation, so that field must not change during the
// resource's life; otherwise the request would go to the wrong list. Null is accepted and ignored.
void ZKEngine::DeleteResource(ZKEngineResource* resource) {
    if (!resource)
        return;
    if (ZKResourceList* list = GetResourceList(resource->Type))
        list->Delete(resource);
}

// Empties the list of one type and leaves the others alone; an unknown type does nothing. Unlike
// DeleteResource, it takes no account of single resources and leaves the whole work to the list's
// Clear.
void ZKEngine::DeleteAllResource(int type) {
    if (ZKResourceList* list = GetResourceList(type))
        list->Clear();
}

} // namespace Zelkor
