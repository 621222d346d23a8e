// Engine resources: the named, typed, reference-counted base class, the resource
// types and the per-type lists that the engine object owns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace Zelkor {

// Empty marker base of every engine resource.
class CoreGroup {};

enum ZK_RESOURCE_TYPE : std::int32_t {
    ZK_RESOURCE_MATERIAL = 0,
    ZK_RESOURCE_TEXTURE = 1,
    ZK_RESOURCE_PIXELSHADER = 2,
    ZK_RESOURCE_VERTEXSHADER = 3,
    ZK_RESOURCE_MOVIE = 4,
    ZK_RESOURCE_OBJECT = 5,
    ZK_RESOURCE_ENTITY = 6,
    ZK_RESOURCE_MATERIALEFFECT = 7,
    ZK_RESOURCE_CAMERA = 8,
    ZK_RESOURCE_SOUNDFILE = 9,
    ZK_RESOURCE_CHARACTER = 10,
    ZK_RESOURCE_CHARACTERENTITY = 11,
    ZK_RESOURCE_FONT = 12,
    ZK_RESOURCE_POINTSPRITELIST = 13,
    ZK_RESOURCE_TERRAIN = 14,
    ZK_RESOURCE_SHADOWMAP = 15,
    ZK_RESOURCE_PARTICLESYSTEM = 16,
    ZK_RESOURCE_LENSFLARE = 17,
    ZK_RESOURCE_TERRAINDECAL = 18,
    ZK_RESOURCE_XFONT = 19,
    ZK_RESOURCE_OCCLUSIONQUERYBANK = 20,
    ZK_RESOURCE_INSTANCEBUFFER = 21,
};
constexpr int ZK_RESOURCE_TYPE_COUNT = 22;

// A number no other resource of this process has had, also not a copy: a
// pointer kept across a level or an engine restart may meet another resource
// made at the same address, and only the number tells them apart.
class ZKResourceSerial {
public:
    ZKResourceSerial() : Value(Next()) {}
    ZKResourceSerial(const ZKResourceSerial&) : Value(Next()) {}
    ZKResourceSerial& operator=(const ZKResourceSerial&) { return *this; }

    const std::uint64_t Value;

private:
    static std::uint64_t Next();
};

class ZKEngineResource : public CoreGroup {
public:
    ZKEngineResource() = default;
    virtual ~ZKEngineResource() = default;
    virtual void OnLostDevice() {}
    virtual void OnResetDevice() {}

    int AddRef() { return ++RefCount; }
    int DecRef() { return --RefCount; }
    // Drops a reference; the last one deletes the resource through
    // ZKEngine::DeleteResource, which also takes it out of its list.
    int Release();

    std::string Name;
    char FileName[260] = {};
    std::int32_t UserValues[9] = {}; // copied with the resource, read by no engine code
    std::int32_t Type = 0;
    std::int32_t RefCount = 1;
    ZKResourceSerial Serial;
};

// Doubly linked list of resource pointers in insertion order. It does not own
// the resources: destroying it frees its nodes only.
class ZKResourceList {
public:
    ZKResourceList() = default;
    ~ZKResourceList();
    ZKResourceList(const ZKResourceList&) = delete;
    ZKResourceList& operator=(const ZKResourceList&) = delete;

    int GetNumResources() const { return Count; }
    void Add(ZKEngineResource* resource);
    // Before the element at that index; at the end when the index is past it.
    void Insert(int index, ZKEngineResource* resource);
    // Before the first element for which the test holds; at the end when none
    // does. One walk of the list, where finding the index first would walk it
    // once for every element passed.
    void InsertBefore(const std::function<bool(const ZKEngineResource*)>& before,
                      ZKEngineResource* resource);
    ZKEngineResource* GetResource(int index) const;
    int GetResourceIndex(const ZKEngineResource* resource) const;
    // Whether the list holds the resource, without walking it: the game asks
    // this of its class-wide resources every frame and every logic step, of
    // lists thousands long.
    bool Contains(const ZKEngineResource* resource) const {
        return Members.find(resource) != Members.end();
    }
    void Iterate(const std::function<void(ZKEngineResource*)>& function) const;
    void OnLostDevice();
    void OnResetDevice();
    // Deletes every element whatever its reference count, then empties the list.
    void Clear();
    ZKEngineResource* Find(const char* name) const;              // no case, first match
    ZKEngineResource* FindCaseSensitive(const char* name) const; // exact, last match
    void Delete(const char* name);
    void Delete(ZKEngineResource* resource);

private:
    struct Node {
        ZKEngineResource* Resource;
        Node* Prev;
        Node* Next;
    };
    void Unlink(Node* node);
    void LinkBefore(Node* next, ZKEngineResource* resource);

    Node* Head = nullptr;
    Node* Tail = nullptr;
    int Count = 0;
    // The nodes each listed resource has (one pointer may be listed twice).
    std::unordered_map<const ZKEngineResource*, int> Members;
};

} // namespace Zelkor
