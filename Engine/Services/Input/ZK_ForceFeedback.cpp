// Force-feedback effects of an input device: effects loaded from effect files
// or added from DirectInput effects, found by name, played and freed.
#include "Services/Input/ZK_Input.h"

#include "Core/Engine/ZK_Engine.h"

#include <algorithm>

namespace Zelkor {

// The node owns one reference to its DirectInput effect and gives it back here.
ZKForceFeedbackEffectNode::~ZKForceFeedbackEffectNode() {
    if (Effect)
        Effect->Release();
    Effect = nullptr;
}

ZKForceFeedbackEffect::~ZKForceFeedbackEffect() {
    for (ZKForceFeedbackEffectNode* node : Nodes)
        delete node;
    Nodes.clear();
}

// DirectInput calls this for each effect stored in the file, with the device that LoadEffect
// passed as context. Each effect created becomes a node of CurrentEffect; one that fails is
// skipped, and the enumeration goes on to the next.
BOOL ZKInputDevice::EffectFileCallback(LPCDIFILEEFFECT stored, LPVOID context) {
    auto* device = static_cast<ZKInputDevice*>(context);
    IDirectInputEffect* effect = nullptr;
    if (FAILED(device->Device->CreateEffect(stored->GuidEffect, stored->lpDiEffect, &effect,
                                            nullptr)) ||
        !effect) {
        OutputDebugStringA("Could not create force feedback effect on this device.\n");
        return DIENUM_CONTINUE;
    }
    auto* node = new ZKForceFeedbackEffectNode;
    node->Effect = effect;
    device->CurrentEffect->Nodes.push_back(node);
    return DIENUM_CONTINUE;
}

ZKForceFeedbackEffect* ZKInputDevice::LoadEffect(const std::string& file) {
    auto* effect = new ZKForceFeedbackEffect;
    effect->Name = file;
    Effects.push_back(effect);
    // Set before the enumeration, which runs inside the call below and whose callback appends to
    // CurrentEffect.
    CurrentEffect = effect;
    // A file that cannot be read leaves the effect without parts.
    if (Device)
        Device->EnumEffectsInFile(file.c_str(), EffectFileCallback, this, DIFEF_MODIFYIFNEEDED);
    return effect;
}

ZKForceFeedbackEffect* ZKInputDevice::AddEffect(const std::string& name,
                                                IDirectInputEffect* directInputEffect) {
    auto* effect = new ZKForceFeedbackEffect;
    effect->Name = name;
    auto* node = new ZKForceFeedbackEffectNode;
    // The node takes over the caller's reference without adding one, so deleting the effect
    // releases it.
    node->Effect = directInputEffect;
    effect->Nodes.push_back(node);
    Effects.push_back(effect);
    return effect;
}

// The match is case-sensitive, and among effects of one name the earliest added wins.
ZKForceFeedbackEffect* ZKInputDevice::FindEffect(const std::string& name) const {
    for (ZKForceFeedbackEffect* effect : Effects)
        if (effect->Name == name)
            return effect;
    return nullptr;
}

// By identity: with two effects of one name, removing by name would leave the
// destroyed one listed.
void ZKInputDevice::FreeEffect(ZKForceFeedbackEffect* effect) {
    if (!effect)
        return;
    // Only an effect listed by this device is deleted; any other pointer is ignored without being
    // read.
    auto it = std::find(Effects.begin(), Effects.end(), effect);
    if (it == Effects.end())
        return;
    Effects.erase(it);
    // Cleared before the delete so that CurrentEffect does not point at freed memory.
    if (CurrentEffect == effect)
        CurrentEffect = nullptr;
    delete effect;
}

void ZKInputDevice::PlayEffect(ZKForceFeedbackEffect* effect) {
    if (!effect || !Device)
        return;
    // Whatever is playing stops first; if the device refuses the command, nothing new is started.
    if (FAILED(Device->SendForceFeedbackCommand(DISFFC_STOPALL)))
        return;
    for (ZKForceFeedbackEffectNode* node : effect->Nodes) {
        // Each part plays once, with no start flags. The first part that is null or fails to start
        // ends the loop, leaving earlier parts running and later ones unstarted.
        if (!node->Effect || FAILED(node->Effect->Start(1, 0)))
            break;
    }
}

void ZKInputDevice::StopAllEffects() {
    if (Device)
        Device->SendForceFeedbackCommand(DISFFC_STOPALL);
}

bool ZKInputDevice::GetForceFeedbackState() {
    DWORD state = 0;
    if (!Device || FAILED(Device->GetForceFeedbackState(&state)))
        return false;
    // Any state flag the device reports gives true, whichever flag it is; a missing device or
    // failed query gives false.
    return state != 0;
}

} // namespace Zelkor
