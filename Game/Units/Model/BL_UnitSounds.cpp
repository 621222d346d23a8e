// The unit's voice and body language: one-shot sounds (selected, born,
// dying), the loops it wants and whether it moves audibly (the application's
// unit pass plays them, App/Shell/BL_UnitSoundPlayers.h), the choice among
// idle, far attack and death variants, the dust emitters on the model's dummy
// points, the see-through lists, the effects switched by the view and the
// debug text the application draws for the selected unit.
#include <cstdio>
#include <cstdarg>

#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Graphics/ZK_Graphics.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Particles/ZK_Particle.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"

using Zelkor::ZK;

namespace {

// Sound events of the unit's own keys.
constexpr int EventSelected = 0, EventBorn = 1, EventDying = 2;

// State event key -> the loop's sound event, searched in this order.
constexpr int LoopTable[4][2] = {{1, 12}, {12, 13}, {13, 13}, {17, 14}};
// The appear state's loop is the shared effect sound "ready": key
// (no unit type, effect kind 14, effect, event 13).
constexpr int NoUnitType = 54, ReadyEffectKind = 14, ReadyKeyEvent = 13;

// Slot choice draws from the s_pSlotRandom hook when one is set and from the engine's generator
// otherwise. The result may be negative, so callers pass it through Mod before using it.
int Random() {
    return BLUnit::s_pSlotRandom ? BLUnit::s_pSlotRandom() : int(ZK.Math.GetRand());
}

// A non-negative remainder, whatever the random source gives.
int Mod(int value, int n) {
    // The language's remainder takes the sign of the dividend: -7 % 5 gives -2, which the next
    // line lifts to 3. Slot numbers built on the result therefore stay within 0 to n - 1; n must
    // be positive.
    const int m = value % n;
    return m < 0 ? m + n : m;
}

void PlayOwnSound(const BLUnit& unit, int event) {
    BLMatchEvents::Cue(unit.GetPosition(), unit.m_iUnitType, BLSoundCue::NoEffect, 0, event);
}

// Declared apart from its body to carry the attribute, which lets the compiler check the arguments
// against the format string as it does for printf.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer text is cut at 255 characters; vsnprintf still terminates it, so a long unit or group
    // name shortens a debug line instead of overrunning the buffer.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

const char* TargetName(const BLUnit* unit) {
    return unit->m_iUnitKind == BLUnitKind::AreaTarget ? "SQUARE_TARGET" : unit->GetTypeName();
}

} // namespace

// ---- One-shot sounds ----

void BLUnit::PlaySelectSound() {
    PlayOwnSound(*this, EventSelected);
}

void BLUnit::PlayReadySound() {
    PlayOwnSound(*this, EventBorn);
}

void BLUnit::PlayDeathSound() {
    PlayOwnSound(*this, EventDying);
}

// ---- Loops ----

void BLUnit::StartLoopSound(int key) {
    // Stays -1 for a state without a loop, so such a key leaves m_LoopSounds untouched. Key 12,
    // for example, finds event 13 and is played with the unit's own type.
    int event = -1;
    for (const auto& entry : LoopTable)
        if (entry[0] == key) {
            event = entry[1];
            break;
        }
    if (event < 0)
        return;
    // Key 13 also finds event 13 in the table, which gets it past the test above, but its sound is
    // the shared one and does not depend on the unit's type.
    if (key == 13)
        WantLoop(key, NoUnitType, ReadyEffectKind, 1, ReadyKeyEvent);
    else
        WantLoop(key, m_iUnitType, BLSoundCue::NoEffect, 0, event);
}

// One entry per state key. The sound is written only when the entry is first made: a later call
// with the same key and other arguments keeps the old sound and just sets Wanted again.
BLUnitLoop& BLUnit::WantLoop(int key, int objectClass, int effectKind, int effect, int event) {
    auto [it, added] = m_LoopSounds.try_emplace(key);
    if (added) {
        it->second.ObjectClass = objectClass;
        it->second.EffectKind = effectKind;
        it->second.Effect = effect;
        it->second.Event = event;
    }
    it->second.Wanted = true;
    return it->second;
}

