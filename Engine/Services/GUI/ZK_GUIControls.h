// The six simple controls: a textured (rotating, glowing or video-playing)
// bitmap, an image checkbox optionally bound to an engine variable, a text in
// an engine bitmap font with a drop shadow, a box outline, an edit box with a
// blinking caret, and a line. Images load from the GUI folder.
#pragma once

#include <cstdint>
#include <string>

#include "Services/GUI/ZK_GUIElement.h"

namespace Zelkor {

class ZKFont;
class ZKLineList;
class ZKMaterial;
class ZKMovie;
class ZKTexture;
class ZKXFont;

// The render styles of the image controls' materials.
void ZKGUIFillAlphaBlendStyle(ZKMaterial* material); // "ZKGUIAlphaBlendRS"
void ZKGUIFillAlphaTestStyle(ZKMaterial* material);  // "ZKGUIAlphaTestRS"

class ZKGUIBitmap : public ZKGUIElement {
public:
    // The last argument is not used.
    ZKGUIBitmap(const std::string& name, const std::string& image, long px, long py, long width,
                long height, long method, long scalableX, long scalableY, bool unused);
    ~ZKGUIBitmap() override;
    void Paint(long wx, long wy) override;

    void SetTexture(ZKTexture* texture);
    void SetSelectedTexture(const std::string& image);
    void SetMovie(const std::string& name);
    void Show();
    void Hide();

    ZKMaterial* Material = nullptr;
    std::int32_t Method = 0;
    ZKTexture* Texture = nullptr;
    ZKTexture* SelectedTexture = nullptr;
    std::string MovieFile;
    ZKMovie* Movie = nullptr;
    float FadeSpeed = 0.0f, FadeStep = 0.0f;
};

class ZKGUICheckbox : public ZKGUIElement {
public:
    ZKGUICheckbox(const std::string& name, const std::string& checkImage,
                  const std::string& uncheckImage, const std::string& mouseOverImage, long px,
                  long py, long width, long height, long method, long scalable);
    ~ZKGUICheckbox() override;
    void Paint(long wx, long wy) override;

    void SetVariable(const std::string& name) { VariableName = name; }
    void Show();
    void Hide();

    ZKMaterial* Material = nullptr;
    std::int32_t Method = 0;
    ZKTexture* CheckTexture = nullptr;
    std::string UncheckImage;
    std::string VariableName;
    ZKTexture* UncheckTexture = nullptr;
    std::uint8_t MouseOver = 0;
    ZKTexture* MouseOverTexture = nullptr;
    float FadeSpeed = 0.0f, FadeStep = 0.0f;
    std::uint8_t Ticked = 0;
};

class ZKGUIText : public ZKGUIElement {
public:
    ZKGUIText(const std::string& name, const std::string& text, const std::string& fontName,
              long px, long py, float fontScale);
    ~ZKGUIText() override = default;
    void Paint(long wx, long wy) override;

    // The size is not recomputed.
    void Change(const std::string& text) { Text = text; }
    long GetStringWidth();
    long GetStringHeight();
    void SetDropShadowColor(long r, long g, long b);
    void SetDropShadowDistance(long distance) { DropShadowDistance = static_cast<int>(distance); }
    // The printer scale Paint uses.
    float PrintScale() const;

    std::string Text;
    ZKFont* Font = nullptr;
    float FontScale = 1.0f;
    std::int32_t DropShadow = 0;
    std::int32_t DropShadowDistance = -2;
    float DropShadowColor[3] = {0, 0, 0};
};

class ZKGUIBox : public ZKGUIElement {
public:
    // The last two arguments are not used: boxes are never scaled.
    ZKGUIBox(const std::string& name, long px, long py, long width, long height, long unused1,
             long unused2);
    ~ZKGUIBox() override;
    void Paint(long wx, long wy) override;

    ZKLineList* Outline = nullptr;
};

class ZKGUIEditBox : public ZKGUIBox {
public:
    // What the 64-byte line (text, caret, terminator) leaves for the text.
    static constexpr int LineSize = 64;
    static constexpr int MaxTextLength = LineSize - 2;
    // The caret shows while the shared clock is below CaretOn of every CaretPeriod.
    static constexpr float CaretOn = 15.0f;
    static constexpr float CaretPeriod = 30.0f;

    ZKGUIEditBox(const std::string& name, long px, long py, long width, long height, ZKXFont* font,
                 long maximumLength);
    ~ZKGUIEditBox() override = default;
    void Paint(long wx, long wy) override;

    // The line Paint draws: the text (cut to MaxTextLength) and, while the
    // caret is on, a '|'; advances the shared caret clock by `ticks`.
    std::string ComposeLine(float ticks);

    std::string Text;
    ZKXFont* Font = nullptr;
    std::int32_t TextLeft = 0, TextTop = 0, TextRight = 0, TextBottom = 0;
    std::uint32_t TextColor = 0xFFFFFFFFu;
    std::int32_t Limit = 0;

    static float CaretClock; // one clock for every edit box
};

class ZKGUILine : public ZKGUIElement {
public:
    // Starts at (px, py) and runs width x1 and height y1; the last two are not used.
    ZKGUILine(const std::string& name, long px, long py, long x1, long y1, long unused1,
              long unused2);
    ~ZKGUILine() override;
    void Paint(long wx, long wy) override;

    ZKLineList* Segment = nullptr;
};

} // namespace Zelkor
