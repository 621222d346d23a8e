// The editor's overlay in world-edit mode: the pulsing highlight colour, the
// boxes' edges, what is being placed following the cursor, and the Objects
// and Particles pages told only when the first selected thing changes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "App/Shell/BL_GameApplication.h"
#include "Editor/BL_Editor.h"
#include "World/Effects/BL_PlacedParticleSystem.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

namespace {

// Checks what the overlay computes and what it tells the pages. The highlight colour and the box
// edges come from static functions and are tested on plain numbers. The last test runs DrawOverlay
// on an editor whose page updates only count, changing the cursor, selection, page and mode
// between draws.
TEST(EditorOverlay, TheHighlightPulsesBetweenRedAndTheSelectionColour) {
    struct Case {
        float seconds;
        std::uint32_t color;
    };
    // The weight w is (sin(7t) + 1) / 2, so t = pi/14 gives its peak and -pi/14 its lowest value.
    const float top = static_cast<float>(M_PI / 14.0);     // sin(7t) = 1: w = 1
    const float bottom = static_cast<float>(-M_PI / 14.0); // sin(7t) = -1: w = 0
    // At w = 1 alpha, red and green are the given ones (80, 40, 60 hex); at w = 0 alpha and green
    // are 0 and red is FF.
    for (const Case& c : {Case{top, 0x80406000u}, Case{bottom, 0x00FF0000u}})
        EXPECT_EQ(BLEditor::HighlightColor(0x80406080u, c.seconds), c.color) << c.seconds;
    // Halfway, alpha C8 hex (200) becomes 100, and red lies between 255 and 0 at 127.5, cut to
    // 127.
    const std::uint32_t half = BLEditor::HighlightColor(0xC8000064u, 0.0f); // w = 0.5
    EXPECT_EQ(half >> 24, 100u);
    EXPECT_EQ((half >> 16) & 0xFF, 127u);
    EXPECT_EQ(half & 0xFFFF, 0u) << "green from 0, blue always 0";
}

TEST(EditorOverlay, ABoxHasTwelveEdgesOnItsCorners) {
    int count = 0;
    // The three sides differ from 0, so a diagonal would change two or three coordinates and fail
    // the axis count.
    EXPECT_EQ(BLEditor::BoxEdges(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 2, 3),
                                 [&](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
                                     ++count;
                                     const D3DXVECTOR3 d = b - a;
                                     // Each edge runs along one axis, the box's length.
                                     const int axes = (d.x != 0) + (d.y != 0) + (d.z != 0);
                                     EXPECT_EQ(axes, 1);
                                 }),
              12);
    EXPECT_EQ(count, 12);
}

// Counts the page updates instead of touching controls, so no dialog has to exist.
class CountingEditor : public BLEditor {
public:
    void UpdateObjectsPageSelection(HWND, bool enabled) override {
        ++objectsUpdates;
        lastEnabled = enabled;
    }
    void RefreshParticlesPage(HWND) override { ++particleRefreshes; }
    int objectsUpdates = 0, particleRefreshes = 0;
    bool lastEnabled = false;
};

TEST(EditorOverlay, PlacingFollowsTheCursorAndThePagesHearOfChangesOnly) {
    BLGameApplication app;
    BLInput input;
    CountingEditor editor;
    BLObject rock;
    rock.m_Name = "Rock/Rock.zko";
    app.m_SceneObjects.push_back(&rock);
    app.m_iEditorMode = 1;
    editor.m_iCurrentPage = 3;
    editor.StartPlacingEntity("Rock/Rock.zko");
    input.m_vGroundPoint = D3DXVECTOR3(10, 20, 30);
    editor.DrawOverlay();
    EXPECT_EQ(editor.m_pPlacedEntity->m_vPosition, D3DXVECTOR3(10, 20, 30));
    // Nothing was selected before or after this draw, so the page hears nothing.
    EXPECT_EQ(editor.objectsUpdates, 0);

    BLEntity a, b;
    editor.SelectEntity(&a);
    editor.DrawOverlay();
    editor.SelectEntity(&b); // a second one: the page stays as it is
    editor.DrawOverlay();
    EXPECT_EQ(editor.objectsUpdates, 1);
    EXPECT_TRUE(editor.lastEnabled);
    // Going from a selection to none is a change too, and the page is told with enabled false.
    editor.ClearSelection();
    editor.DrawOverlay();
    EXPECT_EQ(editor.objectsUpdates, 2);
    EXPECT_FALSE(editor.lastEnabled);

    editor.m_iCurrentPage = 7;
    BLPlacedParticleSystem system;
    editor.m_SelectedParticleSystems.push_back(&system);
    editor.DrawOverlay();
    // The second draw finds the same first system, so the refresh count stays at 1.
    editor.DrawOverlay();
    EXPECT_EQ(editor.particleRefreshes, 1);
    editor.m_SelectedParticleSystems.clear();

    app.m_iEditorMode = 2; // only world-edit mode draws
    editor.m_iCurrentPage = 3;
    input.m_vGroundPoint = D3DXVECTOR3(50, 0, 50);
    editor.DrawOverlay();
    EXPECT_EQ(editor.m_pPlacedEntity->m_vPosition, D3DXVECTOR3(10, 20, 30));
    // The rock is a local object that ends before the application does, so its pointer is taken
    // out of the list first.
    app.m_SceneObjects.clear();
}

} // namespace
