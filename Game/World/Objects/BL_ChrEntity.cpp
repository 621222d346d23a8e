// Character entities: the engine entity made from the character's model, its
// placement and heading, the blink, the lighting decal, the minimap marker,
// the "ChrEntity" element and the copy a unit makes of its prototype's body.
#include "World/Objects/BL_ChrEntity.h"

#include <cmath>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_Character.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Presentation/Overlay/BL_MiniMap.h"

using Zelkor::ZK;

namespace {

// Character entities are culled by their bounding sphere.
constexpr long SphereCullFlag = 0x4000;
// Used by UpdateModelExtents around its zero-time animation, so that the pose is worked out even
// while the unit is off screen.
constexpr long NoCullFlag = 0x80;
// A ground decal nearer than this (squared, about 173 units) stays put.
constexpr float DecalMoveDistanceSquared = 30000.0f;
// Four toggle periods long: a blink that begins in the on state goes off at 0.3, on at 0.6, off at
// 0.9 and ends at 1.2 seconds, give or take a frame.
constexpr float BlinkSeconds = 1.2f;
constexpr float BlinkToggleSeconds = 0.3f;

// Without a timer the time stays at zero, and a blink started then neither toggles nor ends.
float GameTime() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

} // namespace

// The character is shared and outlives the body; the engine entity, the owned resource and the
// lighting decal go with it.
BLChrEntity::~BLChrEntity() {
    ZK.DeleteResource(m_pEntity);
    m_pEntity = nullptr;
    BLMiniMap* minimap = g_pMatchUI ? g_pMatchUI->GetMiniMap() : nullptr;
    // The sprite's entry stays in the minimap's list and just loses its texture, because erasing
    // it would shift the indices that other bodies keep. -1 means no marker was added, and the
    // range check covers a list that has become shorter since.
    if (m_nMiniMapMarker != -1 && minimap) {
        std::vector<BLMiniMap::Sprite>& sprites = minimap->m_Sprites;
        if (m_nMiniMapMarker >= 0 && static_cast<std::size_t>(m_nMiniMapMarker) < sprites.size())
            sprites[static_cast<std::size_t>(m_nMiniMapMarker)].texture = nullptr;
    }
    ZK.DeleteResource(m_pOwnedResource);
    m_pOwnedResource = nullptr;
    delete m_pLightingDecal;
    m_pLightingDecal = nullptr;
}

// ---- Placement ----

void BLChrEntity::SetPosition(const D3DXVECTOR3& position) {
    // The member is written even without an engine entity, since Save, the minimap marker and the
    // point ahead read it from here. It must be set before UpdatePointAhead, which starts from it.
    m_vPosition = position;
    if (m_pEntity)
        m_pEntity->SetPosition(position);
    if (m_bUsePointAhead)
        UpdatePointAhead(m_fPointAheadDistance);
}

void BLChrEntity::SetRotation(const D3DXVECTOR3& angles) {
    m_vRotation = angles;
    if (m_pEntity)
        m_pEntity->SetRotation(angles);
    if (m_bUsePointAhead)
        UpdatePointAhead(m_fPointAheadDistance);
}

void BLChrEntity::Move(const D3DXVECTOR3& offset) {
    m_vPosition += offset;
    if (m_pEntity)
        m_pEntity->Move(offset);
    if (m_bUsePointAhead)
        UpdatePointAhead(m_fPointAheadDistance);
}

void BLChrEntity::Rotate(const D3DXVECTOR3& angles) {
    // The sum is not wrapped here, so repeated turns can carry the yaw past 180; TurnTowards
    // brings it back into range.
    m_vRotation += angles;
    if (m_pEntity)
        m_pEntity->Rotate(angles);
    if (m_bUsePointAhead)
        UpdatePointAhead(m_fPointAheadDistance);
}

void BLChrEntity::SetScale(const D3DXVECTOR3& scale) {
    m_vScale = scale;
    if (m_pEntity)
        m_pEntity->SetScale(scale);
}

