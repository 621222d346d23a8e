// Plays and shows what the match recorded: the sound manager takes the cues,
// the camera the shakes of blasts it sees and the points it is sent to, the
// minimap the markers, the
// selection the units it drops or takes and the clicks orders spent, the
// selection and the sounds a pause,
// the animator the rings of orders given at the cursor, the game interface the
// objectives given and done and their minimap marks.
#include "App/Shell/BL_MatchEventsShown.h"

#include <cfloat>

#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_GotoPoint.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_MiniMap.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "Presentation/Sound/BL_SoundManager.h"
#include "UI/Frame/BL_GameUI.h"

namespace BLMatchEventsShown {

namespace {

bool CameraPathRunning() {
    return g_pWorldScene && g_pWorldScene->Camera() && g_pWorldScene->Camera()->IsPathRunning();
}

void Play(const BLSoundCue& cue) {
    if (!g_pBLSoundManager || (cue.QuietOnCameraPath && CameraPathRunning()))
        return;
    g_pBLSoundManager->PlayCue(cue);
}

// Paused, the selection goes off and is remembered, and the world's looping
// sounds and the spoken lines hold still; resumed, both come back.
void ShowPause(bool paused, bool holdSounds) {
    if (g_pBLSelection)
        g_pBLSelection->SetEnabled(!paused, !paused);
    if (holdSounds && g_pBLSoundManager) {
        g_pBLSoundManager->SESoundProxyManager::Pause(paused);
        g_pBLSoundManager->BLOneTimeSoundManager::Pause(paused);
    }
}

} // namespace

void Show(const std::vector<BLMatchEvent>& events, bool fastForward) {
    for (const BLMatchEvent& event : events)
        switch (event.What) {
        case BLMatchEvent::Kind::Sound:
            if (!fastForward)
                Play(event.Cue);
            break;
        case BLMatchEvent::Kind::CameraShake:
            if (g_pWorldScene && g_pWorldScene->Camera() && BLEffects::IsInView(event.At))
                g_pWorldScene->Camera()->Shake(event.Strength, event.Seconds);
            break;
        case BLMatchEvent::Kind::CameraJump:
            if (g_pWorldScene && g_pWorldScene->Camera())
                g_pWorldScene->Camera()->JumpTo(event.At);
            break;
        case BLMatchEvent::Kind::ClickSpent:
            if (g_pBLSelection)
                g_pBLSelection->m_bFrameDone = false;
            break;
        case BLMatchEvent::Kind::MapMarker:
            if (BLMiniMap* map = g_pMatchUI ? g_pMatchUI->GetMiniMap() : nullptr)
                map->AddEventMarker(event.At, event.Size, event.Speed, event.Pulses, event.Colour);
            break;
        case BLMatchEvent::Kind::Paused:
            ShowPause(event.On, event.HoldSounds);
            break;
        case BLMatchEvent::Kind::Deselect:
            if (g_pBLSelection)
                for (BLUnit* unit : event.Units)
                    g_pBLSelection->DeselectUnit(unit, event.Forget);
            break;
        case BLMatchEvent::Kind::Select:
            if (g_pBLSelection)
                g_pBLSelection->SelectUnits(event.Units);
            break;
        case BLMatchEvent::Kind::CursorRing:
            // The cursor has not moved since the orders of this step were read.
            if (g_pBLInput && g_pBLInput->m_vGroundPoint.x != FLT_MAX)
                BLGotoPoint::Show(event.RingColour, g_pBLInput->m_vGroundPoint);
            break;
        case BLMatchEvent::Kind::ObjectiveAdded:
            if (g_pBLGameUI)
                g_pBLGameUI->ShowObjectiveAdded(event.Objective);
            break;
        case BLMatchEvent::Kind::ObjectiveDone:
            if (g_pBLGameUI)
                g_pBLGameUI->ShowObjectiveDone(event.Objective, event.On);
            break;
        case BLMatchEvent::Kind::ObjectiveMark:
            if (g_pBLGameUI)
                g_pBLGameUI->AddObjectiveMarker(event.Objective, event.At.x, event.At.y,
                                                event.At.z);
            break;
        case BLMatchEvent::Kind::ObjectiveUnmark:
            if (g_pBLGameUI)
                g_pBLGameUI->RemoveObjectiveMarker(event.Objective, event.Slot);
            break;
        }
}

} // namespace BLMatchEventsShown
