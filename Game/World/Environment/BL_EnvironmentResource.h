// Giving back the engine resources the ground and sky hold. The engine's
// shutdown frees every resource at once, and a process that is ending (or a
// test that stopped the engine) may unwind game objects after it: a resource
// the engine no longer lists is only forgotten.
#pragma once

#include "Core/Base/ZK_Resource.h"
#include "Core/Engine/ZK_Engine.h"

// The lists are searched by address: a freed resource must not be read.
inline bool BLIsEngineResourceListed(const Zelkor::ZKEngineResource* resource) {
    for (int type = 0; type < Zelkor::ZK_RESOURCE_TYPE_COUNT; ++type)
        if (Zelkor::ZKResourceList* list = Zelkor::ZK.GetResourceList(type);
            list && list->GetResourceIndex(resource) >= 0)
            return true;
    return false;
}

template <typename T> void BLReleaseEngineResource(T*& resource) {
    if (resource && BLIsEngineResourceListed(resource))
        Zelkor::ZK.DeleteResource(resource);
    resource = nullptr;
}
