// The visible body of one unit: an engine entity instancing its character's
// model (BL_Character.h), with placement, movement values, a heading turned
// towards a direction or move target, a lighting decal under it, a minimap
// marker and the short blink of a picked unit. Every unit owns one and drives
// it each frame; it saves and loads itself as the "ChrEntity" element.
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/Base/BL_NetBaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class D3DXFRAME_DERIVED;
class ZKEngineResource;
class ZKEntityX;
class ZKTexture;
} // namespace Zelkor

class BLCharacter;
class BLStaticTerrainDecal;

class BLChrEntity : public BLNetBaseObject {
public:
    BLChrEntity() = default;
    ~BLChrEntity() override;
    BLChrEntity(const BLChrEntity&) = delete;
    BLChrEntity& operator=(const BLChrEntity&) = delete;

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    // Makes this a copy of another entity (a unit from its prototype): this,
    // or null when the engine entity cannot be made.
    BLBaseObject* CopyFrom(const BLBaseObject* other) override;
    bool Update(float frameTime) override;
    void Render(int pass);
    // While set, Render hands the model's meshes to the engine's instance
    // batches, which the caller draws when its pass ends
    // (ZKObjectX::RenderInstanced): models of one kind then cost one call.
    static bool s_bGatherInstances;

    // ---- Placement: each moves the engine entity too ----
    void SetPosition(const D3DXVECTOR3& position);
    void SetRotation(const D3DXVECTOR3& angles);
    void Move(const D3DXVECTOR3& offset);
    void Rotate(const D3DXVECTOR3& angles);
    void SetScale(const D3DXVECTOR3& scale);
    void UpdatePointAhead(float distance);

    // ---- Heading ----
    // Wraps the heading into -180..180 (pitch and roll cleared) and returns
    // the signed angle from it to the direction's yaw.
    float TurnTowards(const D3DXVECTOR3& direction);
    void SetDirection(const D3DXVECTOR3& direction);
    void SetMoveTarget(float x, float y, float z);
    void SetMoveTarget(const D3DXVECTOR3& point) { SetMoveTarget(point.x, point.y, point.z); }
    const D3DXVECTOR3& GetMoveTarget() const { return m_vMoveTarget; }
    void DrawHeading(std::uint32_t color);

    // ---- Blink, decal, minimap, bounds ----
    // The caller sets m_bBlinking and m_bBlinkOn first.
    void StartBlink();
    // The order's target blinks: on at once, then toggling until it ends.
    void BlinkAsTarget() {
        m_bBlinking = m_bBlinkOn = true;
        StartBlink();
    }
    void UpdateBlink();
    void ShowGroundDecal(float red, float green, float blue, float alpha,
                         const D3DXVECTOR3& position, float fadeSpeed);
    void UpdateMiniMapMarker();
    void UpdateModelExtents();
    std::string GetName() const { return m_Name; }

    // ---- Creation ----
    // Finds (or loads) the character and makes the engine entity; the
    // character, or null without an engine entity.
    BLCharacter* CreateCharacterEntity(const std::string& name, const std::string& characterName);
    void CreateLightingDecal();

    // ---- What the unit model keeps on its body ----
    // The selection byte and colours the unit sets, and a clock for the slot
    // it plays (every motion lasts m_fAnimLength seconds).
    void PlayAnimation(int slot, bool loop, float speed);
    void UpdateAnimation(float seconds);
    bool IsAnimationFinished() const { return !m_bLoop && m_fAnimTime >= m_fAnimLength; }

    BLCharacter* m_pCharacter = nullptr; // shared
    Zelkor::ZKEntityX* m_pEntity = nullptr;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vRotation{0.0f, 0.0f, 0.0f}; // degrees, y the heading
    D3DXVECTOR3 m_vScale{1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 m_vLoadedScale{1.0f, 1.0f, 1.0f};
    std::string m_Name;
    std::string m_CharacterName;
    bool m_bMovable = false;
    bool m_bSelected = false;
    Zelkor::ZKTexture* m_pMarkerTexture = nullptr;
    std::uint32_t m_MarkerNormalColor = 0xFFFF0000;
    std::uint32_t m_MarkerSelectedColor = 0xFF00FF00;
    D3DXVECTOR3 m_vModelExtents{0.0f, 0.0f, 0.0f};
    Zelkor::ZKEngineResource* m_pOwnedResource = nullptr; // deleted with the entity
    Zelkor::ZKTexture* m_pDecalTexture = nullptr;
    std::uint32_t m_DecalNormalColor = 0xFFFF0000;
    std::uint32_t m_DecalSelectedColor = 0xFF00FF00;
    std::uint32_t m_DecalNotSelColor = 0xFFFFFF00;
    float m_fDecalWidth = 0.0f;
    float m_fDecalHeight = 0.0f;
    BLStaticTerrainDecal* m_pLightingDecal = nullptr; // owned
    float m_fLightingDecalSize = 0.0f;
    float m_fBlinkStart = 0.0f;
    bool m_bBlinking = false;
    float m_fBlinkToggle = 0.0f;
    bool m_bBlinkOn = false;
    D3DXVECTOR3 m_vPointAhead{0.0f, 0.0f, 0.0f};
    bool m_bUsePointAhead = false;
    float m_fPointAheadDistance = 0.0f;
    Zelkor::D3DXFRAME_DERIVED* m_pAttachedFrame = nullptr;
    D3DXVECTOR3 m_vAttachedAngles{0.0f, 0.0f, 0.0f};
    float m_fAnimSpeed = 1.0f;
    float m_fVelocity = 0.0f;
    float m_fVelocityNet = -1.0f;
    D3DXVECTOR3 m_vMoveDir{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vMoveTarget{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vMoveStart{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vFinalDirection{0.0f, 0.0f, 0.0f};
    float m_fRotationSpeed = 0.0f;
    float m_fTargetYaw = 0.0f;
    float m_fTurnAngle = 0.0f; // degrees still to turn
    int m_nMiniMapMarker = -1;

    // The unit model's values (see above).
    int m_iSelection = 0;
    unsigned char m_SelectionColor[4] = {0, 0, 0, 0}; // alpha, red, green, blue
    int m_iSecondColor = 0;
    int m_iAnimSlot = -1;
    bool m_bLoop = false;
    float m_fAnimTime = 0.0f;
    float m_fAnimLength = 1.0f;
};