void BLChrEntity::UpdatePointAhead(float distance) {
    // Yaw 0 looks along +z and yaw 90 along +x: from x 100, z 100 with yaw 90 and distance 400 the
    // point is x 500, z 100. The height is the body's own, not the ground's at that point.
    const double heading = double(m_vRotation.y) * 3.141592653589793 / 180.0;
    m_vPointAhead = D3DXVECTOR3(m_vPosition.x + float(std::sin(heading)) * distance, m_vPosition.y,
                                m_vPosition.z + float(std::cos(heading)) * distance);
}

// ---- Heading ----

float BLChrEntity::TurnTowards(const D3DXVECTOR3& direction) {
    const float target = BL_Util::GetYawDegrees(direction);
    // One step of 360 is enough for a yaw between -540 and 540: 190 becomes -170. A yaw already in
    // range is not written back, and then pitch and roll stay as they are.
    float current = m_vRotation.y;
    if (current < -180.0f) {
        current += 360.0f;
        SetRotation(D3DXVECTOR3(0.0f, current, 0.0f));
    } else if (current > 180.0f) {
        current -= 360.0f;
        SetRotation(D3DXVECTOR3(0.0f, current, 0.0f));
    }
    return BL_Util::AngleDiffDegrees(current, target);
}

void BLChrEntity::SetDirection(const D3DXVECTOR3& direction) {
    // Nothing turns here: the target yaw and the signed rest of the turn are recorded for whoever
    // rotates the body.
    m_fTargetYaw = BL_Util::GetYawDegrees(direction);
    m_fTurnAngle = TurnTowards(direction);
}

void BLChrEntity::SetMoveTarget(float x, float y, float z) {
    m_vMoveTarget = D3DXVECTOR3(x, y, z);
    // Start and direction are flattened to height 0, so a slope does not shorten the horizontal
    // direction. From (0, 50, 0) to (30, 10, 40) the direction is (30, 0, 40), normalized to (0.6,
    // 0, 0.8). The target itself keeps its height.
    m_vMoveStart = D3DXVECTOR3(m_vPosition.x, 0.0f, m_vPosition.z);
    m_vMoveDir = D3DXVECTOR3(x - m_vMoveStart.x, 0.0f, z - m_vMoveStart.z);
    ZK.Math.Normalize(m_vMoveDir);
    SetDirection(m_vMoveDir);
}

void BLChrEntity::DrawHeading(std::uint32_t color) {
    // The shared point ahead is borrowed for a line of 400 units, drawn 100 above the body, and
    // put back below when the body uses it with its own distance.
    UpdatePointAhead(400.0f);
    const D3DXVECTOR3 up(0.0f, 100.0f, 0.0f);
    ZK.Graphics.SetColor(color);
    ZK.Graphics.Line3D(m_vPosition + up, m_vPointAhead + up);
    if (m_bUsePointAhead)
        UpdatePointAhead(m_fPointAheadDistance);
}

// ---- Frame operations ----

bool BLChrEntity::Update(float frameTime) {
    if (m_pAttachedFrame) {
        // The extra turn of the attached frame is in place before Animate runs.
        ZK.MatrixRotate(&m_pAttachedFrame->PostMatrix, m_vAttachedAngles);
        m_pAttachedFrame->bUsePostMatrix = true;
    }
    if (m_pEntity)
        m_pEntity->Animate(frameTime);
    return true;
}

bool BLChrEntity::s_bGatherInstances = false;

