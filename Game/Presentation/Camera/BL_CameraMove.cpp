// Camera moves: the element, switching a move on and off with what it takes
// from the player meanwhile, and the flight from point to point.
#include "Presentation/Camera/BL_CameraMove.h"

#include "Foundation/Data/BL_SaveChecks.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

// A camera set in s_pCamera goes before the scene's; the result may be null, which the callers
// check.
BLCamera* Camera() {
    if (BLCameraMove::s_pCamera)
        return BLCameraMove::s_pCamera;
    return g_pWorldScene ? g_pWorldScene->Camera() : nullptr;
}

namespace BLCameraMoveFile {

float GameTime() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

} // namespace BLCameraMoveFile

void Report(const char* text) {
    BL_Util::GetMainLog().Error("%s", text);
    Zelkor::ZK.FatalError(text, "Error");
}

// The player's input, selection and HUD while a move runs (off) and after
// (on); the selection is remembered and given back. With its panel hidden the
// HUD shows the cinematic bands.
void SetPlayerControl(bool on) {
    if (g_pBLInput)
        g_pBLInput->m_bEnabled = on;
    // Only a change is passed on, so a repeated call with the same value leaves the remembered
    // selection alone.
    if (g_pBLSelection && g_pBLSelection->m_bEnabled != on)
        g_pBLSelection->SetEnabled(on, true);
    if (Zelkor::ZKGUIWindow* hud = Zelkor::ZK.GUI.Desktop.FindWindowA("HUDMainPanelWindow")) {
        if (on && !hud->Visible)
            hud->Show();
        else if (!on && hud->Visible)
            hud->Hide();
    }
}

} // namespace

void BLCameraMove::Load(TXMLNode* node) {
    if (!node)
        return;
    m_sName = node->GetAttribute("Name", "");
    // The three lists are filled together and share one index, so they must stay equally long.
    m_Points.clear();
    m_Speeds.clear();
    m_Times.clear();
    for (TXMLNode* point : TXMLGetChildren(node->FindChild("TimePoints"))) {
        m_Points.push_back(point->GetChildVector3("Point", 0.0f, 0.0f, 0.0f));
        const float speed = point->GetChildFloat("Speed", 0.0f);
        if (!BLSaveChecks::CameraSpeed(speed))
            Report("BLCameraMove::Load, Speed < 0!!!");
        m_Speeds.push_back(speed);
        m_Times.push_back(point->GetChildFloat("Time", 0.0f));
    }
    // Comes last because SetActive refuses a move without points; an active one starts at once.
    SetActive(node->GetChildBool("Active", false));
}

// The flight's progress is not written, so a move saved as active starts again at its first point
// when loaded.
TXMLNode* BLCameraMove::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("CameraMove");
    node->SetAttribute("Name", m_sName);
    node->AddChildBool("Active", m_bActive);
    TXMLNode* points = node->AddChild("TimePoints");
    for (std::size_t i = 0; i < m_Points.size(); ++i) {
        TXMLNode* point = points->AddChild("TimePoint");
        point->AddChildVector3("Point", m_Points[i]);
        point->AddChildFloat("Speed", m_Speeds[i]);
        point->AddChildFloat("Time", m_Times[i]);
    }
    return node;
}

void BLCameraMove::SetActive(bool active) {
    m_bActive = active;
    // Switching off frees the shared state for the next move and gives control back, but leaves
    // the camera where it is; only a finished flight jumps back, in Update.
    if (!active) {
        s_iCameraMoveState = Idle;
        SetPlayerControl(true);
        return;
    }
    if (m_Points.empty()) {
        m_bActive = false; // nothing to fly: input, selection and HUD stay
        return;
    }
    BLCamera* camera = Camera();
    if (camera && camera->m_pCamera)
        m_vSavedLookPoint = camera->m_pCamera->Target;
    m_bReturn = true;
    // The state is shared by all moves, so anything but idle means a flight is still under way.
    if (s_iCameraMoveState != Idle)
        Report("BLCameraMove::SetActive, Camera already in move state!!!");
    m_iCurrent = 0;
    SetPlayerControl(false);
}

// Each call makes at most one state change, so every stage takes its own tick. A point with time 2
// reached at game time 10 waits until 12, the state turns idle, and the next point is started one
// tick later. The argument is ignored, as the wait is measured in game time.
bool BLCameraMove::Update(float) {
    if (!m_bActive || m_iCurrent >= m_Points.size())
        return true;
    BLCamera* camera = Camera();
    switch (s_iCameraMoveState) {
    case Idle:
        if (camera)
            camera->FlyTo(m_Points[m_iCurrent], m_Speeds[m_iCurrent]);
        s_iCameraMoveState = Moving;
        break;
    case Moving:
        // Without a camera nothing is flying, so the move goes straight on to its wait.
        if (camera && camera->IsFlying())
            break;
        s_iCameraMoveState = Waiting;
        m_fArrivedAt = BLCameraMoveFile::GameTime();
        m_fWait = m_Times[m_iCurrent];
        break;
    default:
        if (BLCameraMoveFile::GameTime() - m_fArrivedAt < m_fWait)
            break;
        s_iCameraMoveState = Idle;
        if (++m_iCurrent < m_Points.size())
            break;
        // The jump to the look point saved at the start comes before control goes back to the
        // player.
        if (camera && m_bReturn)
            camera->JumpTo(m_vSavedLookPoint);
        SetActive(false);
        break;
    }
    return true;
}
