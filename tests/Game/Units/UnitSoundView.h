// What the units' sound tests stand in: a view that sees everything with x at
// most 1000 (a sound plays only while its owner's box is in view), a sound
// manager, and a box whose corners are its owner's position.
#pragma once

#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Scene/ZK_Camera.h"
#include "Presentation/Sound/BL_SoundManager.h"

namespace UnitSoundView {

// Owner is a positioned object (a unit, a scenery thing) whose box the tests
// need where it stands.
template <class Owner> class Boxed : public Owner {
public:
    Zelkor::ZKBoundingBox* GetBoundingBox() override {
        for (D3DXVECTOR4& corner : Box.TransformedCorners)
            corner =
                D3DXVECTOR4(this->m_vPosition.x, this->m_vPosition.y, this->m_vPosition.z, 1.0f);
        return &Box;
    }
    Zelkor::ZKBoundingBox Box;
};

struct View {
    View() {
        Camera.Frustum.Planes[0] = Zelkor::ZKPlane(-1.0f, 0.0f, 0.0f, 1000.0f);
        Zelkor::ZK.CurrentCamera = &Camera;
        Sounds = new BLSoundManager();
    }
    ~View() {
        Zelkor::ZK.CurrentCamera = nullptr;
        delete Sounds;
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    const D3DXVECTOR3 InView{500.0f, 0.0f, 0.0f};
    const D3DXVECTOR3 OffScreen{5000.0f, 0.0f, 0.0f};
    Zelkor::ZKCamera Camera;
    BLSoundManager* Sounds = nullptr;
};

} // namespace UnitSoundView
