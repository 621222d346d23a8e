// Camera-path editing on the application's edited path: points from the
// camera's view, speed and delay steps, copies and removal, play and stop,
// reset, and the save and open commands through the dialog answer queue.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "App/Shell/BL_GameApplication.h"
#include "Core/Scene/ZK_Camera.h"
#include "Editor/BL_Editor.h"
#include "Game/Foundation/UserFolders.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Camera/BL_CameraPath.h"
#include "Presentation/Input/BL_Input.h"

namespace {

// Runs the camera-path commands of an editor built without arguments and reads the results from
// the application's path, the camera and the editor's selection fields. The fixture lends its
// camera to the application for one test and gives it a known view. Points are made from that
// view, then changed, flown or written to a file. File dialogs take their replies from a queue, so
// a reply has to be pushed before the command that asks for it.
class EditorCameraPath : public ::testing::Test {
protected:
    void SetUp() override {
        app.m_pCamera = &camera;
        Zelkor::ZKCamera& view = *camera.GetEngineCamera();
        // The three axes have lengths 2, 3 and 0.5 on purpose: a point that copied them unscaled
        // would fail the check for unit rows.
        view.Position = D3DXVECTOR3(100, 200, 300);
        view.Side = D3DXVECTOR3(2, 0, 0);
        view.UpVector = D3DXVECTOR3(0, 3, 0);
        view.Direction = D3DXVECTOR3(0, 0, 0.5f);
        view.FieldOfView = 0.9f;
    }
    void TearDown() override {
        // Members are destroyed in reverse order, so the camera goes before the application;
        // clearing the pointer keeps the application from holding a dead camera.
        app.m_pCamera = nullptr;
        ClearDialogAnswers();
    }
    BLCameraPath& path() { return app.m_CameraPath; }

