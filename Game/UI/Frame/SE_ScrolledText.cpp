// The word wrap, the rising text of the scrolls and the HUD's scrollable text
// window. Measuring goes through a function so that the wrap does not depend on
// a device; the font versions measure with the font's calculated rectangle.
#include "UI/Frame/SE_ScrolledText.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"

using Zelkor::ZK;

namespace {

// A newline counts as a mere blank here: the wrap may break at it but is not forced to, which is
// why SetText() splits the text at newlines beforehand.
bool IsBreak(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// DT_CALCRECT | DT_EXPANDTABS: the rectangle the text needs, nothing drawn.
constexpr DWORD MeasureFormat = 0x440;
// DT_CENTER | DT_EXPANDTABS | DT_NOCLIP.
constexpr DWORD LineFormat = 0x141;

// The returned function keeps the bare font pointer, so the font must outlive it. A null font
// measures every text as 0.
BLTextMeasure FontMeasure(Zelkor::ZKXFont* font) {
    return [font](const std::string& text) {
        if (!font)
            return 0.0f;
        RECT rect{0, 0, 0, 0};
        font->DrawTextA(nullptr, text.c_str(), static_cast<int>(text.size()), &rect, MeasureFormat,
                        0);
        return static_cast<float>(rect.right - rect.left);
    };
}

// A result of 0 means the font gave no metrics; Render() then draws nothing, which also keeps it
// from dividing by zero.
float FontLineHeight(Zelkor::ZKXFont* font) {
    TEXTMETRICA metrics{};
    if (!font || !font->GetTextMetricsA(&metrics))
        return 0.0f;
    return static_cast<float>(metrics.tmHeight);
}

} // namespace

// Greedy wrap that appends to lines without clearing them. The index runs up to size itself so
// that the end of the text closes the last word. With one unit per character and a width of 6, "ab
// cd ef" fits up to "ab cd" (5), fails at 8, emits "ab cd", scans again from "ef" and emits that
// as the remainder.
void WrapText(const std::string& text, const BLTextMeasure& measure, float maxWidth,
              std::vector<std::string>& lines) {
    const std::size_t size = text.size();
    std::size_t pos = 0;   // start of the current line
    std::size_t after = 0; // one past the last break that still fitted; pos when none
    for (std::size_t s = 0; s <= size; ++s) {
        if (s < size && !IsBreak(text[s]))
            continue;
        // The comparison is strict: a piece exactly as wide as maxWidth is wrapped.
        if (measure(text.substr(pos, s - pos)) < maxWidth) {
            after = s + 1;
            continue;
        }
        if (after > pos) {
            // Break at the last blank that fitted and scan on after it.
            lines.push_back(text.substr(pos, after - 1 - pos));
            pos = after;
            // The loop's increment brings s back to the start of the new line. The rescan ends
            // because pos grows with each emitted line.
            s = after - 1;
        } else {
            // One word wider than the line: it stands alone.
            lines.push_back(text.substr(pos, s - pos));
            pos = s + 1;
        }
        after = pos;
    }
    // What is left has already been measured and fits. After an overlong last word pos is past the
    // end, so nothing is added twice.
    if (pos < size)
        lines.push_back(text.substr(pos));
}

void WrapText(const std::string& text, Zelkor::ZKXFont* font, float maxWidth,
              std::vector<std::string>& lines) {
    WrapText(text, FontMeasure(font), maxWidth, lines);
}

// ---- SEScrolledTextBase ----

SEScrolledTextBase::SEScrolledTextBase(const SEScrolledTextParams& params)
    : SEScrolledTextBase(params, FontMeasure(params.pFont), FontLineHeight(params.pFont)) {
    // Marked empty so that updating finishes at once instead of scrolling text that cannot be
    // drawn.
    if (!params.pFont)
        m_bEmpty = true;
}

// The text starts at the band's lower edge, so its first line rises into view from below.
SEScrolledTextBase::SEScrolledTextBase(const SEScrolledTextParams& params, BLTextMeasure measure,
                                       float lineHeight)
    : m_Params(params), m_fX(params.fLeft), m_fY(params.fTop + params.fHeight),
      m_fLineHeight(lineHeight), m_Measure(std::move(measure)) {}

void SEScrolledTextBase::SetText(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Empty lines are dropped, so "a\n\nb" gives two lines. Lines are added to those already
        // held; a caller replacing the text must clear them first.
        if (end > start)
            WrapText(text.substr(start, end - start), m_Measure, m_Params.fWidth, m_vLines);
        start = end + 1;
    }
}

