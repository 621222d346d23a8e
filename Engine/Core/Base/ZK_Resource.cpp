// Resource reference counting and the per-type resource lists.
#include "Core/Base/ZK_Resource.h"

#include <atomic>

#include "Core/Engine/ZK_Engine.h"

#include <cctype>
#include <cstring>

namespace Zelkor {

// Numbers resources, ends their lives when the last reference goes, and keeps them in linked lists
// with a hash map of node counts beside each. Linking and unlinking change the chain, Count and
// Members together, and Contains and GetResource rely on the three agreeing. A list frees its
// nodes itself, but deletes a resource only in Clear or when a Delete takes its last reference.
std::uint64_t ZKResourceSerial::Next() {
    // The increment is atomic, so threads creating resources at the same time get different
    // numbers. The first one is 1.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

int ZKEngineResource::Release() {
    // The last reference is not subtracted here: ZKResourceList::Delete expects to find a count of
    // 1 and takes it down itself.
    if (RefCount > 1)
        return --RefCount;
    // The last reference: delete through the engine so that the resource also
    // leaves its list instead of staying there as a dangling pointer. A type
    // outside the table has no list to leave; it is deleted all the same.
    if (ZK.GetResourceList(Type))
        ZK.DeleteResource(this);
    else
        delete this;
    return 0;
}

ZKResourceList::~ZKResourceList() {
    Node* node = Head;
    while (node) {
        Node* next = node->Next;
        delete node;
        node = next;
    }
}

void ZKResourceList::Add(ZKEngineResource* resource) {
    Node* node = new Node{resource, Tail, nullptr};
    if (Tail)
        Tail->Next = node;
    else
        Head = node;
    Tail = node;
    ++Count;
    // A missing key starts at 0, so a resource listed twice counts 2 and Contains holds until both
    // nodes are gone.
    ++Members[resource];
}

// An index of 0 or less stops at Head and puts the resource in front. With three elements, index 1
// links before the second, and 3 or more runs off the end and appends.
void ZKResourceList::Insert(int index, ZKEngineResource* resource) {
    Node* next = Head;
    for (int i = 0; next && i < index; ++i)
        next = next->Next;
    LinkBefore(next, resource);
}

void ZKResourceList::InsertBefore(const std::function<bool(const ZKEngineResource*)>& before,
                                  ZKEngineResource* resource) {
    Node* next = Head;
    while (next && !before(next->Resource))
        next = next->Next;
    LinkBefore(next, resource);
}

void ZKResourceList::LinkBefore(Node* next, ZKEngineResource* resource) {
    if (!next) {
        Add(resource);
        return;
    }
    // The node takes over next->Prev before that link is redirected; the old predecessor, or Head
    // if there is none, is then pointed at the node.
    Node* node = new Node{resource, next->Prev, next};
    (next->Prev ? next->Prev->Next : Head) = node;
    next->Prev = node;
    ++Count;
    ++Members[resource];
}

ZKEngineResource* ZKResourceList::GetResource(int index) const {
    if (index < 0 || index >= Count)
        return nullptr;
    Node* node = Head;
    while (index-- > 0)
        node = node->Next;
    return node->Resource;
}

int ZKResourceList::GetResourceIndex(const ZKEngineResource* resource) const {
    int index = 0;
    for (Node* node = Head; node; node = node->Next, ++index)
        if (node->Resource == resource)
            return index;
    return -1;
}

// The next link is read after the function returns, so the function must not remove the current
// element from this list. Elements it appends are visited too.
void ZKResourceList::Iterate(const std::function<void(ZKEngineResource*)>& function) const {
    for (Node* node = Head; node; node = node->Next)
        function(node->Resource);
}

void ZKResourceList::OnLostDevice() {
    for (Node* node = Head; node; node = node->Next)
        node->Resource->OnLostDevice();
}

void ZKResourceList::OnResetDevice() {
    for (Node* node = Head; node; node = node->Next)
        node->Resource->OnResetDevice();
}

void ZKResourceList::Clear() {
    Node* node = Head;
    // Unlink first so that a destructor that looks at the list sees it empty.
    Head = Tail = nullptr;
    Count = 0;
    Members.clear();
    while (node) {
        Node* next = node->Next;
        delete node->Resource;
        delete node;
        node = next;
    }
}

namespace {

bool SameNoCase(const std::string& a, const char* b, std::size_t bLength) {
    if (a.size() != bLength)
        return false;
    // The cast keeps characters above 127 from reaching toupper as negative values, for which it
    // is undefined.
    for (std::size_t i = 0; i < bLength; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

ZKEngineResource* ZKResourceList::Find(const char* name) const {
    if (!name)
        return nullptr;
    const std::size_t length = std::strlen(name);
    for (Node* node = Head; node; node = node->Next)
        if (SameNoCase(node->Resource->Name, name, length))
            return node->Resource;
    return nullptr;
}

ZKEngineResource* ZKResourceList::FindCaseSensitive(const char* name) const {
    if (!name)
        return nullptr;
    ZKEngineResource* found = nullptr;
    // The walk does not stop at a match, so a later resource of the same name replaces an earlier
    // one.
    for (Node* node = Head; node; node = node->Next)
        if (node->Resource->Name == name)
            found = node->Resource;
    return found;
}

void ZKResourceList::Unlink(Node* node) {
    (node->Prev ? node->Prev->Next : Head) = node->Next;
    (node->Next ? node->Next->Prev : Tail) = node->Prev;
    --Count;
    // Contains only looks for the key, so the entry must go when its count reaches 0.
    if (const auto member = Members.find(node->Resource); --member->second == 0)
        Members.erase(member);
    delete node;
}

void ZKResourceList::Delete(const char* name) {
    if (!name)
        return;
    for (Node* node = Head; node; node = node->Next) {
        if (node->Resource->Name != name)
            continue;
        ZKEngineResource* resource = node->Resource;
        // The old count is compared: 3 becomes 2 and the resource stays listed, while 1 becomes 0
        // and it is unlinked and deleted.
        if (resource->RefCount-- == 1) {
            Unlink(node);
            delete resource;
        }
        return;
    }
}

void ZKResourceList::Delete(ZKEngineResource* resource) {
    if (!resource)
        return;
    if (resource->RefCount-- != 1)
        return;
    // All nodes of the resource go before it is deleted, so a second listing leaves no dangling
    // pointer. A resource that is not in this list is deleted as well.
    for (Node* node = Head; node;) {
        Node* next = node->Next;
        if (node->Resource == resource)
            Unlink(node);
        node = next;
    }
    delete resource;
}

} // namespace Zelkor
