// GUI checkboxes: an image button showing its check, uncheck or mouse-over
// image, whose selected flag may mirror an engine variable.
#include "Core/Base/ZK_Vars.h"
#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIShared.h"

namespace Zelkor {

// Loads the three images and builds one material around the check image; Paint later swaps that
// material's stage 0 texture instead of keeping a material per image. The GUI folder is selected
// before the loads, and with no current window the checkbox joins none.
ZKGUICheckbox::ZKGUICheckbox(const std::string& name, const std::string& checkImage,
                             const std::string& uncheckImage, const std::string& mouseOverImage,
                             long px, long py, long width, long height, long method,
                             long scalable) {
    GUIShared::GoGUIFolder();
    SetName(name);
    SetPosition(px, py);
    SetWidth(width);
    SetHeight(height);
    Method = static_cast<std::int32_t>(method);
    SecondName = checkImage;
    UncheckImage = uncheckImage;
    ScalableX = ScalableY = static_cast<std::int32_t>(scalable);
    Visible = 1;
    Selectable = 1;
    Ticked = 0;
    CheckTexture = GUIShared::LoadImage(checkImage);
    UncheckTexture = GUIShared::LoadImage(uncheckImage);
    MouseOverTexture = GUIShared::LoadImage(mouseOverImage);
    Material = GUIShared::MakeMaterial(checkImage, CheckTexture);
    ZKGUIFillAlphaTestStyle(Material);
    FadeFlags = FadeCheckbox;
    ZK.GUI.LastCheckbox = this;
    ZK.GUI.SelectedElement = this;
    if (ZK.GUI.CurrentWindow)
        ZK.GUI.CurrentWindow->AddElement(this);
}

// Gives up the three textures and the material made by the constructor; the base destructor then
// makes the GUI manager forget this element.
ZKGUICheckbox::~ZKGUICheckbox() {
    GUIShared::DeleteOwned(CheckTexture);
    GUIShared::DeleteOwned(UncheckTexture);
    GUIShared::DeleteOwned(MouseOverTexture);
    GUIShared::DeleteOwned(Material);
}

void ZKGUICheckbox::Show() {
    Visible = 1;
    FadeSpeed = FadeStep;
}

// Reverses the fade that Show starts. With a FadeStep of 0 the speed is -0.0f, which equals 0.0f,
// so the checkbox disappears at once; with 0.1 it stays visible at speed -0.1.
void ZKGUICheckbox::Hide() {
    FadeSpeed = -FadeStep;
    if (FadeSpeed == 0.0f)
        Visible = 0;
}

void ZKGUICheckbox::Paint(long wx, long wy) {
    if (CheckTexture && Material) {
        ComputeRectangle(wx, wy);
        if (!VariableName.empty()) {
            const ZKEngineVariable* variable = ZK.Vars.Find(VariableName.c_str());
            // Cleared first, so an unknown variable, one without storage or one of another type
            // reads as unselected.
            Selected = 0;
            if (variable && variable->Storage) {
                // Floats are cut toward zero before the test: 0.5 gives 0, 1.0 gives 1.
                if (variable->GetType() == ZK_VAR_INTEGER)
                    Selected = variable->GetInteger() != 0 ? 1 : 0;
                else if (variable->GetType() == ZK_VAR_FLOAT)
                    Selected = static_cast<int>(variable->GetFloat()) != 0 ? 1 : 0;
            }
        }
        // Recomputed at each paint, and left 0 while ticked. The hit test excludes the edges: with
        // x0 = 100 and x1 = 116, a mouse x of 100 misses.
        MouseOver = 0;
        const D3DXVECTOR3& mouse = ZK.Input.Mouse.GetMousePosition();
        if (Ticked) {
            Material->SetTexture(0, CheckTexture);
        } else if (Selectable && x0 < mouse.x && mouse.x < x1 && y0 < mouse.y && mouse.y < y1) {
            // Without a mouse-over image the previous frame's image stays.
            MouseOver = 1;
            if (MouseOverTexture)
                Material->SetTexture(0, MouseOverTexture);
        } else {
            Material->SetTexture(0, UncheckTexture);
        }
        float corners[4][3];
        GUIShared::QuadCorners(*this, 0.0f, GUIShared::QuadDepth(false), corners);
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // RenderElement reads the material's textures during this call, so the image must be
        // chosen before it.
        RenderElement(corners[0], corners[1], corners[2], corners[3], uv[0], uv[1], uv[2], uv[3],
                      Material);
    }
    // Runs even when the image or material is missing and no quad was drawn.
    if (OnPaint) {
        FlushQuads(); // the callback's drawing comes after the quad
        OnPaint(this, UserPointer);
    }
}

} // namespace Zelkor
