// Lists, combo boxes and sliders: their children, the layout their Paint
// makes each frame, the rows a list builds for its visible items, and the
// exchange between a thumb or button position and the value behind it.
// Children are placed by design position relative to their window, so a
// composite in a window away from the screen origin sits where it is drawn.
#include "Services/GUI/ZK_GUIList.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "Core/Base/ZK_Vars.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_Font.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIShared.h"
#include "Services/GUI/ZK_GUIWindow.h"

namespace Zelkor {

namespace {

// Compares addresses only and never dereferences `element`, so it can be asked about a pointer
// whose element may already be gone. A null window or null element counts as not listed.
bool Listed(const ZKGUIWindow* window, const ZKGUIElement* element) {
    return window && element &&
           std::find(window->Elements.begin(), window->Elements.end(), element) !=
               window->Elements.end();
}

// Destroys a child the composite owns: through its window while the window
// lists it; a child no window ever took is deleted here. While a window is
// being closed it lists nothing and destroys the children itself.
void DestroyChild(ZKGUIWindow* window, ZKGUIElement* child) {
    // Destruction depends on who holds the child. A child that has a window but is no longer
    // listed there matches neither branch and is left alone, which prevents a second delete while
    // that window is closing.
    if (!child)
        return;
    if (Listed(window, child))
        window->RemoveElement(child);
    else if (!window && !child->Window)
        delete child;
}

void AddTo(ZKGUIWindow* window, ZKGUIElement* element) {
    if (window && element)
        window->AddElement(element);
}

// An element without a window is treated as if its window sat at the screen origin, so screen and
// design offsets coincide.
long WindowX(const ZKGUIElement& element) {
    return element.Window ? element.Window->x : 0;
}

long WindowY(const ZKGUIElement& element) {
    return element.Window ? element.Window->y : 0;
}

// Sets the design position of `element` so that it is drawn with its corner
// at the screen point (sx, sy) inside `owner`'s window; a ScalableX element
// keeps its design position in the 640 x 480 frame.
void PlaceAt(ZKGUIElement& element, const ZKGUIElement& owner, float sx, float sy) {
    // With the window at x 100, the screen point 420 becomes the offset 320. For a scaled element
    // on a 1280 wide viewport that is 320 / 1280 * 640 = 160.
    float dx = sx - static_cast<float>(WindowX(owner));
    float dy = sy - static_cast<float>(WindowY(owner));
    // ScalableX decides for both axes. The elements passed here are created with the same value
    // for both flags; one that scales on a single axis would need the two tested separately.
    if (element.ScalableX) {
        dx = dx / ZKGUIElement::ViewportWidth() * 640.0f;
        dy = dy / ZKGUIElement::ViewportHeight() * 480.0f;
    }
    // The casts drop the fraction, so a scaled element can land slightly short of the requested
    // pixel.
    element.SetPosition(static_cast<long>(dx), static_cast<long>(dy));
}

float Clamp01(float t) {
    return std::clamp(t, 0.0f, 1.0f);
}

// The components are stored as given, without rescaling to 0..1.
void CopyColor(float* to, long r, long g, long b) {
    to[0] = static_cast<float>(r);
    to[1] = static_cast<float>(g);
    to[2] = static_cast<float>(b);
}

// A text made in `window`, whatever window is current.
ZKGUIText* MakeText(ZKGUIWindow* window, const std::string& name, const std::string& text,
                    const std::string& font, long px, long py, float scale) {
    // Rows are rebuilt during Paint, when the current window need not be the list's own. The
    // pointer is swapped only around the constructor and put back, so the caller's current window
    // is unchanged.
    ZKGUIWindow* current = ZK.GUI.CurrentWindow;
    ZK.GUI.CurrentWindow = window;
    auto* made = new ZKGUIText(name, text, font, px, py, scale);
    ZK.GUI.CurrentWindow = current;
    return made;
}

} // namespace

// ---- List ---------------------------------------------------------------------------------

ZKGUIList::ZKGUIList(const std::string& name, const std::string& background,
                     const std::string& sliderBackground, const std::string& slider,
                     const std::string& scrollUp, const std::string& scrollUpSelected,
                     const std::string& scrollDown, const std::string& scrollDownSelected, long px,
                     long py, long width, long height, long buttonWidth, long buttonHeight,
                     long method, long method2, long scalable) {
    GUIShared::GoGUIFolder();
    SetName(name);
    SetPosition(px, py);
    SetWidth(width);
    SetHeight(height);
    Method = static_cast<std::int32_t>(method);
    Method2 = static_cast<std::int32_t>(method2);
    BackgroundImage = background;
    SliderBackgroundImage = sliderBackground;
    SliderImage = slider;
    ScalableX = ScalableY = static_cast<std::int32_t>(scalable);
    Visible = 1;
    Selectable = 0;
    // Left edge of the scroll bar column, flush with the list's right side: px 10, width 200 and
    // buttonWidth 16 give 194.
    const long column = px + width - buttonWidth;
    Background = new ZKGUIBitmap(name + "background", background, px, py, width, height, method,
                                 scalable, scalable, false);
    SliderBackground = new ZKGUIBitmap(name + "sliderbackground", sliderBackground, column, py,
                                       buttonWidth, height, method, 0, 0, false);
    Slider = new ZKGUIBitmap(name + "slider", slider, column, py, buttonWidth, buttonHeight,
                             method2, 0, 0, false);
    ScrollUpButton = new ZKGUIBitmap(name + "scrollup", scrollUp, column, py, buttonWidth,
                                     buttonHeight, method2, 0, 0, false);
    ScrollDownButton =
        new ZKGUIBitmap(name + "scrolldown", scrollDown, column, py + height - buttonHeight,
                        buttonWidth, buttonHeight, method2, 0, 0, false);
    ScrollUpButton->SetSelectedTexture(scrollUpSelected);
    ScrollDownButton->SetSelectedTexture(scrollDownSelected);
    ScrollUpButton->SetSelectable(1);
    ScrollDownButton->SetSelectable(1);
    // Both buttons pass the list as user pointer, which ScrollUp and ScrollDown cast straight back
    // to ZKGUIList. Another type must not be registered here.
    ScrollUpButton->SetOnClickNative(ScrollUp, this);
    ScrollDownButton->SetOnClickNative(ScrollDown, this);
    Slider->SetDragable(1);
    ZK.GUI.LastList = this;
    ZK.GUI.SelectedElement = this;

    // The order matters to the mouse: ZKGUIMouse::Update lets a later selectable element win a
    // hit, so the scroll buttons come after the backgrounds and the thumb they may overlap.
    ZKGUIWindow* window = ZK.GUI.CurrentWindow;
    for (ZKGUIElement* element : std::initializer_list<ZKGUIElement*>{
             this, Background, SliderBackground, Slider, ScrollUpButton, ScrollDownButton})
        AddTo(window, element);
    // Each step reads the rectangle left by the one before: the bar is placed from the background,
    // and the drag region and thumb from the bar. Reordering them would use stale coordinates.
    Background->ComputeRectangle(WindowX(*this), WindowY(*this));
    PlaceScrollBar();
    SetThumbRegion();
    PlaceAt(*Slider, *this, static_cast<float>(SliderBackground->x0),
            static_cast<float>(SliderBackground->y0));
    Slider->ComputeRectangle(WindowX(*this), WindowY(*this));
}

ZKGUIList::~ZKGUIList() {
    ZKGUIWindow* window = Window;
    // Rows are separate window elements that carry this list as callback pointer, so they must go
    // along with it; a surviving row would call Select on a destroyed list.
    for (ZKGUIText* row : Rows)
        DestroyChild(window, row);
    for (ZKGUIBitmap* child :
         {Background, SliderBackground, Slider, ScrollUpButton, ScrollDownButton})
        DestroyChild(window, child);
}

// Needs a current Background rectangle. It works from that screen rectangle rather than from the
// design size because the background may be scaled while the bar and its buttons are not.
void ZKGUIList::PlaceScrollBar() {
    const long wx = WindowX(*this), wy = WindowY(*this);
    const float upWidth = static_cast<float>(ScrollUpButton->Width);
    const float upHeight = static_cast<float>(ScrollUpButton->Height);
    SliderBackground->SetWidth(ScrollUpButton->Width);
    // The track is what remains between the two buttons: a background 200 high with buttons of 16
    // leaves 168. A background shorter than both buttons gives 0 instead of a negative height.
    SliderBackground->SetHeight(
        std::max<long>(0, (Background->y1 - Background->y0) - 2 * ScrollUpButton->Height));
    PlaceAt(*SliderBackground, *this, static_cast<float>(Background->x1) - upWidth,
            static_cast<float>(Background->y0) + upHeight);
    // Refreshed at once, because the thumb's region, height and position are all derived from this
    // rectangle.
    SliderBackground->ComputeRectangle(wx, wy);
}

// Equal x limits lock the thumb to vertical movement. The lower limit subtracts the thumb's height
// so that its bottom edge stops at the end of the track, which means this must run again whenever
// that height changes.
void ZKGUIList::SetThumbRegion() {
    const std::int32_t sx = SliderBackground->x0, sy = SliderBackground->y0;
    const std::int32_t track = SliderBackground->y1 - SliderBackground->y0;
    Slider->SetDragRegion(sx, sy, sx, sy + track - Slider->Height);
}

// Lays out from the outside in, then measures the font, exchanges thumb and Top, and finally
// rebuilds the rows if needed. The exchange has to precede the rebuild test, so that a drag shows
// its new rows in the same frame.
void ZKGUIList::Paint(long wx, long wy) {
    ComputeRectangle(wx, wy);
    Background->ComputeRectangle(wx, wy);
    PlaceScrollBar();
    PlaceAt(*ScrollUpButton, *this, static_cast<float>(Background->x1 - ScrollUpButton->Width),
            static_cast<float>(Background->y0));
    // Uses the width of the up button so that both buttons share one left edge.
    PlaceAt(*ScrollDownButton, *this, static_cast<float>(Background->x1 - ScrollUpButton->Width),
            static_cast<float>(Background->y1 - ScrollDownButton->Height));

    // The row height is the tallest scaled glyph among codes 32 to 89; a glyph 15 high at scale
    // 1.5 counts as 22. Until a font is set RowHeight stays 0, `fit` is 0 and no rows are made.
    if (Font) {
        ZK.Font.SetFont(Font);
        for (int c = 32; c <= 89; ++c)
            RowHeight = std::max(
                RowHeight, static_cast<std::int32_t>(static_cast<float>(ZK.Font.GetLetterHeight(
                                                         static_cast<std::uint8_t>(c))) *
                                                     FontScale));
    }
    const std::int32_t height = Background->y1 - Background->y0;
    const std::int32_t fit = RowHeight > 0 ? height / RowHeight : 0;

    // The mouse raises Moved while dragging and once more on release. In those frames Top follows
    // the thumb and the thumb is left where the mouse put it; in other frames the thumb follows
    // Top. Doing both at once would make the thumb jump from item to item under the mouse.
    if (Slider->Moved) {
        Slider->Moved = 0;
        ComputeValue();
    } else {
        SetThumbRegion();
        ComputeButtonPosition();
    }
    // Rows are recreated only when their number or the top item changes, or when VisibleRows was
    // set to -1, a value that a background of non-negative height cannot produce as `fit`. A
    // change to Items alone does not trigger it.
    if (fit == VisibleRows && BuiltTop == Top)
        return;
    VisibleRows = fit;
    ClearTextList();
    BuildTextList();
}

void ZKGUIList::SetFont(const std::string& name, float scale) {
    FontName = name;
    FontScale = scale;
    // An already loaded font is looked up first and loaded only when the lookup finds nothing. The
    // row height is not touched here; the next Paint measures it.
    Font = static_cast<ZKFont*>(ZK.FindResource(name.c_str(), ZK_RESOURCE_FONT));
    if (!Font)
        Font = ZK.LoadFont(name.c_str());
    ZK.Font.SetFont(Font);
    ZK.Font.SetScale(scale);
    ZK.Font.SetSpacing(1);
}

void ZKGUIList::SetUnselectedColor(long r, long g, long b) {
    CopyColor(RowUnselectedColor, r, g, b);
}

void ZKGUIList::SetSelectedColor(long r, long g, long b) {
    CopyColor(RowSelectedColor, r, g, b);
}

void ZKGUIList::SetChosenColor(long r, long g, long b) {
    CopyColor(ChosenColor, r, g, b);
}

void ZKGUIList::SetDropShadowColor(long r, long g, long b) {
    DropShadow = 1;
    CopyColor(DropShadowColor, r, g, b);
}

// Removes every entry equal to `item`, duplicates included. Text that matches nothing leaves the
// list as it was.
void ZKGUIList::RemoveItem(const std::string& item) {
    Items.erase(std::remove(Items.begin(), Items.end(), item), Items.end());
}

void ZKGUIList::ClearTextList() {
    // Rows is emptied before the first row is destroyed, so the member holds no dangling pointers
    // while the window removes the elements.
    std::vector<ZKGUIText*> rows;
    rows.swap(Rows);
    for (ZKGUIText* row : rows)
        DestroyChild(Window, row);
}

// Expects the old rows to have been cleared, since it only appends, and the rectangles of
// Background and SliderBackground to be current. VisibleRows must already hold the number of rows
// that may be shown.
void ZKGUIList::BuildTextList() {
    BuiltTop = Top;
    long y = Background->y0 + 2;
    const std::size_t count = Items.size();
    // `index` walks the items and `j` the rows. A negative Top starts at item 0, and a Top beyond
    // the last item produces no rows.
    for (std::size_t index = static_cast<std::size_t>(std::max(Top, 0)), j = 0;
         index < count && static_cast<std::int32_t>(j) < VisibleRows; ++index, ++j) {
        // Rows are placed on the screen beside the background: relative to the
        // list's window.
        ZKGUIText* row =
            MakeText(Window, "Line" + std::to_string(j), Items[index], FontName,
                     Background->x0 + 2 - WindowX(*this), y - WindowY(*this), FontScale);
        y += RowHeight + 2;
        row->SetSelectable(1);
        // The position was computed in screen pixels, so scaling the row again would move it away
        // from the background.
        row->ScalableX = row->ScalableY = 0;
        std::copy(RowSelectedColor, RowSelectedColor + 3, row->SelectedColor);
        // Chosen is an item index, not a row number, so the highlight stays with its item while
        // the list scrolls. The initial -1 matches no item.
        const float* colour =
            static_cast<std::int32_t>(index) == Chosen ? ChosenColor : RowUnselectedColor;
        std::copy(colour, colour + 3, row->UnselectedColor);
        row->SetOnClickNative(Select, this);
        // Select reads the item from here because the row number is not enough: with Top 5, the
        // third row stands for item 7.
        row->ItemIndex = static_cast<std::int32_t>(index);
        Rows.push_back(row);
    }
    const std::int32_t track = SliderBackground->y1 - SliderBackground->y0;
    // The thumb covers the share of items on show: 5 rows out of 20 items on a track of 200 give a
    // height of 50. An empty list fills the whole track, which also avoids dividing by zero.
    Slider->SetHeight(count ? static_cast<std::int32_t>(
                                  static_cast<float>(track) *
                                  (static_cast<float>(Rows.size()) / static_cast<float>(count)))
                            : track);
    // The region depends on the thumb height just set; with the numbers above the thumb may now
    // travel 150 pixels.
    SetThumbRegion();
    // A click recorded before the rebuild may name a row that is gone.
    ZK.GUI.Clicked = nullptr;
}

// Maps Top as a fraction of all items onto the whole track. With 20 items, 5 rows and a track of
// 200, Top 15 puts the thumb at 150, where its height of 50 ends exactly at the bottom. An empty
// list puts it at the top.
void ZKGUIList::ComputeButtonPosition() {
    const float count = static_cast<float>(Items.size());
    const float t = count > 0 ? Clamp01(static_cast<float>(Top) / count) : 0.0f;
    const float y = t * static_cast<float>(SliderBackground->y1 - SliderBackground->y0) +
                    static_cast<float>(SliderBackground->y0);
    PlaceAt(*Slider, *this, static_cast<float>(SliderBackground->x0), y);
}

void ZKGUIList::ComputeValue() {
    const float track = static_cast<float>(SliderBackground->y1 - SliderBackground->y0);
    // The thumb's offset as a fraction of the track, the inverse of ComputeButtonPosition: 50
    // pixels down a track of 200 is 0.25, which makes Top 5 of 20 items. A track without height
    // counts as 0.
    const float t =
        track > 0 ? Clamp01(static_cast<float>(Slider->y0 - SliderBackground->y0) / track) : 0.0f;
    const auto count = static_cast<std::int32_t>(Items.size());
    // A fraction of 1 would give Top equal to the item count, one past the last item, hence the
    // limit below. An empty list yields 0.
    Top = static_cast<std::int32_t>(static_cast<float>(count) * t);
    if (count > 0)
        Top = std::min(Top, count - 1);
}

void ZKGUIList::Hide() {
    Visible = 0;
    for (ZKGUIBitmap* child :
         {Background, SliderBackground, Slider, ScrollUpButton, ScrollDownButton})
        child->Visible = 0;
    for (ZKGUIText* row : Rows)
        row->Visible = 0;
}

void ZKGUIList::Show() {
    Visible = 1;
    for (ZKGUIBitmap* child :
         {Background, SliderBackground, Slider, ScrollUpButton, ScrollDownButton})
        child->Visible = 1;
    for (ZKGUIText* row : Rows)
        row->Visible = 1;
}

// Only Top changes here. The next Paint notices that it differs from BuiltTop and rebuilds the
// rows and moves the thumb.
void ZKGUIList::ScrollUp(void*, void* user) {
    auto* list = static_cast<ZKGUIList*>(user);
    if (list && list->Top > 0)
        --list->Top;
}

void ZKGUIList::ScrollDown(void*, void* user) {
    auto* list = static_cast<ZKGUIList*>(user);
    // Stops once the last item is on show: 20 items with 5 rows allow Top up to 15. When all items
    // fit, the difference is zero or less and Top stays.
    if (list && list->Top < static_cast<std::int32_t>(list->Items.size()) - list->VisibleRows)
        ++list->Top;
}

void ZKGUIList::Select(void* row, void* user) {
    auto* list = static_cast<ZKGUIList*>(user);
    if (!list || !row)
        return;
    // The rows are not rebuilt here, because that would destroy the very row whose click is being
    // handled. Setting VisibleRows to -1 leaves it to the next Paint, which also applies the
    // chosen colour.
    list->Chosen = static_cast<ZKGUIElement*>(row)->ItemIndex;
    list->VisibleRows = -1;
}

// ---- Combo --------------------------------------------------------------------------------

ZKGUICombo::ZKGUICombo(const std::string& name, const std::string& listName,
                       const std::string& background, const std::string& expand,
                       const std::string& expandSelected, long px, long py, long width, long height,
                       long buttonWidth, long buttonHeight, long method, long method2,
                       long scalable) {
    GUIShared::GoGUIFolder();
    SetName(name);
    SetPosition(px, py);
    SetWidth(width);
    SetHeight(height);
    Method = static_cast<std::int32_t>(method);
    BackgroundImage = background;
    ExpandImage = expand;
    ExpandSelectedImage = expandSelected;
    ScalableX = static_cast<std::int32_t>(scalable);
    ScalableY = 0;
    Visible = 1;
    Selectable = 0;
    Index = 0;
    ZKGUIWindow* window = ZK.GUI.CurrentWindow;
    // The list must already be in the current window when the combo is made. The name is looked up
    // only once, and an element that is not a ZKGUIList leaves List null.
    if (window)
        List = dynamic_cast<ZKGUIList*>(window->FindElement(listName));
    Background = new ZKGUIBitmap(name + "background", background, px, py, width, height, method,
                                 scalable, 0, false);
    ExpandButton = new ZKGUIBitmap(name + "expand", expand, px + width - buttonWidth, py,
                                   buttonWidth, buttonHeight, method2, 0, 0, false);
    ExpandButton->SetSelectedTexture(expandSelected);
    ExpandButton->SetSelectable(1);
    // The button gets the list rather than the combo. A null List is harmless, as Expand returns
    // on a null user pointer.
    ExpandButton->SetOnClickNative(Expand, List);
    ZK.GUI.LastCombo = this;
    ZK.GUI.SelectedElement = this;
    AddTo(window, this);
    AddTo(window, Background);
    AddTo(window, ExpandButton);
    // Font and scale are copied once, so a later SetFont on the list does not alter the caption.
    const std::string font = List ? List->FontName : std::string();
    const float scale = List ? List->FontScale : 1.0f;
    Caption = MakeText(window, name + "csel", SelectedText, font, px + 2, py + 2, scale);
    Caption->ScalableX = Caption->ScalableY = 0;
    // The destructor does not destroy the caption, which belongs to the window. Without a window
    // nobody would free it, so it is deleted here and Caption becomes null.
    if (!window)
        delete std::exchange(Caption, nullptr);
}

ZKGUICombo::~ZKGUICombo() {
    // The rows go back to the list's own callback: none may name this combo.
    if (ZKGUIList* list = LiveList())
        for (ZKGUIText* row : list->Rows)
            row->SetOnClickNative(ZKGUIList::Select, list);
    DestroyChild(Window, Background);
    DestroyChild(Window, ExpandButton);
}

// List may point to an element destroyed since the lookup. Membership is tested by address before
// the pointer is handed out, so methods should go through this instead of using List directly.
ZKGUIList* ZKGUICombo::LiveList() const {
    return Listed(Window, List) ? List : nullptr;
}

ZKGUIText* ZKGUICombo::LiveCaption() const {
    return Listed(Window, Caption) ? Caption : nullptr;
}

void ZKGUICombo::Paint(long wx, long wy) {
    ComputeRectangle(wx, wy);
    Background->ComputeRectangle(wx, wy);
    PlaceAt(*ExpandButton, *this, static_cast<float>(Background->x1 - ExpandButton->Width),
            static_cast<float>(Background->y0));
    // Repeated every frame because each rebuild of the list creates rows that call
    // ZKGUIList::Select. Without it a click would mark the row but neither fill the caption nor
    // close the list.
    if (ZKGUIList* list = LiveList())
        for (ZKGUIText* row : list->Rows)
            row->SetOnClickNative(Select, this);
}

void ZKGUICombo::AddItem(const std::string& item) {
    if (ZKGUIList* list = LiveList())
        list->AddItem(item);
}

void ZKGUICombo::Clear() {
    if (ZKGUIList* list = LiveList())
        list->Clear();
}

// Updates the combo's own state and the caption only; the list's Chosen is set by Select. The text
// is copied, so SelectedText survives later changes to the list's items.
void ZKGUICombo::SetIndex(long index) {
    ZKGUIList* list = LiveList();
    if (!list || index < 0 || index >= static_cast<long>(list->Items.size()))
        return;
    Index = static_cast<std::int32_t>(index);
    SelectedText = list->Items[static_cast<std::size_t>(index)];
    if (ZKGUIText* caption = LiveCaption())
        caption->Change(SelectedText);
}

void ZKGUICombo::Expand(void* element, void* user) {
    auto* list = static_cast<ZKGUIList*>(user);
    // The list is not the combo's: it may have left the window since.
    const auto* button = static_cast<ZKGUIElement*>(element);
    if (!list || (button && !Listed(button->Window, list)) || !list->Background)
        return;
    // The background's flag stands for the whole list, since Hide and Show switch all its parts
    // together.
    if (list->Background->Visible)
        list->Hide();
    else
        list->Show();
}

void ZKGUICombo::Select(void* row, void* user) {
    auto* combo = static_cast<ZKGUICombo*>(user);
    ZKGUIList* list = combo ? combo->LiveList() : nullptr;
    if (!list || !row)
        return;
    // The index is read first and the rebuild is again only requested, so the clicked row still
    // exists throughout this callback.
    const std::int32_t index = static_cast<ZKGUIElement*>(row)->ItemIndex;
    list->Chosen = index;
    list->VisibleRows = -1;
    combo->SetIndex(index);
    list->Hide();
}

// ---- Slider -------------------------------------------------------------------------------

ZKGUISlider::ZKGUISlider(const std::string& name, const std::string& line,
                         const std::string& button, long px, long py, long width, long height,
                         long buttonWidth, long buttonHeight, long method, long scalable) {
    GUIShared::GoGUIFolder();
    SetName(name);
    SetPosition(px, py);
    SetWidth(width);
    SetHeight(height);
    Method = static_cast<std::int32_t>(method);
    LineImage = line;
    ButtonImage = button;
    ScalableX = ScalableY = static_cast<std::int32_t>(scalable);
    Visible = 1;
    Vertical = 0;
    Selectable = 0;
    Line = new ZKGUIBitmap(name + "line", line, px, py, width, height, method, scalable, scalable,
                           false);
    Button = new ZKGUIBitmap(name + "button", button, px, py, buttonWidth, buttonHeight, 10,
                             scalable, scalable, false);
    ZK.GUI.LastSlider = this;
    ZK.GUI.SelectedElement = this;
    Button->SetDragable(1);
    // Both y limits are equal, so the button moves only sideways, and its travel ends where its
    // right edge meets the line's: px 10, width 200 and buttonWidth 20 allow 10 to 190.
    Button->SetDragRegion(px, py, px + width - buttonWidth, py);
    ZKGUIWindow* window = ZK.GUI.CurrentWindow;
    AddTo(window, this);
    AddTo(window, Line);
    AddTo(window, Button);
}

ZKGUISlider::~ZKGUISlider() {
    DestroyChild(Window, Line);
    DestroyChild(Window, Button);
}

// Also switches ComputeButtonPosition and ComputeValue to the y axis. The equal x limits now keep
// the button on the line while it moves up and down.
void ZKGUISlider::SetVertical() {
    Vertical = 1;
    Button->SetDragRegion(Line->x0, Line->y0, Line->x0, Line->y0 + Height - Button->Height);
}

void ZKGUISlider::SetVariable(const std::string& name) {
    VariableName = name;
    // The line's rectangle must be current before the button is placed on it, as this may be
    // called before the first Paint.
    Line->ComputeRectangle(WindowX(*this), WindowY(*this));
    ComputeButtonPosition();
}

void ZKGUISlider::ComputeButtonPosition() {
    // FallbackValue applies only when no variable has this name. One that exists but has no
    // storage, or is neither integer nor float, counts as 0.
    float value = FallbackValue;
    if (const ZKEngineVariable* variable = ZK.Vars.Find(VariableName.c_str())) {
        value = 0.0f;
        if (variable->Storage && variable->GetType() == ZK_VAR_INTEGER)
            value = static_cast<float>(variable->GetInteger());
        else if (variable->Storage && variable->GetType() == ZK_VAR_FLOAT)
            value = variable->GetFloat();
    }
    const float range = Maximum - Minimum;
    // With a range of 0 to 10, the value 2.5 gives 0.25, or 50 pixels along a line of 200. Values
    // outside the range stop at the ends. Equal limits, the state before SetRange, would divide by
    // zero and therefore give 0.
    const float t = range != 0.0f ? Clamp01((value - Minimum) / range) : 0.0f;
    if (Vertical) {
        const float y = t * static_cast<float>(Line->y1 - Line->y0) + static_cast<float>(Line->y0);
        PlaceAt(*Button, *this, static_cast<float>(Line->x0), y);
    } else {
        const float x = t * static_cast<float>(Line->x1 - Line->x0) + static_cast<float>(Line->x0);
        PlaceAt(*Button, *this, x, static_cast<float>(Line->y0));
    }
}

// Without a variable of that name nothing is written, so dragging does not create one.
void ZKGUISlider::ComputeValue() {
    if (!ZK.Vars.Find(VariableName.c_str()))
        return;
    const float span = Vertical ? static_cast<float>(Line->y1 - Line->y0)
                                : static_cast<float>(Line->x1 - Line->x0);
    const float moved = Vertical ? static_cast<float>(Button->y0 - Line->y0)
                                 : static_cast<float>(Button->x0 - Line->x0);
    // The inverse mapping: a button 50 pixels along a line of 200 gives 0.25, and a range of 0 to
    // 10 then stores "2.500000". A line without length gives the minimum.
    const float t = span > 0 ? Clamp01(moved / span) : 0.0f;
    char text[64];
    std::snprintf(text, sizeof text, "%f", Minimum + (Maximum - Minimum) * t);
    ZK.Vars.Set(VariableName.c_str(), text);
}

void ZKGUISlider::Paint(long wx, long wy) {
    ComputeRectangle(wx, wy);
    Line->ComputeRectangle(wx, wy);
    // The button's rectangle is refreshed before the exchange because ComputeValue reads it. A
    // drag is not lost by this, since MoveDragged keeps the design position in step with the
    // mouse.
    Button->ComputeRectangle(wx, wy);
    if (Button->Moved) {
        Button->Moved = 0;
        ComputeValue();
    }
    // Runs after a drag too, so the button shows what the variable holds rather than where the
    // mouse left it. If the variable is missing, the button returns to the place of FallbackValue.
    ComputeButtonPosition();
}

} // namespace Zelkor
