// Giving back the engine resources the ground and sky hold. The engine's
// shutdown frees every resource at once, and a process that is ending (or a
// test that stopped the engine) may unwind game objects after it: a resource
// the engine no longer lists is only forgotten.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/Base/ZK_Resource.h"
#include "Core/Engine/ZK_Engine.h"

// The lists are searched by address: a freed resource must not be read.
inline bool BLIsEngineResourceListed(const Zelkor::ZKEngineResource* resource) {
    for (int type = 0; type < Zelkor::ZK_RESOURCE_TYPE_COUNT; ++type)
        if (Zelkor::ZKResourceList* list = Zelkor::ZK.GetResourceList(type);
            list && list->Contains(resource))
            return true;
    return false;
}

// A resource kept across levels (a class-wide model or texture): it reads as
// live only while the engine lists that very resource. The address alone is
// not enough, since a later resource may be made where a freed one was.
template <typename T> class BLResourceRef {
public:
    BLResourceRef() = default;
    BLResourceRef(T* resource) { *this = resource; }
    BLResourceRef& operator=(std::nullptr_t) {
        m_pResource = nullptr;
        m_Serial = 0;
        return *this;
    }
    BLResourceRef& operator=(T* resource) {
        m_pResource = resource;
        m_Serial = resource ? resource->Serial.Value : 0;
        return *this;
    }
    // The kept pointer, checked or not: callers test IsListed first.
    operator T*() const { return m_pResource; }
    T* operator->() const { return m_pResource; }
    bool IsListed() const {
        return m_pResource && BLIsEngineResourceListed(m_pResource) &&
               static_cast<const Zelkor::ZKEngineResource*>(m_pResource)->Serial.Value == m_Serial;
    }

private:
    T* m_pResource = nullptr;
    std::uint64_t m_Serial = 0;
};

template <typename T> void BLReleaseEngineResource(T*& resource) {
    if (resource && BLIsEngineResourceListed(resource))
        Zelkor::ZK.DeleteResource(resource);
    resource = nullptr;
}

template <typename T> void BLReleaseEngineResource(BLResourceRef<T>& resource) {
    if (resource.IsListed())
        Zelkor::ZK.DeleteResource(static_cast<T*>(resource));
    resource = nullptr;
}