    UserFolders Folders;
    BLGameApplication app;
    BLInput input;
    BLCamera camera{"Free"};
    BLEditor editor;
};

TEST_F(EditorCameraPath, SpaceAddsPointsFromTheCameraWithNormalisedRows) {
    for (int i = 0; i < 3; ++i)
        editor.AddOrPreviewCameraPathPoint();
    ASSERT_EQ(path().m_Points.size(), 3u);
    for (const BLCameraPathPoint* p : path().m_Points) {
        const D3DXMATRIX& m = p->m_Matrix;
        // Side (2,0,0), up (0,3,0) and direction (0,0,0.5) become rows of length 1 with w 0, while
        // the position goes unscaled into the fourth row with w 1.
        EXPECT_EQ(D3DXVECTOR4(m._11, m._12, m._13, m._14), D3DXVECTOR4(1, 0, 0, 0));
        EXPECT_EQ(D3DXVECTOR4(m._21, m._22, m._23, m._24), D3DXVECTOR4(0, 1, 0, 0));
        EXPECT_EQ(D3DXVECTOR4(m._31, m._32, m._33, m._34), D3DXVECTOR4(0, 0, 1, 0));
        EXPECT_EQ(D3DXVECTOR4(m._41, m._42, m._43, m._44), D3DXVECTOR4(100, 200, 300, 1));
        EXPECT_EQ(p->m_fFOV, 0.9f);
        EXPECT_EQ(p->m_fSpeed, 1.0f);
        EXPECT_EQ(p->m_fDelayTime, 0.0f);
    }
    EXPECT_NE(path().m_Points[0], path().m_Points[1]);
}

TEST_F(EditorCameraPath, SpeedDelayCopyAndRemoveNeedASelectedPoint) {
    editor.ChangeSelectedPathPoint(-0.1f, 0.0f); // nothing selected, nothing happens
    editor.AddOrPreviewCameraPathPoint();
    editor.AddOrPreviewCameraPathPoint();
    BLCameraPathPoint* first = path().m_Points[0];
    editor.m_pSelectedPathPoint = first;
    editor.ChangeSelectedPathPoint(-0.1f, 0.0f);
    editor.ChangeSelectedPathPoint(-0.1f, 0.0f);
    // The same two float subtractions are repeated here, so exact equality holds; against the
    // literal 0.8f the rounding allows only a near match.
    EXPECT_EQ(first->m_fSpeed, 1.0f - 0.1f - 0.1f);
    EXPECT_FLOAT_EQ(first->m_fSpeed, 0.8f);
    editor.ChangeSelectedPathPoint(0.0f, 0.1f);
    EXPECT_FLOAT_EQ(first->m_fDelayTime, 0.1f);
    editor.DuplicateSelectedCameraPathPoint();
    ASSERT_EQ(path().m_Points.size(), 3u);
    EXPECT_NE(path().m_Points[0], first) << "the copy goes before the selected point";
    EXPECT_FLOAT_EQ(path().m_Points[0]->m_fSpeed, 0.8f);
    // The path now reads copy, first, second. The selection is still on first at index 1, so one
    // step forward lands on index 2.
    editor.SelectNextCameraPathPoint(true);
    EXPECT_EQ(editor.m_pSelectedPathPoint, path().m_Points[2]);
    editor.DeleteSelectedCameraPathPoint();
    EXPECT_EQ(path().m_Points.size(), 2u);
    EXPECT_EQ(editor.m_pSelectedPathPoint, nullptr);
    editor.ToggleCameraPathSplines();
    EXPECT_TRUE(path().m_bUseSplines);
    editor.ResetCameraPath();
    EXPECT_TRUE(path().m_Points.empty());
    EXPECT_FALSE(path().m_bUseSplines);
    EXPECT_EQ(path().m_iCurrentPoint, 0);
}

TEST_F(EditorCameraPath, EnterPlaysFromTheSelectedPointAndAgainEndsIt) {
    editor.PlayCameraPath(); // an empty path: nothing to fly
    EXPECT_FALSE(camera.IsPathRunning());
    for (int i = 0; i < 3; ++i)
        editor.AddOrPreviewCameraPathPoint();
    // A delay of its own on point 1 shows that playing loads the remaining delay from the starting
    // point.
    path().m_Points[1]->m_fDelayTime = 2.5f;
    editor.m_pSelectedPathPoint = path().m_Points[1];
    editor.m_bPreviewingPoint = 1;
    editor.PlayCameraPath();
    EXPECT_TRUE(camera.IsPathRunning());
    EXPECT_EQ(path().m_iCurrentPoint, 1);
    EXPECT_EQ(path().m_fRemainingDelay, 2.5f);
    EXPECT_EQ(editor.m_pSelectedPathPoint, nullptr);
    EXPECT_EQ(editor.m_bPreviewingPoint, 0);
    // Called while the path runs, the same command moves to its end: index 3 is one past the last
    // of three points, with the segment at 1. The camera is checked for having stopped after its
    // next update.
    editor.PlayCameraPath();
    EXPECT_EQ(path().m_iCurrentPoint, 3);
    EXPECT_EQ(path().m_fSegmentT, 1.0f);
    camera.UpdateCamera(0.1f);
    EXPECT_FALSE(camera.IsPathRunning());
}

TEST_F(EditorCameraPath, SaveAndOpenGoThroughTheDialogs) {
    editor.AddOrPreviewCameraPathPoint();
    path().m_Points[0]->m_fSpeed = 2.0f;
    const std::string file = Folders.Temp.Path + "/Camera_Path.xml";
    // A file answer whose path stays empty counts as a cancel.
    DialogAnswer cancel;
    cancel.kind = DialogAnswer::Kind::File;
    PushDialogAnswer(cancel);
    editor.SaveCameraPathAs();
    EXPECT_FALSE(std::filesystem::exists(file)) << "a cancel writes nothing";
    DialogAnswer save = cancel;
    save.path = file;
    PushDialogAnswer(save);
    editor.SaveCameraPathAs();
    // Emptying the path first means the point found later came from the file, and its speed of 2
    // differs from the 1 a new point gets.
    editor.ResetCameraPath();
    editor.m_pSelectedPathPoint = nullptr;
    PushDialogAnswer(save);
    editor.OpenCameraPath();
    ASSERT_EQ(path().m_Points.size(), 1u);
    EXPECT_EQ(path().m_Points[0]->m_fSpeed, 2.0f);
    EXPECT_EQ(path().m_Points[0]->m_Matrix._41, 100.0f);
}

} // namespace
