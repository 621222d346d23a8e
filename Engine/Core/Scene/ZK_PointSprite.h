// Point-sprite lists: a pool of simple particles (position, velocity, age,
// colour) that fall under a gravity vector, die after a time limit, may cycle
// through up to eight colour keys, and are drawn as Direct3D point sprites
// from a vertex buffer refilled by every Update.
#pragma once

#include <cstdint>

#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKRenderStyle;
class ZKTexture;

class ZKPointSpriteList : public ZKEngineResource {
public:
    static constexpr int NumKeys = 8;
    static constexpr int VertexSize = 16; // x, y, z and the colour

    struct Sprite {
        std::int32_t Alive; // a byte's worth, in a 32-bit slot
        D3DXVECTOR3 Position;
        D3DXVECTOR3 Velocity;
        float Age;
        std::uint32_t Color; // ARGB
    };

    ZKPointSpriteList();
    ~ZKPointSpriteList() override;
    ZKPointSpriteList(const ZKPointSpriteList&) = delete;
    ZKPointSpriteList& operator=(const ZKPointSpriteList&) = delete;

    // A pool of dead slots and its vertex buffer; a later call replaces both.
    void SetMaxSprites(long count);
    void SetLocation(D3DXVECTOR3 location);
    void SetTimeLimit(float limit) { TimeLimit = limit; }
    void SetSize(float size) { Size = size; }
    void SetGravity(D3DXVECTOR3 gravity) { Gravity = gravity; }
    void SetTexture(ZKTexture* texture);
    void SetRenderStyle(ZKRenderStyle* style) { Style = style; }
    // Keys outside 0 to 7 are refused: `lastKey` is held within them, a
    // colour of another key is ignored.
    void SetColorCycle(long on, long lastKey);
    void SetColor(long key, std::uint8_t red, std::uint8_t green, std::uint8_t blue, float time);
    // The first dead slot gets the sprite; nothing happens on a full pool.
    void Add(D3DXVECTOR3 position, D3DXVECTOR3 velocity, D3DCOLOR color);
    void Update(float elapsed);
    void Render();

    std::int32_t ColorCycle = 0;
    std::uint8_t KeyBlue[NumKeys] = {};
    std::uint8_t KeyGreen[NumKeys] = {};
    std::uint8_t KeyRed[NumKeys] = {};
    float KeyTime[NumKeys] = {};
    IDirect3DTexture9* Texture = nullptr;
    D3DXVECTOR3 Gravity{0, 0, 0};
    Sprite* Sprites = nullptr;
    std::int32_t MaxSprites = 0;
    std::int32_t LastKey = 0;
    std::int32_t HighWater = 0;
    float Size = 0;
    ZKRenderStyle* Style = nullptr;
    ZKTexture* SpriteTexture = nullptr;
    float TimeLimit = 0;
    IDirect3DVertexBuffer9* Buffer = nullptr;
    D3DXMATRIX Location;
    std::int32_t NumDrawn = 0;

private:
    std::uint32_t KeyColor(float age) const;
    void Free();
};

} // namespace Zelkor
