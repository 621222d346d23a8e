// A short-lived number floating up from a point of the world: damage dealt
// or income. It rises, fades over its lifetime and is finished then; the
// logic tick updates it and deletes it once finished, the frame draws it.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "D3DX/Font/D3DX9Font.h"
#include "D3DX/Math/D3DX9Math.h"

class BLDamageIcon {
public:
    static constexpr float RiseSpeed = 300.0f; // units a second
    static constexpr float NotOnScreen = -3.4028235e38f;

    virtual ~BLDamageIcon() = default;
    // The icon starts 150 above the point, up to 50 off it in the ground plane.
    virtual void Init(const std::string& text, const D3DXVECTOR3& position, std::uint32_t colour,
                      float lifetime);
    virtual void Update();
    // Draws it by itself with a null sprite, or queues its text and shadow
    // into the caller's begun sprite.
    virtual void Draw(ID3DXSprite* sprite);
    // Every icon of the list, their texts and shadows queued in one sprite:
    // the glyphs of a page go in one call for all of them, in list order.
    static void DrawAll(const std::list<BLDamageIcon*>& icons);

    std::string m_sText;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    float m_fScreenX = NotOnScreen, m_fScreenY = NotOnScreen;
    float m_fLifetime = 0.0f; // seconds
    float m_fStartTime = 0.0f;
    bool m_bFinished = false;
    std::uint32_t m_Colour = 0;
    float m_fAlpha = 1.0f;

private:
    void UpdateScreenPosition();
};
