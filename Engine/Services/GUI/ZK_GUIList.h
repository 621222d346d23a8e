// The composite controls, built from bitmaps and texts: a scrolling list of
// text rows beside a scroll bar (two buttons and a draggable thumb), a combo
// box that shows and hides an existing list and copies the clicked row into
// its caption, and a slider bound to an engine variable. Each adds itself and
// its children to the current window; the window paints the children, the
// composite's Paint lays them out and exchanges values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Services/GUI/ZK_GUIElement.h"

namespace Zelkor {

class ZKFont;
class ZKGUIBitmap;
class ZKGUIText;

class ZKGUIList : public ZKGUIElement {
public:
    ZKGUIList(const std::string& name, const std::string& background,
              const std::string& sliderBackground, const std::string& slider,
              const std::string& scrollUp, const std::string& scrollUpSelected,
              const std::string& scrollDown, const std::string& scrollDownSelected, long px,
              long py, long width, long height, long buttonWidth, long buttonHeight, long method,
              long method2, long scalable);
    ~ZKGUIList() override;
    void Paint(long wx, long wy) override;

    void SetFont(const std::string& name, float scale);
    // The row colours (the element's own colours are not used by the list).
    void SetUnselectedColor(long r, long g, long b);
    void SetSelectedColor(long r, long g, long b);
    void SetChosenColor(long r, long g, long b);
    // Stored only: rows are printed without a shadow.
    void SetDropShadowColor(long r, long g, long b);
    void SetDropShadowDistance(long distance) {
        DropShadowDistance = static_cast<std::int32_t>(distance);
    }
    void AddItem(const std::string& item) { Items.push_back(item); }
    void RemoveItem(const std::string& item);
    // The rows stay until the next rebuild.
    void Clear() { Items.clear(); }
    void ClearTextList();
    void BuildTextList();
    // Top item to thumb position, and back.
    void ComputeButtonPosition();
    void ComputeValue();
    void Hide();
    void Show();

    // Click callbacks: the element, then the list as user pointer.
    static void ScrollUp(void* element, void* list);
    static void ScrollDown(void* element, void* list);
    static void Select(void* row, void* list);

    std::vector<std::string> Items;
    std::vector<ZKGUIText*> Rows; // top to bottom
    std::int32_t Top = 0;
    std::int32_t BuiltTop = 0;
    std::int32_t Chosen = -1;
    std::string BackgroundImage, SliderBackgroundImage, SliderImage;
    ZKGUIBitmap* Background = nullptr;
    ZKGUIBitmap* SliderBackground = nullptr;
    ZKGUIBitmap* Slider = nullptr;
    ZKGUIBitmap* ScrollUpButton = nullptr;
    ZKGUIBitmap* ScrollDownButton = nullptr;
    std::int32_t Method = 0, Method2 = 0;
    std::string FontName;
    ZKFont* Font = nullptr;
    float FontScale = 1.0f;
    float RowUnselectedColor[3] = {0, 0, 0};
    float RowSelectedColor[3] = {0, 0, 0};
    float ChosenColor[3] = {0, 0, 0};
    std::int32_t DropShadow = 0;
    std::int32_t DropShadowDistance = 0;
    float DropShadowColor[3] = {0, 0, 0};
    std::int32_t VisibleRows = 0; // -1 forces a rebuild
    std::int32_t RowHeight = 0;   // only ever grows

private:
    // Places the scroll bar beside the background's current rectangle.
    void PlaceScrollBar();
    void SetThumbRegion();
};

class ZKGUICombo : public ZKGUIElement {
public:
    ZKGUICombo(const std::string& name, const std::string& listName, const std::string& background,
               const std::string& expand, const std::string& expandSelected, long px, long py,
               long width, long height, long buttonWidth, long buttonHeight, long method,
               long method2, long scalable);
    ~ZKGUICombo() override;
    void Paint(long wx, long wy) override;

    void AddItem(const std::string& item);
    void RemoveItem(const std::string&) {}
    void Clear();
    // Puts item number `index` of the list into the caption; an index that
    // names no item is ignored.
    void SetIndex(long index);

    // Click callbacks: the expand button with the list, a row with the combo.
    static void Expand(void* element, void* list);
    static void Select(void* row, void* combo);

    std::string BackgroundImage, ExpandImage, ExpandSelectedImage;
    ZKGUIBitmap* Background = nullptr;
    ZKGUIBitmap* ExpandButton = nullptr;
    std::int32_t Method = 0;
    ZKGUIList* List = nullptr;    // not owned; null when the window had no such list
    ZKGUIText* Caption = nullptr; // an ordinary element of the window
    std::int32_t Index = 0;
    std::string SelectedText;

private:
    // The list and the caption while their window still holds them.
    ZKGUIList* LiveList() const;
    ZKGUIText* LiveCaption() const;
};

class ZKGUISlider : public ZKGUIElement {
public:
    ZKGUISlider(const std::string& name, const std::string& line, const std::string& button,
                long px, long py, long width, long height, long buttonWidth, long buttonHeight,
                long method, long scalable);
    ~ZKGUISlider() override;
    void Paint(long wx, long wy) override;

    void SetRange(float minimum, float maximum) {
        Minimum = minimum;
        Maximum = maximum;
    }
    void SetVertical();
    void SetVariable(const std::string& name);
    // The variable's value to the button's place, and back.
    void ComputeButtonPosition();
    void ComputeValue();

    std::string VariableName, LineImage, ButtonImage;
    ZKGUIBitmap* Line = nullptr;
    ZKGUIBitmap* Button = nullptr;
    std::int32_t Method = 0;
    float Minimum = 0.0f, Maximum = 0.0f;
    std::int32_t Vertical = 0;
    float FallbackValue = 0.0f; // shown while the variable is missing
};

} // namespace Zelkor
