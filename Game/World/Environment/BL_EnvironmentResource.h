// Giving back the engine resources the ground and sky hold. The engine's
// shutdown frees every resource at once, and a process that is ending (or a
// test that stopped the engine) may unwind game objects after it: a resource
// the engine no longer lists is only forgotten.
#pragma once

#include "Core/Base/ZK_Resource.h"
#include "Core/Engine/ZK_Engine.h"

template <typename T> void BLReleaseEngineResource(T*& resource) {
    if (resource) {
        Zelkor::ZKResourceList* list = Zelkor::ZK.GetResourceList(resource->Type);
        if (list && list->GetResourceIndex(resource) >= 0)
            Zelkor::ZK.DeleteResource(resource);
    }
    resource = nullptr;
}
