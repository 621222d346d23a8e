/*
 * Steps the listed objects each frame and sorts them by the result of their own Update: true may
 * queue them for drawing, false sends them to the finished list, which is emptied before the step
 * ends. The lists hold plain pointers, so a destructor hook on the base object reports each
 * deletion and the pointer is taken out everywhere. Entries are nulled instead of erased wherever
 * a loop may be standing on the list, so every loop here has to expect null entries.
 */
#include "World/Effects/BL_Animator.h"

#include <algorithm>

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"

namespace {

constexpr std::size_t ReservedEntries = 200;
constexpr const char* NotEmptyText =
    "BLAnimator::CheckEmpty fault: one of the lists aren't empty on moment of load";

// Keeps the list's size, so a loop running over it by index keeps its place; repeated entries are
// all nulled.
void NullOut(std::vector<BLBaseObject*>& list, const BLBaseObject* object) {
    std::replace(list.begin(), list.end(), const_cast<BLBaseObject*>(object),
                 static_cast<BLBaseObject*>(nullptr));
}

} // namespace

BLAnimator::BLAnimator() {
    m_Finished.reserve(ReservedEntries);
    m_FirstDrawList.reserve(ReservedEntries);
    m_SecondDrawList.reserve(ReservedEntries);
    Attach(s_pInstance, this);
    BLBaseObject::s_pOnDestroy = &BLAnimator::OnObjectDestroyed;
}

// The hook has to stay set until the kills are over, since it is what clears the pointers to
// objects deleted along the way.
BLAnimator::~BLAnimator() {
    // Everything still running goes with the animator, whatever its flag.
    KillRunning(true);
    m_FirstDrawList.clear();
    m_SecondDrawList.clear();
    m_Finished.clear();
    if (BLBaseObject::s_pOnDestroy == &BLAnimator::OnObjectDestroyed)
        BLBaseObject::s_pOnDestroy = nullptr;
    Detach(s_pInstance, this);
}

void BLAnimator::KillRunning(bool all) {
    // Each entry is nulled before its kill, and a kill that deletes another
    // listed object nulls that one through the destructor hook.
    m_bWalking = true;
    // An object that a kill adds lands at the tail, so this loop reaches it too.
    for (BLBaseObject*& entry : m_Running) {
        BLBaseObject* object = entry;
        entry = nullptr;
        if (object && (all || object->m_bAnimAutoKill))
            object->Kill();
    }
    m_bWalking = false;
    m_Running.clear();
}

void BLAnimator::OnObjectDestroyed(BLBaseObject* object) {
    if (s_pInstance)
        s_pInstance->Forget(object);
}

void BLAnimator::Forget(BLBaseObject* object) {
    EraseRunning(object);
    NullOut(m_Finished, object);
    NullOut(m_FirstDrawList, object);
    NullOut(m_SecondDrawList, object);
}

void BLAnimator::EraseRunning(BLBaseObject* object) {
    // Erasing the node under a walk would invalidate its iterator, so during one the entry is only
    // nulled.
    if (m_bWalking)
        std::replace(m_Running.begin(), m_Running.end(), object,
                     static_cast<BLBaseObject*>(nullptr));
    else
        m_Running.remove(object);
}

void BLAnimator::AddObject(BLBaseObject* object) {
    if (!object)
        return;
    if (!m_Running.empty())
        EraseRunning(object);
    // A restart during the walk nulls the old entry and appends a new one, which keeps the object
    // listed once.
    object->m_fProgress = 0.0f;
    m_Running.push_back(object);
}

void BLAnimator::RemoveObject(BLBaseObject* object) {
    if (!object)
        return;
    object->OnAnimationStop();
    EraseRunning(object);
    // Both lists: the object may have changed its list since it was queued.
    NullOut(m_FirstDrawList, object);
    NullOut(m_SecondDrawList, object);
    NullOut(m_Finished, object);
}

void BLAnimator::RemoveObject(const void* object) {
    // Compares addresses only and never reads through the given pointer. It returns right after
    // the removal, because the node the loop stands on may be erased.
    for (BLBaseObject* listed : m_Running)
        if (listed && listed == object) {
            RemoveObject(listed);
            return;
        }
}

void BLAnimator::Update(float frameTime) {
    // Objects added during the walk wait for the next update; objects removed
    // or deleted during it are nulled in place.
    m_bWalking = true;
    // The count is fixed before the walk: with three objects running, a fourth added by one of
    // them is not reached.
    std::size_t remaining = m_Running.size();
    for (auto it = m_Running.begin(); remaining > 0; ++it, --remaining) {
        BLBaseObject* object = *it;
        if (!object)
            continue;
        if (object->Update(frameTime)) {
            if (*it != object) // gone during its own update
                continue;
            if (object->m_nDrawList == 1)
                m_FirstDrawList.push_back(object);
            else if (object->m_nDrawList == 2)
                m_SecondDrawList.push_back(object);
        } else if (*it == object) {
            // The object stays in the running list until the loop below, so a deletion before then
            // still nulls it in both lists.
            m_Finished.push_back(object);
        }
    }
    m_bWalking = false;
    m_Running.remove(nullptr);
    for (std::size_t i = 0; i < m_Finished.size(); ++i) {
        BLBaseObject* object = m_Finished[i];
        if (!object)
            continue;
        // Both entries go before the kill, so the lists no longer point at the object while it is
        // destroyed. An object without the flag is just dropped and lives on.
        m_Finished[i] = nullptr;
        m_Running.remove(object);
        if (object->m_bAnimAutoKill)
            object->Kill();
    }
    m_Finished.clear();
}

void BLAnimator::ClearDrawLists() {
    m_FirstDrawList.clear();
    m_SecondDrawList.clear();
}

void BLAnimator::RenderList(std::vector<BLBaseObject*>& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (BLBaseObject* object = list[i])
            object->Render();
    // Emptied after drawing so that the next frame does not draw these objects again; the vector
    // keeps its reserved space.
    list.clear();
}

void BLAnimator::RenderFirstList() {
    RenderList(m_FirstDrawList);
}

void BLAnimator::RenderSecondList() {
    RenderList(m_SecondDrawList);
}

void BLAnimator::Clear() {
    KillRunning(false);
    m_FirstDrawList.clear();
    m_SecondDrawList.clear();
    // Objects deleted by the kills above are already null here through the hook.
    for (std::size_t i = 0; i < m_Finished.size(); ++i) {
        BLBaseObject* object = m_Finished[i];
        m_Finished[i] = nullptr;
        if (object && object->m_bAnimAutoKill)
            object->Kill();
    }
    m_Finished.clear();
}

bool BLAnimator::CheckEmpty() {
    if (m_Running.empty() && m_Finished.empty() && m_FirstDrawList.empty() &&
        m_SecondDrawList.empty())
        return true;
    BL_Util::GetMainLog().Error("%s", NotEmptyText);
    Zelkor::ZK.FatalError(NotEmptyText, "Error");
    return false;
}
