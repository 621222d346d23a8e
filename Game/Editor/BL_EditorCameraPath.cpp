// Camera-path editing: points taken from the active camera's view, preview,
// play, reset, save and load of the application's edited path.
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Scene/ZK_Camera.h"
#include "Editor/BL_Editor.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Camera/BL_CameraPath.h"

namespace {

// The path belongs to the world scene, so this pointer is fetched anew for each command and is
// null when there is no scene.
BLCameraPath* EditedPath() {
    return g_pWorldScene ? &g_pWorldScene->GetCameraPath() : nullptr;
}

BLCamera* ActiveCamera() {
    return g_pWorldScene ? g_pWorldScene->Camera() : nullptr;
}

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// Pairs of label and pattern separated by null characters, with an extra null ending the list. It
// has to stay a char array: a conversion that stops at the first null would lose the pattern.
constexpr char CameraFilter[] = "Camera Files (*.xml)\0*.xml\0\0";

} // namespace

// The stored pointer is only compared with the path's points, not dereferenced, so it may refer to
// a point that has been freed. The other commands go through here instead of using
// m_pSelectedPathPoint directly.
BLCameraPathPoint* BLEditor::SelectedPathPoint() const {
    BLCameraPath* path = EditedPath();
    if (!path || !m_pSelectedPathPoint)
        return nullptr;
    for (BLCameraPathPoint* point : path->m_Points)
        if (point == m_pSelectedPathPoint)
            return point;
    return nullptr; // a point no longer in the path is no selection
}

// Does one of two things: with a selected point it switches the preview on or off, without one it
// appends a point at the current view.
void BLEditor::AddOrPreviewCameraPathPoint() {
    BLCameraPath* path = EditedPath();
    BLCamera* camera = ActiveCamera();
    if (!path || !camera || !camera->GetEngineCamera())
        return;
    if (BLCameraPathPoint* selected = SelectedPathPoint()) {
        // Ending the preview only drops the flag; the camera stays where the preview put it.
        if (m_bPreviewingPoint) {
            m_bPreviewingPoint = 0;
            return;
        }
        m_bPreviewingPoint = 1;
        // The preview is shown through the FPS camera when there is one, so it is made current
        // before the point's matrix is applied.
        if (g_pWorldScene->FPSCamera() && camera != g_pWorldScene->FPSCamera()) {
            camera = g_pWorldScene->FPSCamera();
            g_pWorldScene->SetCamera(camera);
            if (camera->GetEngineCamera())
                camera->GetEngineCamera()->SetActive();
        }
        camera->SetFromMatrix(selected->m_Matrix);
        return;
    }
    // One key press adds one point: the key handler fires once per press, so
    // no pause of the frame loop is needed.
    const Zelkor::ZKCamera* view = camera->GetEngineCamera();
    // The path takes over this object: ResetCameraPath deletes the points it finds there.
    auto* point = new BLCameraPathPoint;
    // The axes are brought to unit length so that the matrix holds rotation and position but no
    // scale.
    const D3DXVECTOR3 right = Normalised(view->Side);
    const D3DXVECTOR3 up = Normalised(view->UpVector);
    const D3DXVECTOR3 ahead = Normalised(view->Direction);
    // Rows are right, up, ahead and position, the row-vector layout of Direct3D, with the
    // translation in the last row.
    point->m_Matrix =
        D3DXMATRIX(right.x, right.y, right.z, 0.0f, up.x, up.y, up.z, 0.0f, ahead.x, ahead.y,
                   ahead.z, 0.0f, view->Position.x, view->Position.y, view->Position.z, 1.0f);
    point->m_fFOV = view->FieldOfView;
    point->m_fSpeed = 1.0f;
    point->m_fDelayTime = 0.0f;
    path->AddPoint(point);
}

