// Rising texts: the greedy word wrap, the text base that keeps wrapped lines
// and draws them with faded edges, the intro/final scroll's text and the HUD's
// scrollable text window with its up and down buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Zelkor {
class ZKXFont;
class ZKGUICheckbox;
class ZKGUIWindow;
} // namespace Zelkor

// The pixel width of a piece of text on one line.
using BLTextMeasure = std::function<float(const std::string&)>;

// Appends the lines of text wrapped greedily at blanks, tabs and line feeds so
// that each stays narrower than maxWidth; a word wider than that on its own
// gets a line of its own.
void WrapText(const std::string& text, const BLTextMeasure& measure, float maxWidth,
              std::vector<std::string>& lines);
void WrapText(const std::string& text, Zelkor::ZKXFont* font, float maxWidth,
              std::vector<std::string>& lines);

struct SEScrolledTextParams {
    Zelkor::ZKXFont* pFont = nullptr;
    float fLeft = 0.0f, fTop = 0.0f, fWidth = 0.0f, fHeight = 0.0f;
    float fFadeZone = 0.0f;
    float fSpeed = 0.0f; // pixels per second, upwards
    std::uint32_t dwBackColour = 0;
    std::uint32_t dwColour = 0xFFFFFFFFu;
};

class SEScrolledTextBase {
public:
    explicit SEScrolledTextBase(const SEScrolledTextParams& params);
    // The same with the measure and line height given instead of the font's.
    SEScrolledTextBase(const SEScrolledTextParams& params, BLTextMeasure measure, float lineHeight);
    virtual ~SEScrolledTextBase() = default;

    virtual void SetText(const std::string& text);
    virtual bool IsFinished() const { return m_bFinished; }
    virtual bool IsEmpty() const { return m_bEmpty; }
    void SetTime(float seconds);
    void LoadTextFile(const std::string& path);
    void Render();
    // The alpha of a line whose top is y: full inside the band, fading over
    // the fade zones at its edges.
    std::uint32_t LineColour(float y) const;

    SEScrolledTextParams m_Params;
    std::vector<std::string> m_vLines;
    bool m_bFinished = false;
    float m_fX = 0.0f, m_fY = 0.0f;
    float m_fLineHeight = 0.0f;
    bool m_bEmpty = false;

protected:
    float TextHeight() const { return m_fLineHeight * static_cast<float>(m_vLines.size()); }
    BLTextMeasure m_Measure;
};

class SEScrolledText : public SEScrolledTextBase {
public:
    using SEScrolledTextBase::SEScrolledTextBase;
    void Update(float seconds);
};

struct SEScrolledTextWindowParams {
    float fButtonWidth = 0.0f;
    float fButtonHeight = 0.0f;
    std::string sUpImage, sDownImage;
    float fStep = 0.0f;  // pixels per click
    float fDelay = 0.0f; // seconds before the text scrolls by itself
};

class SEScrolledTextWindow : public SEScrolledTextBase {
public:
    SEScrolledTextWindow(const SEScrolledTextParams& params,
                         const SEScrolledTextWindowParams& window);
    SEScrolledTextWindow(const SEScrolledTextParams& params,
                         const SEScrolledTextWindowParams& window, BLTextMeasure measure,
                         float lineHeight);
    ~SEScrolledTextWindow() override;
    SEScrolledTextWindow(const SEScrolledTextWindow&) = delete;
    SEScrolledTextWindow& operator=(const SEScrolledTextWindow&) = delete;

    void SetText(const std::string& text) override;
    void Show();
    void Update(float seconds);
    // A click on the up (true) or down button.
    void Scroll(bool up);
    bool Fits() const;

    SEScrolledTextWindowParams m_WindowParams;
    Zelkor::ZKGUICheckbox* m_pBtnUp = nullptr;
    Zelkor::ZKGUICheckbox* m_pBtnDown = nullptr;
    Zelkor::ZKGUIWindow* m_pParentWindow = nullptr;
    bool m_bShown = false;
    bool m_bAutoScroll = true;
    float m_fDelay = 0.0f;

private:
    void CreateButtons();
    void ShowButtons(bool show);
    static void OnButton(void* element, void* user);
};
