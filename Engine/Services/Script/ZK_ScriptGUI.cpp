// The script interface of the GUI and the console: the element declarations
// repeated on every control (no inheritance is declared to scripts), each
// control's own, the window, the desktop, the GUI manager with its factories
// and "Desktop", and the console. Menu scripts build screens with these and
// name their own functions as click handlers.
#include <algorithm>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIList.h"
#include "Services/Script/ZK_ScriptBind.h"
#include "Services/Script/ZK_ScriptInterface.h"
#include "Services/Script/ZK_ScriptString.h"

namespace Zelkor::ZKScriptInterface {

using namespace AngelScript;
using ScriptBind::Method_;

namespace {

// The element declarations on a class whose objects are T; the list declares
// the two colour setters with its own operations.
template <class T> void RegisterElement(asIScriptEngine* e, const char* type, bool colours = true) {
    using E = ZKGUIElement;
    // The member pointers are named on ZKGUIElement while T is the class being registered, so one
    // list of declarations serves the plain element and its eight controls. A setter added here
    // appears on all nine script types at once.
    Method_<T, &E::SetName>(e, type, "void   SetName (const string &in)");
    Method_<T, &E::SetSelectable>(e, type, "void   SetSelectable (int Selectable)");
    Method_<T, &E::SetWidth>(e, type, "void   SetWidth (int Width)");
    Method_<T, &E::SetHeight>(e, type, "void   SetHeight (int Height)");
    Method_<T, &E::SetGlow>(e, type, "void   SetGlow (float GlowSpeed)");
    Method_<T, &E::SetPosition>(e, type, "void   SetPosition (int x, int y)");
    Method_<T, &E::SetOnClick>(e, type, "void   SetOnClick (const string &in)");
    Method_<T, &E::SetHorizontalAnchor>(e, type,
                                        "void   SetHorizontalAnchor (int HorizontalAnchor)");
    Method_<T, &E::SetVerticalAnchor>(e, type, "void   SetVerticalAnchor (int VerticalAnchor)");
    Method_<T, &E::ComputeRectangle>(e, type, "void   ComputeRectangle (int x, int y)");
    Method_<T, &E::SetDragRegion>(e, type, "void   SetDragRegion (int x0, int y0, int x1, int y1)");
    // AngelScript does not convert a bool to an int by itself, so a script passes a number here
    // and to SetSelectable, not true or false.
    Method_<T, &E::SetDragable>(e, type, "void   SetDragable (int dragable)");
    // AngelScript refuses a second method with the same signature on a type. ZKGUIList registers
    // both colour setters under these very declarations, so it passes false; registering them here
    // as well would make its own fail.
    if (colours) {
        Method_<T, &E::SetUnselectedColor>(e, type,
                                           "void   SetUnselectedColor (int r, int g, int b)");
        Method_<T, &E::SetSelectedColor>(e, type, "void   SetSelectedColor (int r, int g, int b)");
    }
}

// A script adds an element to one window once: an element already listed
// elsewhere moves, so that no two windows destroy it.
void AddElement(ZKGUIElement* element, ZKGUIWindow* window) {
    // A null element is dropped before its Window is read. The window itself needs no such test
    // here: it is the object the script made the call on.
    if (!element)
        return;
    // Three cases follow. With window A listing the element, A.AddElement returns early and the
    // element keeps its place in the list. B.AddElement takes it off A and then adds it to B. An
    // element that names A but is missing from A's list falls through and is added there.
    if (ZKGUIWindow* previous = element->Window) {
        auto& elements = previous->Elements;
        if (previous == window &&
            std::find(elements.begin(), elements.end(), element) != elements.end())
            return;
        // This must come before the add, while the old window is still known: otherwise both
        // windows would list one element and both would destroy it.
        elements.remove(element);
    }
    // Reached by an element without a window, by one just taken off another window, and by one
    // that named this window without being in its list.
    window->AddElement(element);
}

// Stands in for the desktop's own AddWindow in scripts. A null window or one already listed is
// passed over, so a repeated call neither moves the window nor lists it twice. A second entry
// could otherwise outlast the window once RemoveWindow has destroyed it.
void AddWindow(ZKGUIWindow* window, ZKGUIDesktop* desktop) {
    if (window && std::find(desktop->Windows.begin(), desktop->Windows.end(), window) ==
                      desktop->Windows.end())
        desktop->AddWindow(window);
}

// A script cannot take a window back as C++ code can: one it removes from
// the desktop is destroyed (with the script's last reference, when it still
// holds one). A window the desktop does not list is left alone.
void RemoveWindow(ZKGUIWindow* window, ZKGUIDesktop* desktop) {
    // The search compares addresses only and never reads the window, so nothing is touched until
    // the desktop is known to list it. This also makes a second removal harmless when the script
    // still holds the window: it is no longer listed, and the call returns here.
    if (!window || std::find(desktop->Windows.begin(), desktop->Windows.end(), window) ==
                       desktop->Windows.end())
        return;
    // Unlinking comes before any deletion, so that the desktop's list never holds the address of a
    // destroyed window.
    desktop->RemoveWindow(window);
    // With a RefCount of 1 the window is only marked, since deleting it now would leave the
    // script's reference pointing at freed memory; the release of that last reference finishes the
    // job. With a count of 0 no such release is to come, so the window is deleted at once.
    if (window->RefCount > 0)
        window->PendingDelete = 1;
    else
        delete window;
}

// The declaration leaves out the operation's final flag.
ZKGUIBitmap* BitmapCreate(const ZKScriptString& name, const ZKScriptString& image, int x0, int y0,
                          int width, int height, int method, int scalableX, int scalableY,
                          ZKGUI* gui) {
    // The nine arguments pass through in the order the script gives them. The manager stands last
    // in the parameter list because the function is registered with the object-last convention.
    // The returned pointer matches the "&" of the declaration, as AngelScript handles a returned
    // reference as an address.
    return gui->BitmapCreate(name, image, x0, y0, width, height, method, scalableX, scalableY,
                             false);
}

// The declaration gives three texts (name, checked and unchecked image): no
// mouse-over image.
ZKGUICheckbox* CheckboxCreate(const ZKScriptString& name, const ZKScriptString& checkImage,
                              const ZKScriptString& uncheckImage, int x0, int y0, int width,
                              int height, int method, int scalable, ZKGUI* gui) {
    // The empty string fills the fourth text position. All the texts have the same type, so a swap
    // of the checked and unchecked images would still compile; keep the order name, checked,
    // unchecked here and in the declaration.
    return gui->CheckboxCreate(name, checkImage, uncheckImage, std::string(), x0, y0, width, height,
                               method, scalable);
}

// Binds the window's members directly, apart from AddElement, where the script needs stricter
// rules than the C++ member offers.
void RegisterWindow(asIScriptEngine* e, const char* t) {
    using W = ZKGUIWindow;
    Method_<W, &W::Initialize>(e, t, "void Initialize (const string &in)");
    Method_<W, &W::Close>(e, t, "void Close ()");
    Method_<W, &W::Paint>(e, t, "void Paint (float ticks)");
    // With asCALL_CDECL_OBJLAST AngelScript passes the declared arguments first and the object
    // after them, which is why AddElement takes the element and then the window. The compiler
    // cannot compare the declaration text with the function: a change to either one has to be made
    // in both.
    ZKScriptAdapter::RegisterObjectMethod(e, t, "void AddElement (ZKGUIElement &in)",
                                          asFUNCTION(AddElement), asCALL_CDECL_OBJLAST);
    Method_<W, &W::RemoveElement>(e, t, "void RemoveElement (ZKGUIElement &in)");
    Method_<W, &W::FindElement>(e, t, "ZKGUIElement &FindElement (const string &in)");
    Method_<W, &W::Hide>(e, t, "void Hide ()");
    Method_<W, &W::Show>(e, t, "void Show ()");
    Method_<W, &W::SetPosition>(e, t, "void SetPosition (int x, int y)");
    Method_<W, &W::SetTitle>(e, t, "void SetTitle (const string &in)");
    Method_<W, &W::SetTitleBar>(
        e, t, "void SetTitleBar (const string &in, int minimize, int maximize, int close)");
    Method_<W, &W::SetSize>(e, t, "void SetSize (int width, int height)");
}

// Adding and removing windows go through the free functions above; the other calls reach the
// desktop's members directly.
void RegisterDesktop(asIScriptEngine* e, const char* t) {
    using D = ZKGUIDesktop;
    Method_<D, &D::Initialize>(e, t, "void   Initialize ()");
    Method_<D, &D::Close>(e, t, "void   Close ()");
    Method_<D, &D::RenderWorld>(e, t, "void   RenderWorld (bool state)");
    ZKScriptAdapter::RegisterObjectMethod(e, t, "void   AddWindow (ZKGUIWindow &inout)",
                                          asFUNCTION(AddWindow), asCALL_CDECL_OBJLAST);
    // A script cannot reach ZKGUIDesktop::RemoveWindow itself. That member leaves the window alive
    // for its C++ caller, while the function bound here also sees to its destruction.
    ZKScriptAdapter::RegisterObjectMethod(e, t, "void   RemoveWindow (ZKGUIWindow &inout)",
                                          asFUNCTION(RemoveWindow), asCALL_CDECL_OBJLAST);
    // The member carries the suffix that the Windows headers' FindWindow macro adds in an ANSI
    // build. The script name sits inside a string, which the preprocessor leaves alone, so scripts
    // use the plain name.
    Method_<D, &D::FindWindowA>(e, t, "ZKGUIWindow &FindWindow (const string &in)");
}

// The declarations name the window, the desktop and the controls as types, and AngelScript
// resolves such names when a method is registered. Those types must therefore be known to the
// engine before this function runs.
void RegisterManager(asIScriptEngine* e, const char* t) {
    using G = ZKGUI;
    // As with FindWindow, the suffix belongs to the C++ name only; scripts call LoadMenu.
    Method_<G, &G::LoadMenuA>(e, t, "void LoadMenu (const string &in)");
    Method_<G, &G::Render>(e, t, "void Render (float ticks)");
    Method_<G, &G::SetCurrentWindow>(e, t, "ZKGUIWindow &SetCurrentWindow (const string &in)");
    Method_<G, &G::WindowCreate>(e, t, "ZKGUIWindow &WindowCreate (const string &in)");
    Method_<G, &G::WindowExists>(e, t, "int WindowExists (const string &in)");
    // The pieces of the text are joined without anything between them, so each piece that ends in
    // the middle of the list needs its own trailing space or comma.
    ZKScriptAdapter::RegisterObjectMethod(
        e, t,
        "ZKGUIBitmap &BitmapCreate (const string &in, const string &in, int x0, int y0, "
        "int width, int height, int method, int ScalableX, int ScalableY)",
        asFUNCTION(BitmapCreate), asCALL_CDECL_OBJLAST);
    Method_<G, &G::BoxCreate>(e, t,
                              "ZKGUIBox &BoxCreate (const string &in, int x0, int y0, int width, "
                              "int height, int ScalableX, int ScalableY)");
    // Takes a second point where BoxCreate takes a size: by these declarations a span from x 10 to
    // x 110 is x1 = 110 for a line, but width = 100 for a box.
    Method_<G, &G::LineCreate>(e, t,
                               "ZKGUILine &LineCreate (const string &in, int x0, int y0, int x1, "
                               "int y1, int ScalableX, int ScalableY)");
    Method_<G, &G::TextCreate>(e, t,
                               "ZKGUIText &TextCreate (const string &in, const string &in, const "
                               "string &in, int x0, int y0, float FontScale)");
    // Eight texts come first, then nine integers. The texts have no names in the declaration, so
    // their order must be read from ZKGUI::ListCreate.
    Method_<G, &G::ListCreate>(
        e, t,
        "ZKGUIList &ListCreate (const string &in, const string &in, const string &in, const "
        "string &in, const string &in, const string &in, const string &in, const string &in, "
        "int x0, int y0, int width, int height, int buttonwidth, int buttonheight, int method, "
        "int method2, int scalable)");
    // Five texts and nine integers: three texts fewer than the list, with the same run of integers
    // after them.
    Method_<G, &G::ComboCreate>(
        e, t,
        "ZKGUICombo &ComboCreate (const string &in, const string &in, const string &in, const "
        "string &in, const string &in,  int x0, int y0, int width, int height, int buttonwidth, "
        "int buttonheight,     int method, int method2, int scalable)");
    // Three texts and eight integers; unlike the list and the combo it has a single method
    // argument.
    Method_<G, &G::SliderCreate>(
        e, t,
        "ZKGUISlider &SliderCreate (const string &in, const string &in, const string &in, int "
        "x0, int y0, int width, int height, int buttonwidth, int buttonheight,  int method, int "
        "scalable)");
    ZKScriptAdapter::RegisterObjectMethod(
        e, t,
        "ZKGUICheckbox &CheckboxCreate (const string &in, const string &in, const string &in, "
        "int x0, int y0, int width, int height, int method, int Scalable)",
        asFUNCTION(CheckboxCreate), asCALL_CDECL_OBJLAST);
    Method_<G, &G::GetCheckbox>(e, t, "int GetCheckbox (const string &in)");
    Method_<G, &G::TextChange>(e, t, "void TextChange (const string &in, const string &in)");
    // Without "&" or "@" the declaration means that the desktop object itself lies inside ZKGUI at
    // this offset. If the member became a pointer, the declaration would have to change with it,
    // or scripts would treat the pointer's bytes as a desktop. Moving the member within the class
    // needs no edit, since the offset is computed from it.
    ZKScriptAdapter::RegisterObjectProperty(e, t, "ZKGUIDesktop   Desktop",
                                            static_cast<int>(asOFFSET(ZKGUI, Desktop)));
}

void RegisterConsole(asIScriptEngine* e, const char* t) {
    using C = ZKConsole;
    Method_<C, &C::CloseConsole>(e, t, "void  CloseConsole ()");
    Method_<C, &C::Initialize>(e, t,
                               "void  Initialize (int rowheight, float fontscale, const string "
                               "&in, const string &in, const string &in)");
    Method_<C, &C::Update>(e, t, "void  Update (float ticks)");
    Method_<C, &C::InterpretCommand>(e, t, "void  InterpretCommand (const string &in)");
}

} // namespace

// Registers the methods of the one class named by type. A name outside this family matches no
// branch and registers nothing, so a caller may pass other type names too.
void RegisterGUIMethods(asIScriptEngine* e, const std::string& type) {
    // Borrowed from type, so it is valid only during this call; nothing here stores it.
    const char* t = type.c_str();
    // The comparisons take the whole name, so "ZKGUI" does not catch "ZKGUIWindow" and the order
    // of the branches does not matter.
    if (type == "ZKConsole") {
        RegisterConsole(e, t);
    } else if (type == "ZKGUIElement") {
        RegisterElement<ZKGUIElement>(e, t);
    } else if (type == "ZKGUILine") {
        RegisterElement<ZKGUILine>(e, t);
    } else if (type == "ZKGUIBox") {
        RegisterElement<ZKGUIBox>(e, t);
    } else if (type == "ZKGUIBitmap") {
        using B = ZKGUIBitmap;
        RegisterElement<B>(e, t);
        Method_<B, &B::SetSelectedTexture>(e, t, "void   SetSelectedTexture (const string &in)");
        Method_<B, &B::SetMovie>(e, t, "void   SetMovie (const string &in)");
    } else if (type == "ZKGUIText") {
        using X = ZKGUIText;
        RegisterElement<X>(e, t);
        Method_<X, &X::SetDropShadowColor>(e, t, "void   SetDropShadowColor (int r, int g, int b)");
        Method_<X, &X::SetDropShadowDistance>(e, t, "void   SetDropShadowDistance (int dist)");
        // Called through the element's virtual Paint: the text's own runs.
        Method_<X, &ZKGUIElement::Paint>(e, t, "void   Paint (int x, int y)");
        Method_<X, &X::GetStringWidth>(e, t, "int  GetStringWidth ()");
        Method_<X, &X::GetStringHeight>(e, t, "int  GetStringHeight ()");
        Method_<X, &X::Change>(e, t, "void   Change (const string &in)");
    } else if (type == "ZKGUICheckbox") {
        using C = ZKGUICheckbox;
        RegisterElement<C>(e, t);
        Method_<C, &C::SetVariable>(e, t, "void   SetVariable (const string &in)");
    } else if (type == "ZKGUICombo") {
        using C = ZKGUICombo;
        RegisterElement<C>(e, t);
        Method_<C, &C::AddItem>(e, t, "void   AddItem (const string &in)");
        Method_<C, &C::RemoveItem>(e, t, "void   RemoveItem (const string &in)");
        Method_<C, &C::Clear>(e, t, "void   Clear ()");
        Method_<C, &C::SetIndex>(e, t, "void   SetIndex (int index)");
    } else if (type == "ZKGUIList") {
        using L = ZKGUIList;
        // False leaves out the shared colour setters; the list's own follow below.
        RegisterElement<L>(e, t, false);
        Method_<L, &L::SetFont>(e, t, "void   SetFont (const string &in, float scale)");
        // These two repeat the text of the shared declarations, so a script colours a list with
        // the same calls as any other control, but the list's members run.
        Method_<L, &L::SetUnselectedColor>(e, t, "void   SetUnselectedColor (int r, int g, int b)");
        Method_<L, &L::SetSelectedColor>(e, t, "void   SetSelectedColor (int r, int g, int b)");
        Method_<L, &L::SetChosenColor>(e, t, "void   SetChosenColor (int r, int g, int b)");
        Method_<L, &L::SetDropShadowColor>(e, t, "void   SetDropShadowColor (int r, int g, int b)");
        Method_<L, &L::SetDropShadowDistance>(e, t, "void   SetDropShadowDistance (int dist)");
        Method_<L, &L::AddItem>(e, t, "void   AddItem (const string &in)");
        Method_<L, &L::RemoveItem>(e, t, "void   RemoveItem (const string &in)");
        Method_<L, &L::Clear>(e, t, "void   Clear ()");
        Method_<L, &L::ClearTextList>(e, t, "void   ClearTextList ()");
        Method_<L, &L::BuildTextList>(e, t, "void   BuildTextList ()");
        Method_<L, &L::ComputeButtonPosition>(e, t, "void   ComputeButtonPosition ()");
        Method_<L, &L::ComputeValue>(e, t, "void   ComputeValue ()");
        // Among the controls only the list gets Hide and Show here; the window registers a pair of
        // its own.
        Method_<L, &L::Hide>(e, t, "void   Hide ()");
        Method_<L, &L::Show>(e, t, "void   Show ()");
    } else if (type == "ZKGUISlider") {
        using S = ZKGUISlider;
        RegisterElement<S>(e, t);
        Method_<S, &S::SetVariable>(e, t, "void   SetVariable (const string &in)");
        Method_<S, &S::SetRange>(e, t, "void   SetRange (float min_val, float max_val)");
        Method_<S, &S::SetVertical>(e, t, "void   SetVertical ()");
        // Unlike the list's, these come on top of the shared colour setters, which the slider
        // keeps by leaving the flag at its default.
        Method_<S, &S::ComputeValue>(e, t, "void   ComputeValue ()");
        Method_<S, &S::ComputeButtonPosition>(e, t, "void   ComputeButtonPosition ()");
    } else if (type == "ZKGUIWindow") {
        RegisterWindow(e, t);
    } else if (type == "ZKGUIDesktop") {
        RegisterDesktop(e, t);
    } else if (type == "ZKGUI") {
        RegisterManager(e, t);
    }
}

} // namespace Zelkor::ZKScriptInterface
