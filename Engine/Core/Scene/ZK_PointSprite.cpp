// Point-sprite lists: the pool, the per-frame movement, ageing and colour
// keys, the refill of the vertex buffer and the point-sprite draw with its
// states sent through the engine's caches.
#include "Core/Scene/ZK_PointSprite.h"

#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Materials/ZK_RenderStyle.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

// Runs a fixed pool of particles and turns the live ones into a packed vertex buffer.
// SetMaxSprites must come first, as it makes the pool and the buffer. Add then fills dead slots,
// Update moves, ages and colours the sprites and writes the live ones to the buffer, and Render
// draws what the last Update wrote, so a new sprite shows only after the next Update. HighWater
// bounds the slots Update visits, and NumDrawn carries the vertex count to Render.
DWORD FloatBits(float value) {
    DWORD bits;
    // Render states take a DWORD, so float settings travel as their raw bits: 1.0f becomes
    // 0x3F800000. Copying the bytes avoids breaking the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

ZKPointSpriteList::ZKPointSpriteList() {
    D3DXMatrixTranslation(&Location, 0, 0, 0);
    Style = &ZK.AddRenderStyle;
}

ZKPointSpriteList::~ZKPointSpriteList() {
    Free();
}

void ZKPointSpriteList::Free() {
    if (Buffer) {
        Buffer->Release();
        Buffer = nullptr;
    }
    ZK.free(Sprites);
    Sprites = nullptr;
    // With the counts at 0, Add, Update and Render find nothing to do until a new pool exists.
    MaxSprites = HighWater = NumDrawn = 0;
}

void ZKPointSpriteList::SetMaxSprites(long count) {
    Free();
    if (count <= 0)
        return;
    Sprites = static_cast<Sprite*>(ZK.malloc(static_cast<std::size_t>(count) * sizeof(Sprite)));
    if (!Sprites)
        return;
    MaxSprites = static_cast<std::int32_t>(count);
    // Without its buffer the list still moves its sprites but draws none.
    if (ZK.Device && FAILED(ZK.Device->CreateVertexBuffer(static_cast<UINT>(count) * VertexSize,
                                                          D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS,
                                                          D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                                          D3DPOOL_MANAGED, &Buffer, nullptr)))
        Buffer = nullptr;
}

void ZKPointSpriteList::SetLocation(D3DXVECTOR3 location) {
    D3DXMatrixTranslation(&Location, location.x, location.y, location.z);
}

void ZKPointSpriteList::SetTexture(ZKTexture* texture) {
    SpriteTexture = texture;
    Texture = texture ? texture->D3DTexture : nullptr;
}

void ZKPointSpriteList::SetColorCycle(long on, long lastKey) {
    ColorCycle = static_cast<std::int32_t>(on);
    LastKey = static_cast<std::int32_t>(lastKey < 0          ? 0
                                        : lastKey >= NumKeys ? NumKeys - 1
                                                             : lastKey);
}

void ZKPointSpriteList::SetColor(long key, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                 float time) {
    if (key < 0 || key >= NumKeys)
        return;
    KeyRed[key] = red;
    KeyGreen[key] = green;
    KeyBlue[key] = blue;
    KeyTime[key] = time;
}

void ZKPointSpriteList::Add(D3DXVECTOR3 position, D3DXVECTOR3 velocity, D3DCOLOR color) {
    for (std::int32_t i = 0; i < MaxSprites; ++i) {
        Sprite& sprite = Sprites[i];
        if (sprite.Alive)
            continue;
        sprite.Alive = 1;
        sprite.Position = position;
        sprite.Velocity = velocity;
        sprite.Age = 0;
        sprite.Color = color;
        // HighWater is one past the highest slot used since the pool was made. It does not fall
        // when sprites die; their slots are reused from the lowest up.
        if (i >= HighWater)
            HighWater = i + 1;
        return;
    }
}

// Between the first key later than the age (at most LastKey) and the key
// before it; the weight of the earlier key falls from 1 to 0 across the gap.
std::uint32_t ZKPointSpriteList::KeyColor(float age) const {
    if (age <= 0.0f)
        return 0;
    int a = 0;
    while (a < LastKey && KeyTime[a] <= age)
        ++a;
    // Below key 0's time there is no earlier key: key 0 alone.
    const int b = a > 0 ? a - 1 : 0;
    const float span = KeyTime[b] - KeyTime[a];
    // The span is negative because b is the earlier key. With keys at times 1 and 3 and age 2, a
    // is 1, b is 0 and w is (2 - 3) / -2 = 0.5, so red values 200 and 100 give 150. A span of 0
    // leaves key a alone.
    float w = span != 0.0f ? (age - KeyTime[a]) / span : 0.0f;
    // Past the last key the weight turns negative, with the same keys (5 - 3) / -2 = -1 at age 5,
    // and is held at 0, so the last key's colour stays.
    w = w < 0.0f ? 0.0f : w > 1.0f ? 1.0f : w;
    auto channel = [&](const std::uint8_t* keys) {
        return static_cast<std::uint32_t>(keys[a] * (1.0f - w) + keys[b] * w);
    };
    return 0xFF000000u | channel(KeyRed) << 16 | channel(KeyGreen) << 8 | channel(KeyBlue);
}

void ZKPointSpriteList::Update(float elapsed) {
    for (std::int32_t i = 0; i < HighWater; ++i) {
        Sprite& sprite = Sprites[i];
        if (!sprite.Alive)
            continue;
        sprite.Age += elapsed;
        // A sprite whose age equals the limit still lives through this step.
        if (sprite.Age > TimeLimit) {
            sprite.Alive = 0;
            continue;
        }
        // Velocity changes before position, so the new speed already counts in this step: gravity
        // -10 with elapsed 0.1 takes a resting sprite to speed -1 and moves it by -0.1.
        sprite.Velocity += Gravity * elapsed;
        sprite.Position += sprite.Velocity * elapsed;
        if (ColorCycle)
            sprite.Color = KeyColor(sprite.Age);
    }
    // Reset before the returns below, so Render draws nothing when the buffer could not be filled.
    NumDrawn = 0;
    if (!Buffer)
        return;
    void* locked = nullptr;
    const HRESULT result = Buffer->Lock(0, static_cast<UINT>(MaxSprites) * VertexSize, &locked, 0);
    if (FAILED(result) || !locked) {
        ZK.FatalError(ZK.GetErrorString(result), "lock");
        return; // no buffer memory to write the points into
    }
    auto* vertex = static_cast<std::uint8_t*>(locked);
    // Live sprites are packed without gaps, so a single draw of NumDrawn points from vertex 0
    // covers them. The writes fit because HighWater never exceeds MaxSprites.
    for (std::int32_t i = 0; i < HighWater; ++i) {
        const Sprite& sprite = Sprites[i];
        if (!sprite.Alive)
            continue;
        std::memcpy(vertex, &sprite.Position, 12);
        std::memcpy(vertex + 12, &sprite.Color, 4);
        vertex += VertexSize;
        ++NumDrawn;
    }
    Buffer->Unlock();
}

void ZKPointSpriteList::Render() {
    IDirect3DDevice9* device = ZK.Device;
    if (NumDrawn == 0 || !Buffer || !device)
        return;
    if (Style)
        Style->SetActive();
    ZK.SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    ZK.SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    ZK.SetRenderState(D3DRS_POINTSIZE, FloatBits(Size));
    ZK.SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(1.0f));
    // A point's size falls with its distance from the camera.
    ZK.SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
    ZK.SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
    // With A and B at 0 and C at 1, Direct3D scales the size by viewport height over distance, so
    // twice the distance halves a point.
    ZK.SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));
    if (ZK.BoundTextures[0] != Texture) {
        device->SetTexture(0, Texture);
        ZK.BoundTextures[0] = Texture;
    }
    ZK.SetWorldTransform(&Location);
    ZK.SetStreamSource(0, Buffer, VertexSize);
    device->SetVertexShader(nullptr);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->DrawPrimitive(D3DPT_POINTLIST, 0, static_cast<UINT>(NumDrawn));
    ++ZK.NumDrawCalls;
    ZK.DefaultRenderStyle.SetActive();
    ZK.SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    ZK.SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    ZK.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

} // namespace Zelkor
