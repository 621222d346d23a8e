// Lens flares and the occlusion-query bank. A flare is a chain of screen-space
// images along the line from a light's screen point through the screen
// centre, faded by the light's visibility; the visibility comes from occlusion
// queries read back a frame or more later, so drawing never waits for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKEntity;
class ZKMaterial;
class ZKObject;
class ZKTexture;

class ZKLatentOcclusionQueryBank : public ZKEngineResource {
public:
    static constexpr int NumQueries = 30;
    enum : std::int32_t { QueryFree = 0, QueryBegun = 1, QueryEnded = 2 };

    ZKLatentOcclusionQueryBank();
    ~ZKLatentOcclusionQueryBank() override;
    ZKLatentOcclusionQueryBank(const ZKLatentOcclusionQueryBank&) = delete;
    ZKLatentOcclusionQueryBank& operator=(const ZKLatentOcclusionQueryBank&) = delete;

    // 0 when a query began (ended); 1 when every entry is busy (none had begun).
    long BeginNextQuery();
    long EndNextQuery();
    // Reads the ready results in entry order without waiting: 0 when at least
    // one was read (`pixels` holds the last), else 1.
    long GetLatestResults(long* pixels);
    long GetNumActiveQueries() const;
    // Releases every query; the states stay as they were.
    void Free();
    void OnLostDevice() override;
    void OnResetDevice() override;

    struct Entry {
        IDirect3DQuery9* Query = nullptr;
        std::int32_t State = QueryFree;
    };
    Entry Queries[NumQueries];
    std::int32_t First = 0;

private:
    void CreateQueries();
};

struct ZKLensFlareImage {
    ~ZKLensFlareImage();

    float Distance = 0;         // 0 at the light, 1 at the screen centre
    ZKEntity* Entity = nullptr; // overlay entity "overlay"
    std::int32_t HalfHeight = 0;
    std::int32_t HalfWidth = 0;
    ZKMaterial* Material = nullptr;
    std::string TextureName; // set by the owner before Create
    float Scale = 1;
    ZKObject* Sprite = nullptr;
    ZKTexture* Texture = nullptr;
};

class ZKLensFlare : public ZKEngineResource {
public:
    ZKLensFlare() { Images.reserve(16); }
    ~ZKLensFlare() override;
    ZKLensFlare(const ZKLensFlare&) = delete;
    ZKLensFlare& operator=(const ZKLensFlare&) = delete;

    ZKLensFlareImage* AddImage();
    long GetImageCount() const { return static_cast<long>(Images.size()); }
    void SetFadeSpeed(float inSpeed, float outSpeed) {
        FadeInSpeed = inSpeed;
        FadeOutSpeed = outSpeed;
    }
    void Create(const char* baseName, int occlusion);
    void Render(float ticks);
    void CheckForVisibility(const D3DXVECTOR2& point);
    void GetSkyColor();
    std::uint32_t GetBackground(D3DXVECTOR2 point);

    float Fade = 1;
    float FadeInSpeed = 0.1f;
    float FadeOutSpeed = 0.05f;
    std::vector<ZKLensFlareImage*> Images; // owned, in drawing order
    D3DXVECTOR3 Position{0, 0, 0};
    std::uint32_t SkyColor = 0;
    D3DXVECTOR3 ViewPosition{0, 0, 0};
    ZKLatentOcclusionQueryBank* OcclusionBank = nullptr;
    std::int32_t QueryPending = 0;
    ZKLensFlareImage* ReferenceImage = nullptr;
    std::int32_t Visible = 1;
};

} // namespace Zelkor