void BLChrEntity::Render(int pass) {
    // Queued in pass 0 so that several passes do not add the decal twice. The terrain's list gets
    // a plain pointer while this body keeps ownership. The test comes before the entity check, so
    // a decal is queued even without a model.
    if (pass == 0 && m_pLightingDecal && m_pLightingDecal->m_bAlive && g_pBLTerrain)
        g_pBLTerrain->m_UnfoggedDecals.push_back(m_pLightingDecal);
    if (!m_pEntity)
        return;
    const std::uint32_t flags = m_pEntity->GetFlags();
    // The render flags are static, shared by every ZKObjectX. They are read before drawing and
    // restored after it, or the gathering flag would leak into models drawn later. The entity's
    // own flags are restored the same way.
    const std::int32_t renderFlags = Zelkor::ZKObjectX::GetRenderFlags();
    if (s_bGatherInstances)
        Zelkor::ZKObjectX::SetRenderFlags(renderFlags | Zelkor::ZKObjectX::GatherInstancesFlag);
    m_pEntity->Render();
    Zelkor::ZKObjectX::SetRenderFlags(renderFlags);
    m_pEntity->Flags = flags;
}

void BLChrEntity::StartBlink() {
    m_fBlinkStart = m_fBlinkToggle = GameTime();
}

void BLChrEntity::UpdateBlink() {
    const float now = GameTime();
    // The end is tested before the toggle, so the blink finishes in the off state whatever the
    // toggles left.
    if (now - m_fBlinkStart >= BlinkSeconds) {
        m_bBlinking = false;
        m_bBlinkOn = false;
        return;
    }
    if (now - m_fBlinkToggle >= BlinkToggleSeconds) {
        m_bBlinkOn = !m_bBlinkOn;
        // The next toggle counts from this frame, not from the planned moment: a toggle made at
        // 0.35 seconds puts the next one at 0.65 or later.
        m_fBlinkToggle = now;
    }
}

void BLChrEntity::ShowGroundDecal(float red, float green, float blue, float alpha,
                                  const D3DXVECTOR3& position, float fadeSpeed) {
    if (!m_pLightingDecal)
        return;
    if (m_pLightingDecal->m_pMaterial)
        m_pLightingDecal->m_pMaterial->SetColor(red, green, blue);
    if (m_pLightingDecal->m_pDecal)
        m_pLightingDecal->m_pDecal->SetAlpha(alpha);
    // Marking the decal alive is what lets Render queue it; CreateLightingDecal leaves it off.
    m_pLightingDecal->m_fFadeSpeed = fadeSpeed;
    m_pLightingDecal->m_bAlive = true;
    const D3DXVECTOR3 offset = m_pLightingDecal->m_vPosition - position;
    // An offset of (100, 0, 100) gives 20000 and the decal stays; (150, 0, 100) gives 32500 and it
    // moves.
    if (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z > DecalMoveDistanceSquared)
        m_pLightingDecal->SetPosition(position);
}

void BLChrEntity::UpdateMiniMapMarker() {
    BLMiniMap* minimap = g_pMatchUI ? g_pMatchUI->GetMiniMap() : nullptr;
    if (!g_pBLTerrain || !minimap)
        return;
    const float size = float(g_pBLTerrain->WorldScale()) * float(g_pBLTerrain->GridWidth());
    const D3DXVECTOR3& p = m_vPosition;
    // Written as a negated test so that a position that is not a number is refused too. The
    // borders themselves count as outside, and m_nMiniMapMarker then keeps its earlier value.
    if (!(p.x > 0.0f && p.z > 0.0f && p.x < size && p.z < size))
        return;
    // The index is kept so that the destructor can find the sprite and take its texture away.
    m_nMiniMapMarker =
        minimap->AddSprite(m_bUsePointAhead ? m_vPointAhead : m_vPosition, m_pMarkerTexture, 0.4f,
                           m_bSelected ? m_MarkerSelectedColor : m_MarkerNormalColor);
}

void BLChrEntity::UpdateModelExtents() {
    if (!m_pEntity)
        return;
    if (m_pCharacter && m_pCharacter->m_nFormat == 1) {
        // The box follows the current pose only after a zero-time animation
        // that nothing culls.
        m_pEntity->SetFlags(NoCullFlag, 0);
        m_pEntity->Animate(0.0f);
        m_pEntity->SetFlags(NoCullFlag, 1);
    }
    if (const Zelkor::ZKBoundingBox* box = m_pEntity->GetBoundingBox())
        m_vModelExtents = box->Max - box->Min;
}