// The entry stays in the map with its sound, ready for the next WantLoop. Playing is left as it is
// here and follows in UpdateLoopSounds. A key that was never started is ignored.
void BLUnit::StopLoopSound(int key) {
    auto it = m_LoopSounds.find(key);
    if (it != m_LoopSounds.end())
        it->second.Wanted = false;
}

void BLUnit::UpdateLoopSounds() {
    // Without a game process the unit counts as not paused. The pause silences only the movement
    // sound through m_bMoving; the loops below follow Wanted whether paused or not.
    const bool paused = g_pBLGameProcess && g_pBLGameProcess->IsPaused();
    m_bMoving = m_iUnitState == BLUnitState::Move && !m_bHidden && !m_bPathRequested && !paused &&
                IsTargetable() && !IsSiegeMode() && GetOwnership() != BLOwnership::Outside &&
                !m_bInTransport && !m_bInvisible && !IsInStasis();
    // A loop started or stopped later in the update plays so from the next one.
    for (auto& [key, loop] : m_LoopSounds)
        loop.Playing = loop.Wanted;
}

// ---- Slot choice ----

int BLUnit::ChooseIdleSlot() {
    // Slots 3 and 4 serve infantry on slowing ground and any unit in siege mode. Slot 3 is
    // returned without asking whether it exists; 4 joins the draw only when the model has it.
    if ((m_iUnitKind == BLUnitKind::Infantry && GetTerrainSpeedFactor() < 1.0f) || IsSiegeMode())
        return HasAnimation(4) ? 3 + Mod(Random(), 2) : 3;
    // With both variants present, slots 1 and 2 come up about one time in ten each and slot 0 the
    // other eight. The animation is tested before the draw, so a model without slot 1 takes no
    // random number here; reordering the tests would shift the sequence for later draws.
    if (HasAnimation(1) && Mod(Random(), 5) == 0)
        return HasAnimation(2) ? 1 + Mod(Random(), 2) : 1;
    return 0;
}

int BLUnit::ChooseFarAttackSlot() {
    // Infantry that is slowed by the ground or was lately under fire uses the pair 12 and 13;
    // every other case uses 10 and 11. In both pairs the second slot is optional and the first is
    // the fallback.
    if (m_iUnitKind == BLUnitKind::Infantry &&
        (GetTerrainSpeedFactor() < 1.0f || m_fUnderFireTimer > 0.0f))
        return HasAnimation(13) ? 12 + Mod(Random(), 2) : 12;
    return HasAnimation(11) ? 10 + Mod(Random(), 2) : 10;
}

int BLUnit::ChooseDeathSlot() {
    // Slot 16 is considered only when 15 exists, since the draw needs consecutive slots. With all
    // three, a random 7 gives 7 mod 3 = 1, so slot 15.
    if (!HasAnimation(15))
        return 14;
    return HasAnimation(16) ? 14 + Mod(Random(), 3) : 14 + Mod(Random(), 2);
}

// ---- Dust emitters ----

void BLUnit::SetDummyEmitters(int templateIndex) {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    for (Zelkor::ZKEmitter*& emitter : m_DummyEmitters) {
        // The manager's m_pDummyEmitter is not this unit's to remove, so a slot holding it is
        // merely cleared. Without a manager the pointers are dropped with no removal.
        if (emitter && manager && emitter != manager->m_pDummyEmitter)
            manager->RemoveEmitter(emitter);
        emitter = nullptr;
        // A negative index leaves every slot null, which is how the dust is switched off;
        // GetSurfaceEmitterTemplate returns -1 for a surface it cannot look up.
        if (templateIndex >= 0 && manager)
            emitter = manager->CreateEmitter(nullptr, templateIndex);
    }
    m_iEmitterTemplate = templateIndex;
}

