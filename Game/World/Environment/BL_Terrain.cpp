// Stand-in: the terrain's fog-of-war texture.
#include "World/Environment/BL_Terrain.h"

#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Textures/ZK_Texture.h"

using Zelkor::ZK;

BLTerrain::BLTerrain() {
    Attach(s_pInstance, this);
    if (!ZK.Device)
        return;
    // Fully revealed: every texel white and opaque. The engine takes the
    // buffer (its own allocation) and frees it.
    const std::size_t bytes = FogOfWarSize * FogOfWarSize * 4;
    auto* pixels = static_cast<unsigned char*>(ZK.malloc(bytes));
    if (!pixels)
        return;
    std::memset(pixels, 0xFF, bytes);
    const int format = ZK.TextureFormat;
    ZK.SetTextureFormat(16);
    m_pFogOfWarTexture = ZK.AddTexture32("FogOfWar.tga", pixels, FogOfWarSize, FogOfWarSize);
    ZK.SetTextureFormat(format);
}

BLTerrain::~BLTerrain() {
    if (m_pFogOfWarTexture)
        ZK.DeleteResource(m_pFogOfWarTexture);
    Detach(s_pInstance, this);
}
