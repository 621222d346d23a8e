// The BaseObject element and the animation step shared by every game object.
#include "Foundation/Base/BL_BaseObject.h"

#include "Foundation/Data/TXMLDoc.h"

// Writes an object's animation speed and drawing flags to a "BaseObject" child element, reads them
// back, copies some of them and steps the animation. Save and Load pair up by the child names, so
// both must change together. The progress is not written.
TXMLNode* BLBaseObject::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("BaseObject");
    node->AddChildFloat("AnimationSpeed", m_fAnimationSpeed);
    node->AddChildBool("AnimAutoKill", m_bAnimAutoKill);
    node->AddChildBool("NeedWaterMirror", m_bNeedWaterMirror);
    node->AddChildBool("ShadowCaster", m_bShadowCaster);
    node->AddChildBool("ShadowReceiver", m_bShadowReceiver);
    return node;
}

void BLBaseObject::Load(TXMLNode* node) {
    TXMLNode* base = node ? node->FindChild("BaseObject") : nullptr;
    if (!base)
        return;
    // A missing speed keeps the current value, while missing flags take fixed defaults.
    m_fAnimationSpeed = base->GetChildFloat("AnimationSpeed", m_fAnimationSpeed);
    m_bAnimAutoKill = base->GetChildBool("AnimAutoKill", false);
    // Absent from an element that has the block, the mirror flag defaults on.
    m_bNeedWaterMirror = base->GetChildBool("NeedWaterMirror", true);
    m_bShadowCaster = base->GetChildBool("ShadowCaster", false);
    m_bShadowReceiver = base->GetChildBool("ShadowReceiver", false);
}

// The progress, auto-kill, draw list and mirror flag stay this object's own.
BLBaseObject* BLBaseObject::CopyFrom(const BLBaseObject* other) {
    if (other) {
        m_fAnimationSpeed = other->m_fAnimationSpeed;
        m_bShadowCaster = other->m_bShadowCaster;
        m_bShadowReceiver = other->m_bShadowReceiver;
    }
    return this;
}

bool BLBaseObject::Update(float frameTime) {
    if (m_fProgress == 0.0f)
        OnAnimationStart();
    m_fProgress = m_fProgress + m_fAnimationSpeed * frameTime;
    // Progress of exactly 1 still counts as running. The finish hook runs before the clamp, so it
    // sees the overshoot.
    if (m_fProgress > 1.0f) {
        OnAnimationFinish(frameTime);
        m_fProgress = 1.0f;
        return false;
    }
    return true;
}
