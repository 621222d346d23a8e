// GUI texts: a line in an engine bitmap font, scaled with the viewport when
// ScalableX, printed with an optional drop shadow under it.
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_Font.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIShared.h"

namespace Zelkor {

// The order matters: the printer gets this font and spacing before the two size calls at the end,
// because they measure with whatever font the printer holds. The width and height of 1 are only
// placeholders until then.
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
    // A font already registered under this name is shared; the file is loaded only when the lookup
    // finds none.
    Font = static_cast<ZKFont*>(ZK.FindResource(fontName.c_str(), ZK_RESOURCE_FONT));
    if (!Font)
        Font = ZK.LoadFont(fontName.c_str());
    ZK.Font.SetFont(Font);
    ZK.Font.SetSpacing(1);
    SetWidth(GetStringWidth());
    SetHeight(GetStringHeight());
    ZK.GUI.LastText = this;
    ZK.GUI.SelectedElement = this;
    if (ZK.GUI.CurrentWindow)
        ZK.GUI.CurrentWindow->AddElement(this);
}

// Both measure with the printer's current font and spacing.
long ZKGUIText::GetStringWidth() {
    long width = 0;
    // Each letter is truncated on its own, so the sum can fall below the scaled total: two letters
    // 9 wide at scale 0.4 give 3 + 3 = 6, not 7. The cast to an unsigned byte keeps characters
    // above 127 from becoming negative.
    for (const char c : Text)
        width += static_cast<long>(
            static_cast<float>(ZK.Font.GetLetterWidth(static_cast<std::uint8_t>(c))) * FontScale);
    return width;
}

long ZKGUIText::GetStringHeight() {
    // The letter G stands for the whole line, so the height does not depend on Text, even when it
    // is empty.
    return static_cast<long>(static_cast<float>(ZK.Font.GetLetterHeight('G')) * FontScale);
}

void ZKGUIText::SetDropShadowColor(long r, long g, long b) {
    DropShadow = 1;
    DropShadowColor[0] = static_cast<float>(r);
    DropShadowColor[1] = static_cast<float>(g);
    DropShadowColor[2] = static_cast<float>(b);
}

float ZKGUIText::PrintScale() const {
    // FontScale is meant for a viewport 640 wide: 0.5 becomes 1.0 at a width of 1280. The
    // measuring methods use the bare FontScale.
    return ScalableX ? FontScale * ViewportWidth() / 640.0f : FontScale;
}

void ZKGUIText::Paint(long wx, long wy) {
    if (!Font)
        return;
    ZK.Font.SetFont(Font);
    ZK.Font.SetSpacing(1);
    ComputeRectangle(wx, wy);
    ZK.Font.SetDepth(GUIShared::QuadDepth(false));
    ZK.Font.SetScale(PrintScale());
    // The shadow goes first so that the text prints over it. One distance serves both axes: with
    // the default -2, a text at 100, 50 has its shadow at 98, 48.
    if (DropShadow) {
        ZK.Font.SetColor(static_cast<std::uint8_t>(DropShadowColor[0]),
                         static_cast<std::uint8_t>(DropShadowColor[1]),
                         static_cast<std::uint8_t>(DropShadowColor[2]));
        ZK.Font.Print(x0 + DropShadowDistance, y0 + DropShadowDistance, Text.c_str());
    }
    const float* colour = Selected ? SelectedColor : UnselectedColor;
    ZK.Font.SetColor(static_cast<std::uint8_t>(colour[0]), static_cast<std::uint8_t>(colour[1]),
                     static_cast<std::uint8_t>(colour[2]));
    ZK.Font.Print(x0, y0, Text.c_str());
}

} // namespace Zelkor