// The way to go is the band's height plus the text's, from entering at the bottom to leaving at
// the top: 170 and 330 pixels in 50 seconds give 10 pixels per second. Call it after the text is
// set; a time that is not positive keeps the old speed.
void SEScrolledTextBase::SetTime(float seconds) {
    if (seconds > 0.0f)
        m_Params.fSpeed = (m_Params.fHeight + TextHeight()) / seconds;
}

void SEScrolledTextBase::LoadTextFile(const std::string& path) {
    std::string text;
    if (!BL_Util::ReadTextFile(path, text)) {
        m_bEmpty = true;
        return;
    }
    SetText(text);
}

std::uint32_t SEScrolledTextBase::LineColour(float y) const {
    const SEScrolledTextParams& p = m_Params;
    std::uint32_t colour = p.dwColour;
    auto withAlpha = [&](float fraction) {
        // Negative fractions are raised to 0 before the conversion, since converting a negative
        // float to an unsigned type is undefined.
        const auto alpha = static_cast<std::uint32_t>(255.0f * std::max(0.0f, fraction));
        return (colour & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24);
    };
    if (y - p.fTop < p.fFadeZone)
        colour = withAlpha((y - p.fTop) / p.fFadeZone);
    if (p.fTop + p.fHeight - y < p.fFadeZone)
        colour = withAlpha((p.fTop + p.fHeight - y) / p.fFadeZone);
    return colour;
}

void SEScrolledTextBase::Render() {
    if (m_vLines.empty() || m_bEmpty || !m_Params.pFont || m_fLineHeight <= 0.0f)
        return;
    const SEScrolledTextParams& p = m_Params;
    const int count = static_cast<int>(m_vLines.size());
    const int first = std::max(0, static_cast<int>(std::ceil((p.fTop - m_fY) / m_fLineHeight)));
    const int last = std::min(
        count - 1,
        std::max(0, static_cast<int>(std::floor((p.fTop + p.fHeight - m_fY) / m_fLineHeight))));
    for (int line = first; line <= last; ++line) {
        const float y = m_fY + static_cast<float>(line) * m_fLineHeight;
        RECT rect{static_cast<LONG>(m_fX), static_cast<LONG>(y), static_cast<LONG>(m_fX + p.fWidth),
                  static_cast<LONG>(y + m_fLineHeight)};
        const std::string& text = m_vLines[static_cast<std::size_t>(line)];
        p.pFont->DrawTextA(nullptr, text.c_str(), static_cast<int>(text.size()), &rect, LineFormat,
                           LineColour(y));
    }
}

// ---- SEScrolledText ----

void SEScrolledText::Update(float seconds) {
    if (m_bEmpty) {
        m_bFinished = true;
        return;
    }
    const float y = m_fY - m_Params.fSpeed * seconds;
    // Finished once the text's lower end would pass above the band; the last position is then
    // kept.
    if (m_Params.fTop > y + TextHeight())
        m_bFinished = true;
    else
        m_fY = y;
}

// ---- SEScrolledTextWindow ----

SEScrolledTextWindow::SEScrolledTextWindow(const SEScrolledTextParams& params,
                                           const SEScrolledTextWindowParams& window)
    : SEScrolledTextBase(params), m_WindowParams(window), m_fDelay(window.fDelay) {
    CreateButtons();
}

SEScrolledTextWindow::SEScrolledTextWindow(const SEScrolledTextParams& params,
                                           const SEScrolledTextWindowParams& window,
                                           BLTextMeasure measure, float lineHeight)
    : SEScrolledTextBase(params, std::move(measure), lineHeight), m_WindowParams(window),
      m_fDelay(window.fDelay) {
    CreateButtons();
}

SEScrolledTextWindow::~SEScrolledTextWindow() {
    // The buttons call back with a pointer to this object, so they must go before it does. The
    // window they were created in must still exist here.
    if (m_pParentWindow) {
        if (m_pBtnUp)
            m_pParentWindow->RemoveElement(m_pBtnUp);
        if (m_pBtnDown)
            m_pParentWindow->RemoveElement(m_pBtnDown);
    }
}