// Acts as a toggle: while the active camera is flying a path this ends the flight, otherwise it
// starts one.
void BLEditor::PlayCameraPath() {
    BLCameraPath* path = EditedPath();
    BLCamera* camera = ActiveCamera();
    if (!path || !camera)
        return;
    if (camera->m_pPlayingPath) {
        BLCameraPath* playing = camera->m_pPlayingPath;
        // Puts the path in its finished state: the index is one past the last point (5 for five
        // points) and the segment is complete.
        playing->m_iCurrentPoint = static_cast<int>(playing->m_Points.size());
        playing->m_fSegmentT = 1.0f;
        return;
    }
    if (path->m_Points.empty())
        return; // nothing to fly
    // Flight begins at the selected point, or at the first when none is selected.
    int start = 0;
    if (BLCameraPathPoint* selected = SelectedPathPoint())
        for (size_t i = 0; i < path->m_Points.size(); ++i)
            if (path->m_Points[i] == selected)
                start = static_cast<int>(i);
    path->m_iCurrentPoint = start;
    path->m_fSegmentT = 0.0f;
    // The starting point's own delay is loaded here, so it applies before the camera moves off.
    // The index is valid because an empty path has already returned.
    path->m_fRemainingDelay = path->m_Points[static_cast<size_t>(start)]->m_fDelayTime;
    if (camera->GetEngineCamera())
        camera->StartCameraPath(path);
    // Cleared only now, since the start index above was found from the selection.
    m_pSelectedPathPoint = nullptr;
    m_bPreviewingPoint = 0;
}

void BLEditor::ResetCameraPath() {
    BLCameraPath* path = EditedPath();
    // The selection goes first, and even without a path, so it cannot outlive the points deleted
    // below.
    m_pSelectedPathPoint = nullptr;
    m_bPreviewingPoint = 0;
    if (!path)
        return;
    // The path is marked as finished before its points are freed, then rewound to an empty start
    // once the list is cleared.
    path->m_iCurrentPoint = static_cast<int>(path->m_Points.size());
    path->m_fSegmentT = 1.0f;
    for (BLCameraPathPoint* point : path->m_Points)
        delete point;
    path->m_Points.clear();
    path->m_bUseSplines = false;
    path->m_iCurrentPoint = 0;
    path->m_fSegmentT = 0.0f;
}

void BLEditor::SaveCameraPathAs() {
    BLCameraPath* path = EditedPath();
    if (!path)
        return;
    const std::string file = BL_Util::SaveFileDialog(
        "Camera_Path.xml", CameraFilter, "Save camera path file as...", UserLevelFolder());
    // An empty name means no file was chosen, and nothing is written.
    if (!file.empty())
        path->Save(file);
}

void BLEditor::OpenCameraPath() {
    BLCameraPath* path = EditedPath();
    if (!path)
        return;
    const std::string file = BL_Util::OpenFileDialog("", CameraFilter, "Open Camera Path File...",
                                                     g_GameSettings.LevelDir);
    if (!file.empty())
        path->Load(file);
    // The selection is dropped even when no file was chosen, as loading may have replaced the
    // points it referred to.
    m_pSelectedPathPoint = nullptr;
    m_bPreviewingPoint = 0;
}

void BLEditor::SelectNextCameraPathPoint(bool next) {
    BLCameraPath* path = EditedPath();
    if (!path)
        return;
    const BLCameraPathPoint* selected = SelectedPathPoint();
    // selected may be null here, so both lookups must accept a null point. When they find nothing
    // the current selection stays.
    BLCameraPathPoint* other = next ? path->GetNextPoint(selected) : path->GetPrevPoint(selected);
    if (!other)
        return;
    m_pSelectedPathPoint = other;
    BLCamera* camera = ActiveCamera();
    // The camera follows the selection only during a preview; otherwise stepping through the
    // points leaves the view alone.
    if (m_bPreviewingPoint && camera)
        camera->SetFromMatrix(other->m_Matrix);
}

void BLEditor::DuplicateSelectedCameraPathPoint() {
    BLCameraPath* path = EditedPath();
    // path needs no test of its own: SelectedPathPoint returns a point only when the path exists.
    if (BLCameraPathPoint* selected = SelectedPathPoint())
        path->InsertCopyBefore(selected);
}

void BLEditor::DeleteSelectedCameraPathPoint() {
    BLCameraPath* path = EditedPath();
    if (BLCameraPathPoint* selected = SelectedPathPoint()) {
        path->RemovePoint(selected); // frees it
        // Without this, a later point allocated at the same address would appear to be selected.
        m_pSelectedPathPoint = nullptr;
        m_bPreviewingPoint = 0;
    }
}

// Both arguments are amounts to add, not new values: a speed of 1 changed by 0.5 becomes 1.5, and
// negative amounts lower it.
void BLEditor::ChangeSelectedPathPoint(float speed, float delay) {
    if (BLCameraPathPoint* selected = SelectedPathPoint()) {
        selected->m_fSpeed += speed;
        selected->m_fDelayTime += delay;
    }
}

// The setting belongs to the path rather than to the editor, and ResetCameraPath switches it off
// again.
void BLEditor::ToggleCameraPathSplines() {
    if (BLCameraPath* path = EditedPath())
        path->m_bUseSplines = !path->m_bUseSplines;
}