// ---- Creation and persistence ----

BLCharacter* BLChrEntity::CreateCharacterEntity(const std::string& name,
                                                const std::string& characterName) {
    // m_CharacterName must already hold the same name as characterName, as Load and CopyFrom see
    // to: the search compares the member, the loading uses the parameter. Characters without a
    // model are passed over.
    BLCharacter* character = nullptr;
    if (g_pWorldScene)
        for (BLCharacter* known : g_pWorldScene->Characters())
            if (known && known->m_pModel && known->m_Name == m_CharacterName) {
                character = known;
                break;
            }
    if (!character) {
        auto* loaded = new BLCharacter();
        // A character whose model fails is not kept: the next entity of that
        // name tries again, and no list holds a character without a model.
        if (!loaded->LoadFromFile(characterName) || !g_pWorldScene) {
            delete loaded;
            return nullptr;
        }
        character = loaded;
        g_pWorldScene->AddCharacter(loaded);
    }
    // Made before the old entity is deleted, so that a failure here leaves the body with its
    // earlier entity and character.
    Zelkor::ZKEntityX* entity = ZK.CreateEntityX(character->m_pModel, name.c_str());
    if (!entity)
        return nullptr;
    ZK.DeleteResource(m_pEntity); // a second creation replaces the first
    m_pEntity = entity;
    m_pCharacter = character;
    m_pEntity->SetFlags(SphereCullFlag, 0);
    m_pEntity->MotionFlag = 1;
    // The body gets its own copies of the colours, so a change to them does not reach other bodies
    // of this character. The texture pointers are borrowed; the destructor does not release them.
    m_pMarkerTexture = character->m_pMarkerTexture;
    m_MarkerNormalColor = character->m_MarkerNormalColor;
    m_MarkerSelectedColor = character->m_MarkerSelectedColor;
    m_pDecalTexture = character->m_pSecondDecalTexture;
    m_DecalNormalColor = character->m_DecalNormalColor;
    m_DecalSelectedColor = character->m_DecalSelectedColor;
    m_DecalNotSelColor = character->m_DecalNotSelColor;
    return character;
}

void BLChrEntity::CreateLightingDecal() {
    if (!m_pCharacter || m_pCharacter->m_LightingDecalTextureName.empty())
        return;
    // Needs m_pCharacter and m_fLightingDecalSize, which is why Load and CopyFrom call this last.
    // A repeated call replaces the earlier decal.
    delete m_pLightingDecal;
    m_pLightingDecal = new BLStaticTerrainDecal();
    m_pLightingDecal->Setup(m_pCharacter->m_LightingDecalTextureName, "", "", m_fLightingDecalSize,
                            m_fLightingDecalSize, 0.0f);
    m_pLightingDecal->DisableLighting();
    m_pLightingDecal->m_bLightSource = true;
    m_pLightingDecal->UseTerrainLighting();
    m_pLightingDecal->m_bAlive = false; // drawn once ShowGroundDecal asks
}

void BLChrEntity::Load(TXMLNode* node) {
    if (!node)
        return;
    // Both names are set first because CreateCharacterEntity looks for the character by the
    // member.
    m_Name = node->GetAttribute("Name", "");
    m_CharacterName = node->GetAttribute("CharacterName", "");
    if (!CreateCharacterEntity(m_Name, m_CharacterName)) {
        ZK.FatalError("CreateZKChrEntity() failed", "Error");
        return;
    }
    m_fAnimSpeed = node->GetChildFloat("CurrentAnimSpeed", 1.0f);
    m_bMovable = node->GetChildBool("Movable", false);
    m_fVelocity = node->GetChildFloat("Velocity", 10.0f);
    m_fVelocityNet = node->GetChildFloat("VelocityNet", -1.0f);
    m_fRotationSpeed = node->GetChildFloat("RotationSpeed", 10.0f);
    SetPosition(node->GetChildVector3("Position", 0.0f, 0.0f, 0.0f));
    SetRotation(node->GetChildVector3("Rotation", 0.0f, 0.0f, 0.0f));
    SetScale(node->GetChildVector3("Scale", 1.0f, 1.0f, 1.0f));
    m_vLoadedScale = m_vScale;
    // Measured after placement and scale are set, and before the decal sizes, which fall back to
    // the model's x and z extents when the element has none.
    UpdateModelExtents();
    m_fDecalWidth = node->GetChildFloat("DecalWidth", m_vModelExtents.x);
    m_fDecalHeight = node->GetChildFloat("DecalHeight", m_vModelExtents.z);
    m_fLightingDecalSize = node->GetChildFloat("LightingDecalSize", 600.0f);
    CreateLightingDecal();
}

