// The base of every game object that saves and loads itself as one XML element
// (the level form Save/Load, the saved-game form SaveState/LoadState) and that
// the animator can run as a short animation through Update.
#pragma once

class TXMLNode;

class BLBaseObject {
public:
    BLBaseObject() = default;
    virtual ~BLBaseObject() {
        if (s_pOnDestroy)
            s_pOnDestroy(this);
    }
    // Told of every object as it goes, so that lists still holding it (the
    // animator's) let it go instead of keeping a dangling pointer.
    static inline void (*s_pOnDestroy)(BLBaseObject*) = nullptr;

    virtual TXMLNode* Save(TXMLNode* parent);
    virtual void Load(TXMLNode* node);
    virtual TXMLNode* SaveState(TXMLNode* parent) { return Save(parent); }
    virtual void LoadState(TXMLNode* node) { Load(node); }
    virtual BLBaseObject* CopyFrom(const BLBaseObject* other);
    virtual bool Update(float frameTime);
    virtual void OnAnimationStart() {}
    virtual void OnAnimationFinish(float /*frameTime*/) {}
    virtual void OnAnimationStop() {}
    virtual void Render() {}
    // Deletes the object; pooled objects override it to go back to their pool.
    virtual void Kill() { delete this; }
    // Kill for a pointer that may be null: a virtual call on null is undefined.
    static void Kill(BLBaseObject* object) {
        if (object)
            object->Kill();
    }

    float m_fProgress = 0.0f;
    float m_fAnimationSpeed = 0.01f;
    bool m_bAnimAutoKill = false;
    int m_nDrawList = 0; // 0 none, 1 and 2 the animator's draw lists
    bool m_bNeedWaterMirror = false;
    bool m_bShadowCaster = false;
    bool m_bShadowReceiver = false;
};
