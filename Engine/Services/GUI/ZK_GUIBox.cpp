// GUI boxes, edit boxes and lines: outlines and segments drawn as screen line
// lists, and the edit box's text line with its blinking caret.
#include <algorithm>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Core/Scene/ZK_LineList.h"
#include "Services/GUI/ZK_GUIControls.h"

namespace Zelkor {

namespace {

std::uint8_t Byte(float component) {
    return static_cast<std::uint8_t>(std::clamp(component, 0.0f, 255.0f));
}

void SetLineColor(ZKLineList* list, const float* rgb) {
    list->SetColor(Byte(rgb[0]), Byte(rgb[1]), Byte(rgb[2]));
}

} // namespace

float ZKGUIEditBox::CaretClock = 0.0f;

// ---- Box ----------------------------------------------------------------------------------

ZKGUIBox::ZKGUIBox(const std::string& name, long px, long py, long width, long height, long, long) {
    SetName(name);
    SetPosition(px, py);
    SetWidth(width);
    SetHeight(height);
    Outline = new ZKLineList(5, false);
    ZK.GUI.LastBox = this;
    ZK.GUI.SelectedElement = this;
}

ZKGUIBox::~ZKGUIBox() {
    delete Outline;
}

void ZKGUIBox::Paint(long wx, long wy) {
    ComputeRectangle(wx, wy);
    SetLineColor(Outline, Selected ? SelectedColor : UnselectedColor);
    const long points[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 5; ++i)
        Outline->SetVertex(i, points[i][0], points[i][1]);
    Outline->Render();
}

// ---- Edit box -----------------------------------------------------------------------------

ZKGUIEditBox::ZKGUIEditBox(const std::string& name, long px, long py, long width, long height,
                           ZKXFont* font, long maximumLength)
    : ZKGUIBox(name, px, py, width, height, 0, 0) {
    ScalableX = ScalableY = 0;
    // The line buffer holds the text, the caret and the terminator.
    const long maximum = std::clamp<long>(maximumLength, 0, MaxTextLength);
    Text.reserve(static_cast<std::size_t>(maximum));
    Font = font;
    TextLeft = x0 + 4;
    TextTop = y0 + 2;
    TextRight = x0 + static_cast<std::int32_t>(width);
    TextBottom = y0 + static_cast<std::int32_t>(height);
    TextColor = 0xFFFFFFFFu;
    Limit = static_cast<std::int32_t>(maximum + 1);
    ZK.GUI.ActiveEditBox = this;
}

namespace {

// The line is drawn through the X font, cut to the box's limit.
void DrawEditLine(ZKXFont* font, const std::string& line, std::int32_t limit, RECT* rect,
                  std::uint32_t colour) {
    const int count = std::min<int>(static_cast<int>(line.size()), limit);
    font->DrawTextA(nullptr, line.c_str(), count, rect, 0u, colour);
}

} // namespace

std::string ZKGUIEditBox::ComposeLine(float ticks) {
    // The program writes Text directly: what does not fit the line is cut.
    std::string line = Text.substr(0, MaxTextLength);
    if (CaretClock >= CaretPeriod)
        CaretClock = 0.0f;
    else if (CaretClock < CaretOn)
        line += '|';
    CaretClock += ticks;
    return line;
}

void ZKGUIEditBox::Paint(long wx, long wy) {
    ZKGUIBox::Paint(wx, wy);
    if (!Font)
        return;
    const std::string line = ComposeLine(ZK.Timer.GetTicks());
    RECT rect = {TextLeft, TextTop, TextRight, TextBottom};
    DrawEditLine(Font, line, Limit, &rect, TextColor);
}

// ---- Line ---------------------------------------------------------------------------------

ZKGUILine::ZKGUILine(const std::string& name, long px, long py, long lx1, long ly1, long, long) {
    SetName(name);
    SetPosition(px, py);
    SetWidth(lx1);
    SetHeight(ly1);
    Segment = new ZKLineList(2, false);
    ZK.GUI.LastLine = this;
    ZK.GUI.SelectedElement = this;
}

ZKGUILine::~ZKGUILine() {
    delete Segment;
}

void ZKGUILine::Paint(long wx, long wy) {
    ComputeRectangle(wx, wy);
    SetLineColor(Segment, UnselectedColor);
    Segment->SetVertex(0, x0, y0);
    Segment->SetVertex(1, x1, y1);
    Segment->Render();
}

} // namespace Zelkor
