// DrawTextA's layout: splitting into lines (line feeds, word breaks), tab
// stops, and placing the lines in the rectangle by the alignment flags. Pure:
// character widths come from the caller, so tests pin it with fixed widths.
#include "D3DX/Font/D3DX9FontInternal.h"

#include "System/Win32.h"

#include <algorithm>
#include <cstring>

namespace Platform::D3DXFont {

// Turns text into positioned characters without drawing them. WidenText converts bytes to code
// points, giving an empty string for null or empty text, and LayoutText feeds such code points to
// a LineBuilder, directly or word by word through BreakParagraph. While lines are being built, x
// counts from the line's own start; only when all lines are known does LayoutText align them and
// shift each x to its final place.
std::u32string WidenText(LPCSTR text, INT count) {
    std::u32string out;
    if (!text)
        return out;
    const std::size_t length = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    if (length == 0)
        return out;
    std::vector<wchar_t> wide(length + 1);
    const int made = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide.data(),
                                         static_cast<int>(wide.size()));
    for (int i = 0; i < made; ++i)
        out.push_back(static_cast<char32_t>(wide[i]));
    return out;
}

namespace {

bool IsBlank(char32_t ch) {
    return ch == U' ' || ch == U'\t';
}

// Collects one line at a time; End files it and starts the next at pen 0. The advance function is
// held by reference and must outlive the builder, and LayoutText initialises the members by
// position, so their order matters.
struct LineBuilder {
    const AdvanceOf& advance;
    DWORD format;
    int tabWidth;
    std::vector<PlacedLine> lines;
    PlacedLine line{};
    int pen = 0;

    // A tab reaches to the next stop, never zero pixels while tabWidth is positive: with stops
    // every 32, x = 40 advances 24 and x = 32 advances 32. A tabWidth of 0 would divide by zero,
    // so it gives 0.
    int AdvanceAt(char32_t ch, int x) const {
        if (ch == U'\t' && (format & DT_EXPANDTABS))
            return tabWidth > 0 ? (x / tabWidth + 1) * tabWidth - x : 0;
        return advance(ch);
    }
    void Put(char32_t ch) {
        line.chars.push_back({ch, pen});
        pen += AdvanceAt(ch, pen);
        line.width = pen;
    }
    // Ends the line; with word breaks its trailing blanks do not count.
    void End() {
        if (format & DT_WORDBREAK) {
            while (!line.chars.empty() && IsBlank(line.chars.back().ch))
                line.chars.pop_back();
            // The pen has already passed the dropped blanks, so the width is taken again from the
            // last character kept: "ab" and two blanks at 10 pixels each reach pen 40 but give
            // width 20.
            line.width = 0;
            if (!line.chars.empty()) {
                const PlacedChar& last = line.chars.back();
                line.width = last.x + AdvanceAt(last.ch, last.x);
            }
        }
        // An empty line is filed too, so a blank paragraph keeps its height.
        lines.push_back(std::move(line));
        line = {};
        pen = 0;
    }
};

// One paragraph (no line feeds) into lines no wider than maxWidth where blanks
// allow; a word wider than the line stands alone and overflows. The blanks
// before a word that moves to the next line stay behind and are trimmed.
void BreakParagraph(LineBuilder& b, std::u32string_view text, int maxWidth) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            b.Put(text[i++]);
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        // Measured before anything is placed. A word holds no tabs, so its width does not depend
        // on the pen and still holds after End resets it.
        int width = 0;
        for (std::size_t k = i; k < end; ++k)
            width += b.AdvanceAt(text[k], b.pen + width);
        // Leading blanks alone do not cause a break, which would leave an empty line. With 10
        // pixel characters and maxWidth 50, "abc def" reaches pen 40 after the blank; 40 + 30
        // exceeds 50, so "def" moves down. A word ending exactly at maxWidth stays.
        const bool lineHasWord = std::any_of(b.line.chars.begin(), b.line.chars.end(),
                                             [](const PlacedChar& c) { return !IsBlank(c.ch); });
        if (lineHasWord && b.pen + width > maxWidth)
            b.End();
        for (; i < end; ++i)
            b.Put(text[i]);
    }
}

} // namespace

TextLayout LayoutText(std::u32string_view text, DWORD format, const RECT* rect, int lineHeight,
                      int tabWidth, const AdvanceOf& advance) {
    const RECT area = rect ? *rect : RECT{0, 0, 0, 0};
    // A missing or inverted rectangle gives width 0, and with word breaks each word then gets its
    // own line.
    const int maxWidth = std::max(0, static_cast<int>(area.right - area.left));
    LineBuilder b{advance, format, tabWidth, {}, {}, 0};

    if (text.empty()) {
        // No lines: nothing drawn, height 0.
    } else if (format & DT_SINGLELINE) {
        // Line breaks vanish without leaving a blank: "a", line feed, "b" comes out as "ab".
        for (char32_t ch : text)
            if (ch != U'\r' && ch != U'\n')
                b.Put(ch);
        b.End();
    } else {
        // Two line feeds in a row give an empty line between, but a break at the very end adds no
        // line after it.
        std::size_t start = 0;
        while (true) {
            std::size_t stop = start;
            while (stop < text.size() && text[stop] != U'\r' && text[stop] != U'\n')
                ++stop;
            const std::u32string_view paragraph = text.substr(start, stop - start);
            if (format & DT_WORDBREAK)
                BreakParagraph(b, paragraph, maxWidth);
            else
                for (char32_t ch : paragraph)
                    b.Put(ch);
            b.End();
            if (stop >= text.size())
                break;
            // "\r\n" is one line break.
            start =
                stop + ((text[stop] == U'\r' && stop + 1 < text.size() && text[stop + 1] == U'\n')
                            ? 2
                            : 1);
            if (start >= text.size())
                break;
        }
    }

    TextLayout layout;
    layout.lines = std::move(b.lines);
    for (const PlacedLine& line : layout.lines)
        layout.width = std::max(layout.width, line.width);
    layout.height = static_cast<int>(layout.lines.size()) * lineHeight;

    int top = area.top;
    // Bottom wins over centre. In a rectangle 100 high, text of height 32 starts 68 down for
    // bottom and 34 down for centre; text taller than the rectangle starts above it.
    if (format & DT_BOTTOM)
        top = area.bottom - layout.height;
    else if (format & DT_VCENTER)
        top = area.top + (area.bottom - area.top - layout.height) / 2;
    int y = top;
    for (PlacedLine& line : layout.lines) {
        int left = area.left;
        if (format & DT_RIGHT)
            left = area.right - line.width;
        else if (format & DT_CENTER)
            left = area.left + (area.right - area.left - line.width) / 2;
        line.left = left;
        line.top = y;
        for (PlacedChar& c : line.chars)
            c.x += left;
        y += lineHeight;
    }
    // For centred or bottom text the result runs from the rectangle's top to the text's end: 34 +
    // 32 = 66 in the example above.
    layout.result = layout.lines.empty()                  ? 0
                    : (format & (DT_VCENTER | DT_BOTTOM)) ? top + layout.height - area.top
                                                          : layout.height;
    // Top and left stay those of the rectangle whatever the alignment. The right edge follows the
    // widest line, except when word breaking made several lines, where the given edge is kept.
    layout.bounds = area;
    layout.bounds.bottom = area.top + layout.height;
    if (!((format & DT_WORDBREAK) && layout.lines.size() > 1))
        layout.bounds.right = area.left + layout.width;
    return layout;
}

} // namespace Platform::D3DXFont
