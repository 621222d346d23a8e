// Stand-in: a floating damage number; the logic tick updates it and deletes it
// once its update has set Finished; the frame draws it. Its text, place,
// colour and kind are kept as the damage model made them.
#pragma once

#include <cstdint>
#include <string>

#include "D3DX/Math/D3DX9Math.h"

class BLDamageIcon {
public:
    virtual ~BLDamageIcon() = default;
    // kind: 2 a damage number, 3 a floating income or refund number.
    virtual void Init(const std::string& text, const D3DXVECTOR3& position, std::uint32_t colour,
                      int kind) {
        m_sText = text;
        m_vPosition = position;
        m_Colour = colour;
        m_iKind = kind;
    }
    virtual void Update() {}
    virtual void Draw() {}

    std::string m_sText;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    std::uint32_t m_Colour = 0;
    int m_iKind = 0;
    bool m_bFinished = false;
};
