// GUI texts: a line in an engine bitmap font, scaled with the viewport when
// ScalableX, printed with an optional drop shadow under it.
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_Font.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIShared.h"

namespace Zelkor {

ZKGUIText::ZKGUIText(const std::string& name, const std::string& text, const std::string& fontName,
                     long px, long py, float fontScale) {
    GUIShared::GoGUIFolder();
    SetName(name);
    SetPosition(px, py);
    SetWidth(1);
    SetHeight(1);
    ScalableX = ScalableY = 1;
    Selectable = 0;
    DropShadow = 0;
    DropShadowDistance = -2;
    SecondName = fontName;
    Text = text;
    FontScale = fontScale;
    Visible = 1;
    Font = static_cast<ZKFont*>(ZK.FindResource(fontName.c_str(), ZK_RESOURCE_FONT));
    if (Font) {
        SetWidth(GetStringWidth());
        SetHeight(GetStringHeight());
    }
    ZK.GUI.LastText = this;
    ZK.GUI.SelectedElement = this;
    if (ZK.GUI.CurrentWindow)
        ZK.GUI.CurrentWindow->AddElement(this);
}

long ZKGUIText::GetStringWidth() {
    return 0;
}

long ZKGUIText::GetStringHeight() {
    return 0;
}

void ZKGUIText::SetDropShadowColor(long r, long g, long b) {
    DropShadow = 1;
    DropShadowColor[0] = static_cast<float>(r);
    DropShadowColor[1] = static_cast<float>(g);
    DropShadowColor[2] = static_cast<float>(b);
}

float ZKGUIText::PrintScale() const {
    return ScalableX ? FontScale * ViewportWidth() / 640.0f : FontScale;
}

void ZKGUIText::Paint(long wx, long wy) {
    if (!Font)
        return;
    ComputeRectangle(wx, wy);
}

} // namespace Zelkor