void BLUnit::UpdateDummyEmitters() {
    // Emitter i belongs to dummy point i; the loop ends at the shorter of the two lists.
    for (std::size_t i = 0; i < m_DummyEmitters.size() && i < m_DummyPoints.size(); ++i) {
        Zelkor::ZKEmitter* emitter = m_DummyEmitters[i];
        const D3DXMATRIX* matrix = m_DummyPoints[i];
        // The manager's dummy emitter is passed over because it is not the unit's own: placing it
        // here would change it for whoever else holds it.
        if (!emitter || !matrix ||
            (g_pBLParticleSystemManager && emitter == g_pBLParticleSystemManager->m_pDummyEmitter))
            continue;
        // The fourth row of a Direct3D matrix holds the translation, here the dummy point's place.
        const D3DXVECTOR3 position(matrix->_41, matrix->_42, matrix->_43);
        emitter->Origin = emitter->CurrentPosition = position;
        emitter->SetRotationMatrix(*matrix);
        // The emitter is set anew from the matrix at each call, so it is given no motion of its
        // own to carry it off the point.
        emitter->Velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        emitter->SetSkipUpdate(m_bHidden);
    }
}

int BLUnit::GetSurfaceEmitterTemplate(int surfaceType) const {
    // The sign is tested before the cast, as a negative number would turn into a huge index. With
    // 4 layers, types 0 to 3 are looked up and 4 gives -1.
    if (!g_pBLTerrain || surfaceType < 0 ||
        std::size_t(surfaceType) >= g_pBLTerrain->m_Layers.size())
        return -1;
    return g_pBLTerrain->m_Layers[std::size_t(surfaceType)].iDustParticleSystem;
}

void BLUnit::QueueTransparent(BLUnitRoster* owner) {
    // The see-through units, and those whose model carries the late-list mark:
    // the depth pass draws them again.
    const Zelkor::ZKRenderElement* model = m_pModel ? m_pModel->m_pEntity : nullptr;
    // A unit at alpha 1 is queued only for the mark on its model; any lower alpha is enough by
    // itself.
    if (!owner || (m_fAlpha >= 1.0f && !BLWorldScene::HasLateListMark(model)))
        return;
    if (IsTargetable())
        owner->m_UnitArray.push_back(this);
    else
        owner->m_DrawnDeadUnits.push_back(this);
}

// ---- Effects in view ----

void BLUnit::UpdateEffectsInView() {
    // Repeated at each call for a unit that is no longer targetable, whatever m_bEffectsOn says.
    if (!IsTargetable())
        HideEffects();
    // Outside units leave early, so the effects are hidden once on the change and cannot be
    // switched on again below until the ownership changes.
    if (GetOwnership() == BLOwnership::Outside) {
        if (m_bEffectsOn) {
            m_bEffectsOn = false;
            HideEffects();
        }
        return;
    }
    const bool shown = !m_bInvisible && m_bAudible;
    if (shown) {
        if (!m_bEffectsOn) {
            m_bEffectsOn = true;
            // Hiding dropped the effects of the current state, so its event is sent again when the
            // unit comes back into view. m_bEffectsOn limits this to the moment of change; without
            // it the event would go out at every call.
            if (IsTargetable())
                BroadcastEvent(ToInt(m_iUnitState), false);
        }
    } else if (m_bEffectsOn) {
        m_bEffectsOn = false;
        HideEffects();
    }
}

// ---- Debug text ----

