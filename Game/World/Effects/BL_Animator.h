// Runs the short-lived animated scene objects (explosions, shells, tracers,
// shields, ...): advances each running object once per frame, queues the ones
// that draw themselves into two draw lists the frame renderer empties, and
// drops (and, when marked so, kills) the objects whose animation finished.
#pragma once

#include <list>
#include <vector>

#include "Foundation/Base/BL_Singleton.h"

class BLBaseObject;

class BLAnimator : public BLSingleton {
public:
    BLAnimator();
    ~BLAnimator() override;
    BLAnimator(const BLAnimator&) = delete;
    BLAnimator& operator=(const BLAnimator&) = delete;

    // Starts (or restarts, at progress 0) the object; it is never listed twice.
    void AddObject(BLBaseObject* object);
    // Stops the object without deleting it.
    void RemoveObject(BLBaseObject* object);
    // For effects that are not game objects yet: removes a listed object at
    // that address, if any.
    void RemoveObject(const void* object);
    virtual void Update(float frameTime);
    // Forgets this frame's draw lists (after frames that were not drawn).
    virtual void ClearDrawLists();
    void RenderFirstList();
    void RenderSecondList();
    // Kills the auto-kill objects and forgets the others.
    void Clear();
    // True when nothing is left; otherwise says so through the fatal error.
    bool CheckEmpty();

    std::list<BLBaseObject*> m_Running;
    std::vector<BLBaseObject*> m_Finished;
    std::vector<BLBaseObject*> m_FirstDrawList;
    std::vector<BLBaseObject*> m_SecondDrawList;

    static inline BLAnimator* s_pInstance = nullptr;

private:
    // An object that goes while listed here leaves every list.
    static void OnObjectDestroyed(BLBaseObject* object);
    void Forget(BLBaseObject* object);
    void EraseRunning(BLBaseObject* object);
    void KillRunning(bool all);
    void RenderList(std::vector<BLBaseObject*>& list);

    // While Update walks the running list, entries that go are nulled and
    // erased after the walk so that the walk's place stays valid.
    bool m_bWalking = false;
};

inline BLAnimator*& g_pBLAnimator = BLAnimator::s_pInstance;
