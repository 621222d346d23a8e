// The HUD's map of the whole level in the lower left corner: the level's
// top-down image, a marker per unit, pulsing event markers, rotating
// objective markers and the outline of the ground the camera sees. It maps
// between map and world points: a press on the map moves the camera there and
// the world point under the mouse stands in for the ground point of orders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"

namespace Zelkor {
class ZKTexture;
class ZKMaterial;
} // namespace Zelkor

class BLMiniMap : public BLBaseObject {
public:
    static constexpr int MaxSprites = 256;
    static constexpr DWORD QuadFVF = 0x244; // XYZRHW | DIFFUSE | TEX2
    static constexpr D3DCOLOR OutlineColor = 0xFFFF0000;

    struct Sprite {
        Zelkor::ZKTexture* texture = nullptr;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        D3DCOLOR color = 0;
    };
    struct Marker {
        D3DCOLOR color = 0;
        float maxSize = 0, size = 0, speed = 0;
        int x = 0, y = 0;
        int pulses = 0, pulsesWanted = 0;
    };
    struct QuadVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
        float u0, v0, u1, v1;
    };

    BLMiniMap();
    ~BLMiniMap() override;

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    void Render() override;

    // Loads the mask, the level image and the marker textures and makes the
    // three materials; after a level is loaded.
    void CreateResources();
    // Renders the level from above into a 512 x 512 target, writes it as the
    // level's DDS file and takes the file as the map's image; false when no
    // image could be made (the map then stays without one, and no later frame
    // tries again until the next level).
    bool GenerateImage();
    // Sets the rectangle for a screen of the given height (the HUD's placement).
    void Place(int screenHeight);

    int AddSprite(const D3DXVECTOR3& position, Zelkor::ZKTexture* texture, float scale,
                  D3DCOLOR color);
    void AddEventMarker(const D3DXVECTOR3& position, float maxSize, float speed, int pulses,
                        D3DCOLOR color);
    Marker* AddMarker(const D3DXVECTOR3& position, float size, D3DCOLOR color);
    void RemoveMarker(Marker* marker);
    bool IsPointInside(const D3DXVECTOR3& point, bool held);
    // The world point under a screen point on the map (see the header note);
    // the last picked point when the map is not under it.
    D3DXVECTOR3 PickWorldPoint(const D3DXVECTOR3& point);
    // Null when the point is not on the map.
    const D3DXVECTOR3* PickWorldPointOrNull(const D3DXVECTOR3& point);
    D3DXVECTOR3 MapToWorld(float x, float y) const;
    // The map point (screen pixels) of a world point.
    D3DXVECTOR2 WorldToMap(const D3DXVECTOR3& position) const;
    void DrawScreenQuad(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
    // One frame of the event markers: done ones leave, the others grow and
    // start over per pulse.
    void AdvanceEventMarkers();
    // Draws one quad from the shared buffer: corners in order (x0, y1), (x0, y0),
    // (x1, y1), (x1, y0) as a strip.
    void DrawQuad(const QuadVertex (&vertices)[4]);
    // Quads given as strips (four corners each), drawn in order in one call.
    void DrawQuads(const std::vector<QuadVertex>& corners);
    // The level image's file: the data tree's when there is one, else the
    // user's cache ("$XDG_CACHE_HOME/veltara/Minimap/<level>.dds"); empty for
    // a level name that could escape its folder.
    static std::string ImagePath(const std::string& level, bool forWriting);

    // What the map asks of the world; tests give their own answers.
    virtual bool MainMenuLoaded() const;
    virtual bool GuiUnderMouse() const;
    virtual bool BlockingWindowShown() const;
    virtual void WorldSize(float& width, float& height) const;
    virtual void CentreCamera(const D3DXVECTOR3& point);
    // The camera's allowed area; false without a strategic camera.
    virtual bool CameraArea(float& minX, float& maxX, float& minZ, float& maxZ) const;
    virtual float GroundHeight(float x, float z) const;
    // The height at which the view outline meets the ground (the camera's
    // reference height); false without a game camera, and no outline.
    virtual bool ViewHeight(float& height) const;
    virtual float FrameTicks() const;
    virtual float FrameSeconds() const;
    virtual float GameTime() const;
    // The world seen from above for the level image (the terrain with its
    // level decals, then the water), drawn into the active target.
    virtual void RenderImageScene();

    Zelkor::ZKTexture* m_pAlphaMask = nullptr;
    Zelkor::ZKMaterial* m_pMapMaterial = nullptr; // texture 0 the image, 1 the mask
    Zelkor::ZKTexture* m_pUnitMarkerTexture = nullptr;
    Zelkor::ZKTexture* m_pObjectiveTexture = nullptr;
    Zelkor::ZKMaterial* m_pEventMaterial = nullptr;
    Zelkor::ZKMaterial* m_pUnitMaterial = nullptr;
    Zelkor::ZKTexture* m_pImage = nullptr; // the map material's texture 0
    std::uint8_t m_bImageMissing = 1;
    std::vector<Marker> m_EventMarkers;
    std::vector<Marker*> m_ObjectiveMarkers;
    D3DXVECTOR3 m_vPicked{0, 0, 0};
    float m_fLeft = 21.5f, m_fTop = 0.5f, m_fRight = 231.5f, m_fBottom = 210.5f;
    std::uint8_t m_bPressedOnMap = 0;
    IDirect3DVertexBuffer9* m_pQuadBuffer = nullptr;
    std::string m_strAlphaMaskFile = "MapAlphaMask.DDS";
    std::vector<Sprite> m_Sprites;
    int m_iSpriteCount = 0;
    float m_fObjectiveAngle = 0.0f;

    // A failed generation is not retried every frame.
    bool m_bImageFailed = false;
    Zelkor::ZKEffectHandle m_hUVWrap = nullptr;

private:
    bool CreateQuadBuffer();
    void CreateMaterials();
    void ReleaseResources();
    void DrawMap();
    void UseMarkerMaterial(Zelkor::ZKMaterial* material, Zelkor::ZKTexture* texture);
    // A marker's four corners (a strip's order), turned by the angle.
    void AddMarkerQuad(std::vector<QuadVertex>& out, const Marker& marker, D3DCOLOR color,
                       float angle) const;
};