void SEScrolledTextWindow::CreateButtons() {
    const SEScrolledTextParams& p = m_Params;
    const long side = static_cast<long>(m_WindowParams.fButtonWidth);
    const long x = static_cast<long>(p.fLeft + p.fWidth);
    auto make = [&](const char* name, const std::string& image, long y) {
        // The highlighted image is expected beside the normal one: "up.dds" needs "up_active.dds".
        const std::string active =
            BL_Util::RemoveExtension(image) + "_active." + BL_Util::GetExtension(image);
        Zelkor::ZKGUICheckbox* button =
            ZK.GUI.CheckboxCreate(name, active, image, active, x, y, side, side, 10, 0);
        if (button) {
            button->SetOnClickNative(OnButton, this);
            button->SetSelectable(1);
            button->FadeSpeed = 0.14f;
            // Hidden until it is known that the text is too long and the window is shown.
            button->Hide();
        }
        return button;
    };
    // Both buttons stand at the band's right edge; the lower one begins where the band ends and so
    // lies beneath it.
    m_pBtnUp = make("HUDBtnScrollUp", m_WindowParams.sUpImage, static_cast<long>(p.fTop));
    m_pBtnDown =
        make("HUDBtnDown", m_WindowParams.sDownImage, static_cast<long>(p.fTop + p.fHeight));
    m_pParentWindow = ZK.GUI.CurrentWindow;
}

void SEScrolledTextWindow::ShowButtons(bool show) {
    for (Zelkor::ZKGUICheckbox* button : {m_pBtnUp, m_pBtnDown})
        if (button) {
            if (show)
                button->Show();
            else
                button->Hide();
        }
}

// Both fade zones must stay free: in a height of 200 with zones of 20, a text of 160 fits and one
// of 161 does not.
bool SEScrolledTextWindow::Fits() const {
    return m_Params.fHeight - TextHeight() - 2.0f * m_Params.fFadeZone >= 0.0f;
}

// Replaces the text and starts it just under the upper fade zone, so it can be read at once rather
// than rising from below. A text that fits counts as finished; a longer one waits out the delay
// again.
void SEScrolledTextWindow::SetText(const std::string& text) {
    m_vLines.clear();
    SEScrolledTextBase::SetText(text);
    m_fX = m_Params.fLeft;
    m_fY = m_Params.fTop + m_Params.fFadeZone;
    if (Fits()) {
        ShowButtons(false);
        m_bFinished = true;
        m_fDelay = 0.0f;
    } else {
        // Before Show() the buttons stay hidden; Show() makes the same check for the text held by
        // then.
        if (m_bShown)
            ShowButtons(true);
        m_bFinished = false;
        m_fDelay = m_WindowParams.fDelay;
    }
    m_bAutoScroll = false;
}

void SEScrolledTextWindow::Show() {
    m_bShown = true;
    ShowButtons(!Fits());
}

void SEScrolledTextWindow::Update(float seconds) {
    // Scrolling starts in the very update in which the delay runs out. A configured delay of 0
    // does not start it, as only this countdown sets the flag.
    if (m_fDelay > 0.0f) {
        m_fDelay -= seconds;
        if (m_fDelay <= 0.0f)
            m_bAutoScroll = true;
    }
    if (!m_bAutoScroll)
        return;
    if (m_bEmpty) {
        m_bFinished = true;
        return;
    }
    const float y = m_fY - m_Params.fSpeed * seconds;
    // Stops while the end of the text is still at the lower fade zone, so the last lines remain
    // readable.
    if (m_Params.fTop + m_Params.fHeight - m_Params.fFadeZone > y + TextHeight())
        m_bFinished = true;
    else
        m_fY = y;
}

void SEScrolledTextWindow::Scroll(bool up) {
    // A click stops the automatic scrolling for good.
    m_bAutoScroll = false;
    m_fDelay = 0.0f;
    // Scrolling up moves the text down the screen, hence the plus.
    const float y = up ? m_fY + m_WindowParams.fStep : m_fY - m_WindowParams.fStep;
    // A step that would pass either limit is dropped whole, not shortened, so the text can stop up
    // to one step short of it. The upper limit is the position SetText() starts from.
    if (m_Params.fTop + m_Params.fHeight - m_Params.fFadeZone > TextHeight() + y)
        m_bFinished = true;
    else if (y <= m_Params.fTop + m_Params.fFadeZone)
        m_fY = y;
}

// The user pointer is the window handed over in CreateButtons(). Any element other than the up
// button scrolls down.
void SEScrolledTextWindow::OnButton(void* element, void* user) {
    auto* window = static_cast<SEScrolledTextWindow*>(user);
    if (window)
        window->Scroll(element == window->m_pBtnUp);
}