std::vector<std::pair<int, std::string>> BLUnit::GetDebugLines() const {
    // Each pair is a vertical offset in pixels from the top of the block, and the text.
    // GetDebugInfo does the drawing, so the lines can be read without any graphics.
    std::vector<std::pair<int, std::string>> lines;
    lines.emplace_back(0, Format("Type(Name,ID,LoadId): %s (%s, %i, %s)", GetTypeName(),
                                 m_sName.c_str(), m_iAIIndex, GetIdString().c_str()));
    lines.emplace_back(10, Format("Player:        %i", m_iPlayer));
    lines.emplace_back(
        20, Format("Combat Side:   %s", BLAllUnits::GetCombatSideName(enCombatSide).c_str()));
    lines.emplace_back(30, Format("Max Health[A]: %.0f [%i]", double(m_fMaxHealth), m_iMaxArmor));
    if (IsTargetable())
        lines.emplace_back(
            40, Format("Health[A]:     %.0f [%i(%i)]", double(m_fHealth), m_iArmor, m_iMinArmor));
    else
        lines.emplace_back(40, "Health:        DEAD");
    lines.emplace_back(60, m_fAttackRadiusNear > 0.0f
                               ? Format("Attack Near:   %.0f", double(m_fAttackRadiusNear))
                               : std::string("Attack Near:   N/A"));
    const float range = GetAttackRange();
    lines.emplace_back(70, range > 0.0f ? Format("Attack Far:    %.0f", double(range))
                                        : std::string("Attack Far:    N/A"));
    // Any one of these shows "(Wait)": an attack pause, finish points left, a path still requested
    // or an echelon set.
    const bool waiting =
        m_fAttackPause > 0.0f || !m_FinishPoints.empty() || m_bPathRequested || m_iEchelon != -1;
    // The time comes from the entity when it has an animation controller, else from the model's
    // own clock, and is 0 without a model.
    const Zelkor::ZKEntityX* entity = m_pModel ? m_pModel->m_pEntity : nullptr;
    const double animationTime = entity && entity->AnimController ? entity->MotionTime
                                 : m_pModel                       ? double(m_pModel->m_fAnimTime)
                                                                  : 0.0;
    lines.emplace_back(80, Format("State [Anim]:  %s %s %s [%s(%.1f)]",
                                  BLAllUnits::GetStateName(m_iUnitState), waiting ? "(Wait)" : "",
                                  m_bHold ? "(Hold)" : "",
                                  BLAllUnits::GetAnimationName(m_iCurrentSlot), animationTime));
    const BLGroup* group = g_pBLAI ? g_pBLAI->FindGroupById(m_iGroupNumber) : nullptr;
    lines.emplace_back(90, group ? Format("Group,Squad:   %s (%i), %i", group->m_sName.c_str(),
                                          m_iGroupNumber, m_iSquad)
                                 : Format("Group,Squad: NOT DEFINED, %i", m_iSquad));
    lines.emplace_back(100, Format("Active:        %i; WaitTime %g", ToInt(GetOwnership()),
                                   double(m_fAttackPause)));
    const D3DXVECTOR3 p = GetPosition();
    const BLPathFinder* finder = g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
    // The fallback covers a missing path finder and a cell size of zero, which would otherwise
    // divide the position below. On cells 100 wide, x = 250 shows as cell 2.
    const float sx = finder && finder->m_fCellSizeX > 0.0f ? finder->m_fCellSizeX : PathCellWidth;
    const float sz = finder && finder->m_fCellSizeZ > 0.0f ? finder->m_fCellSizeZ : PathCellWidth;
    lines.emplace_back(120, Format("Position:      %.0f, %.0f, %.0f [%d,%d]", double(p.x),
                                   double(p.y), double(p.z), int(p.x / sx), int(p.z / sz)));
    lines.emplace_back(
        130, Format("Rotation:      %.2f", double(m_pModel ? m_pModel->m_vRotation.y : 0.0f)));
    if (const BLUnit* enemy = GetCurrentEnemy())
        lines.emplace_back(170, Format("Enemy:         %s", TargetName(enemy)));
    if (const BLUnit* target = GetMousePointUnit())
        lines.emplace_back(180, Format("MPUnit:        %s", TargetName(target)));
    // Position i stands for player i and shows the last digit of its number when the bit is set:
    // bits 0 and 1 give "01" followed by dashes, and bit 11 would show 1. The limit of 31 keeps
    // the shift clear of the sign bit.
    std::string seen = "--------------";
    for (std::size_t i = 0; i < seen.size() && i < 31; ++i)
        if (m_iVisibleBits & (1 << i))
            seen[i] = char('0' + i % 10);
    lines.emplace_back(190, "VisibleForP:   " + seen);
    return lines;
}

void BLUnit::GetDebugInfo() {
    Zelkor::ZKGraphics& graphics = ZK.Graphics;
    if (g_pBLAI)
        graphics.SetColor(g_pBLAI->m_DebugColors[BLAI::UnitParametersColor]);
    // The block starts 160 pixels above the middle of the screen: at a height of 1080 that is 380,
    // and the line with offset 190 lands at 570.
    const int top = g_GameSettings.r_ScreenHeight / 2 - 160;
    for (const auto& [offset, text] : GetDebugLines())
        graphics.printf(10, top + offset, "%s", text.c_str());
}
