// The level's distance fog: colour, range and switch, read from and written to
// the scene's "Fog" element and handed to the engine fog. Its colour is also
// the renderer's clear colour and is driven by the sky.
#pragma once

#include <cstdint>

#include "Foundation/Base/BL_BaseObject.h"

class BLFog : public BLBaseObject {
public:
    // Colour as read when the element has none: grey, red in the highest byte.
    static constexpr std::int32_t DefaultColor = std::int32_t(0x808080FFu);

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    // Passes colour, range and switch to the engine fog.
    void Apply();

    std::int32_t m_iColor = 0; // 0xRRGGBBxx
    float m_fNearDistance = 0.0f;
    float m_fFarDistance = 0.0f;
    std::int32_t m_iState = 0;
};