TXMLNode* BLChrEntity::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("ChrEntity");
    node->SetAttribute("Name", m_Name);
    node->SetAttribute("CharacterName", m_CharacterName);
    node->AddChildVector3("Position", m_vPosition);
    node->AddChildVector3("Rotation", m_vRotation);
    node->AddChildVector3("Scale", m_vScale);
    node->AddChildInt("Movable", m_bMovable ? 1 : 0);
    // The engine entity's current speed is preferred; the stored one serves a body without an
    // entity.
    node->AddChildFloat("CurrentAnimSpeed", m_pEntity ? m_pEntity->MotionSpeed : m_fAnimSpeed);
    node->AddChildFloat("RotationSpeed", m_fRotationSpeed);
    node->AddChildFloat("Velocity", m_fVelocity);
    node->AddChildFloat("DecalWidth", m_fDecalWidth);
    node->AddChildFloat("DecalHeight", m_fDecalHeight);
    node->AddChildFloat("LightingDecalSize", m_fLightingDecalSize);
    return node;
}

BLBaseObject* BLChrEntity::CopyFrom(const BLBaseObject* base) {
    const auto* other = dynamic_cast<const BLChrEntity*>(base);
    if (!other)
        return nullptr;
    m_fAnimationSpeed = other->m_fAnimationSpeed;
    m_bShadowCaster = other->m_bShadowCaster;
    m_bShadowReceiver = other->m_bShadowReceiver;
    m_Name = other->m_Name;
    m_CharacterName = other->m_CharacterName;
    if (!CreateCharacterEntity(m_Name, m_CharacterName))
        return nullptr;
    m_fAnimSpeed = other->m_fAnimSpeed;
    // Copies do not move in step.
    m_pEntity->Animate(ZK.Math.GetRandomMinMax(0.0f, 2.0f));
    m_bMovable = other->m_bMovable;
    m_fVelocity = other->m_fVelocity;
    m_fVelocityNet = other->m_fVelocityNet;
    m_fRotationSpeed = other->m_fRotationSpeed;
    // Taken over from the other body instead of being measured again with UpdateModelExtents.
    m_vModelExtents = other->m_vModelExtents;
    SetPosition(other->m_vPosition);
    SetRotation(other->m_vRotation);
    SetScale(other->m_vScale);
    m_vLoadedScale = other->m_vLoadedScale;
    m_fDecalWidth = other->m_fDecalWidth;
    m_fDecalHeight = other->m_fDecalHeight;
    m_fLightingDecalSize = other->m_fLightingDecalSize;
    CreateLightingDecal();
    return this;
}

// ---- The unit model's clock ----

void BLChrEntity::PlayAnimation(int slot, bool loop, float speed) {
    m_iAnimSlot = slot;
    m_bLoop = loop;
    m_fAnimSpeed = speed;
    m_fAnimTime = 0.0f;
}

void BLChrEntity::UpdateAnimation(float seconds) {
    // The clock runs in motion time and is not wrapped for loops. With speed 2 and a length of 1,
    // a motion that does not loop is finished after half a second.
    m_fAnimTime += seconds * m_fAnimSpeed;
}
