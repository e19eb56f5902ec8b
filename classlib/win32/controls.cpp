/*
 * Ties control objects to Win32 windows. Controls form a tree through parent_ and children_;
 * setters store the new state and then call a virtual hook that updates the window or repaints.
 * CreateHandle makes the window, and WindowMap leads from its handle back to the object. Messages
 * for container windows enter at ContainerWndProc, which finds the object and calls WindowProc;
 * ContainerMessage then passes child notifications to the child concerned. Fonts are copied down
 * the tree, whereas colours are looked up through the parents when needed.
 */
#include "classlib/win32/controls.h"

#include "classlib/exceptions.h"
#include "classlib/widetext.h"
#include "classlib/win32/application.h"
#include "classlib/win32/forms.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Window handle -> control object, for every window this program made. Never freed: windows
// may still be destroyed while the program ends.
std::unordered_map<HWND, TWinControl*>& WindowMap() {
    static auto* map = new std::unordered_map<HWND, TWinControl*>;
    return *map;
}

} // namespace

void CallGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        Application->HandleException(e);
    } catch (...) {
        // Something thrown that is not a std::exception carries no readable message, so a fixed
        // text stands in for it.
        Application->HandleException(Exception("Unknown failure"));
    }
}

// ---- TControl ----

TControl::TControl(TWinControl* parent) : parent_(parent) {
    if (parent_) {
        parent_->children_.push_back(this);
        // The font is copied straight into the member, since there is no window yet that would
        // need FontChanged.
        font_ = parent_->Font();
    }
}

TControl::~TControl() {
    // The parent must still be alive here, because its child list is edited.
    if (parent_) {
        auto& list = parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->parent_) c = c->parent_;
    // The topmost control is the only candidate; the result is null when it is not a TForm.
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Unchanged bounds stop here, which spares a window move or a repaint. The members are set
    // before the hook because the hook reads them.
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    BoundsChanged();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    VisibleChanged();
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    EnabledChanged();
}

void TControl::SetFont(const TFont& font) {
    // From here on InheritFont ignores the parent's font. SetFontStyle and SetFontColor come
    // through here as well, so changing just one attribute also ends the inheritance.
    parentFont_ = false;
    font_ = font;
    FontChanged();
}

void TControl::SetFontStyle(TFontStyles style) {
    TFont f = font_;
    f.Style = style;
    SetFont(f);
}

void TControl::SetFontColor(TColor color) {
    TFont f = font_;
    f.Color = color;
    SetFont(f);
}

void TControl::InheritFont(const TFont& font) {
    // A control with its own font also shields its children, as the change travels on only through
    // FontChanged.
    if (!parentFont_ || font_ == font) return;
    font_ = font;
    FontChanged();
}

TColor TControl::Color() const {
    // Looked up on each call, so a new parent colour needs no copying; descendants only have to be
    // told to repaint.
    return parentColor_ && parent_ ? parent_->Color() : color_;
}

void TControl::SetColor(TColor color) {
    parentColor_ = false;
    color_ = color;
    ColorChanged();
}

void TControl::InheritColorChanged() {
    if (parentColor_) ColorChanged();
}

void TControl::Invalidate() {
    // There is no window of its own to invalidate. The parent's whole client area is redrawn,
    // which also clears the place a moved or hidden control has left.
    if (parent_ && parent_->handle_) InvalidateRect(parent_->handle_, nullptr, TRUE);
}

// ---- TWinControl ----

TWinControl::TWinControl(TWinControl* parent) : TControl(parent) {}

TWinControl::~TWinControl() {
    if (handle_) {
        HWND h = handle_;
        // Detaching first keeps messages sent by DestroyWindow away from this half-destroyed
        // object: ContainerWndProc no longer finds it and uses the default handling. Detach clears
        // handle_, hence the copy.
        Detach();
        DestroyWindow(h);
    }
}

TWinControl* TWinControl::FromHandle(HWND window) {
    auto& map = WindowMap();
    auto it = map.find(window);
    return it == map.end() ? nullptr : it->second;
}

void TWinControl::Attach(HWND window) {
    handle_ = window;
    WindowMap()[window] = this;
}

void TWinControl::Detach() {
    if (handle_) WindowMap().erase(handle_);
    handle_ = nullptr;
}

void TWinControl::CreateHandle() {
    TCreateParams params;
    CreateParams(params);
    DWORD style = params.Style;
    HWND parentWindow = nullptr;
    HMENU id = nullptr;
    if (Parent()) {
        parentWindow = Parent()->handle_;
        style |= WS_CHILD | WS_CLIPSIBLINGS;
        // The id is drawn once and kept, so a window made anew by RecreateHandle has the same one.
        if (!id_) {
            TForm* form = ParentForm();
            id_ = form ? form->NextControlId() : 0;
        }
        id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_));
    }
    // A window without a parent starts hidden even though visible_ is true; it has to be shown
    // separately.
    if (visible_ && Parent()) style |= WS_VISIBLE;
    if (!enabled_) style |= WS_DISABLED;
    HWND h =
        CreateWindowExW(params.ExStyle, ToWideText(params.ClassName).c_str(), L"", style, left_,
                        top_, width_, height_, parentWindow, id, GetModuleHandleW(nullptr), this);
    if (!h) RaiseLastOSError();
    // Container classes were already attached during WM_NCCREATE, through the this pointer passed
    // above. Windows of other classes are entered in the map here.
    if (!handle_) Attach(h);
    ApplyFont();
}

void TWinControl::RecreateHandle() {
    // Text and focus are held by the window, so they are read before it goes. Bounds, id, enabled
    // state and font come back from the members through CreateHandle. Detach must come before that
    // call, because CreateHandle attaches the new window only while handle_ is null.
    std::string text = Caption();
    bool focused = Focused();
    HWND old = handle_;
    Detach();
    DestroyWindow(old);
    CreateHandle();
    SetWindowTextW(handle_, ToWideText(text).c_str());
    if (focused) SetFocus();
}

void TWinControl::SetStyleBits(DWORD bits, bool on, bool extended) {
    int index = extended ? GWL_EXSTYLE : GWL_STYLE;
    LONG_PTR style = GetWindowLongPtrW(handle_, index);
    // The bits are widened before they are inverted; otherwise a 64-bit style would be masked with
    // zeros in its upper half.
    style = on ? (style | bits) : (style & ~static_cast<LONG_PTR>(bits));
    SetWindowLongPtrW(handle_, index, style);
    // Windows caches frame data, so a changed style takes full effect only after SWP_FRAMECHANGED.
    // The other flags leave place, size, order and activation alone.
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    InvalidateRect(handle_, nullptr, TRUE);
}

int TWinControl::ControlId() const {
    return handle_ ? GetDlgCtrlID(handle_) : id_;
}

void TWinControl::SetControlId(int id) {
    id_ = id;
    if (handle_ && Parent()) SetWindowLongPtrW(handle_, GWLP_ID, id);
}

std::string WindowText(HWND window) {
    int n = GetWindowTextLengthW(window);
    // One extra character makes room for the terminator: "abc" needs four. The reported length may
    // be larger than the text, so the count from the second call decides what is converted.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(window, &text[0], n + 1);
    return FromWideText(text.data(), static_cast<size_t>(n > 0 ? n : 0));
}

std::string ListItemText(HWND list, UINT lengthMessage, UINT textMessage, int index) {
    LRESULT n = SendMessageW(list, lengthMessage, static_cast<WPARAM>(index), 0);
    // List and combo boxes answer a bad index with a negative value, which must be caught before
    // it is used as a size.
    if (n < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    n = SendMessageW(list, textMessage, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&text[0]));
    return FromWideText(text.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

LRESULT SendTextMessage(HWND window, UINT msg, WPARAM wParam, const std::string& text) {
    // The named buffer lives until SendMessageW returns, so this suits messages whose receiver
    // does not keep the pointer.
    const std::wstring wide = ToWideText(text);
    return SendMessageW(window, msg, wParam, reinterpret_cast<LPARAM>(wide.c_str()));
}

std::string TWinControl::Caption() const {
    return WindowText(handle_);
}

void TWinControl::SetCaption(const std::string& text) {
    if (Caption() == text) return;
    SetWindowTextW(handle_, ToWideText(text).c_str());
}

void TWinControl::SetFocus() {
    ::SetFocus(handle_);
}

bool TWinControl::Focused() const {
    return handle_ && GetFocus() == handle_;
}

void TWinControl::ApplyFont() {
    GdiHandle<HFONT> font(CreateFontFrom(Font()));
    // WM_SETFONT does not pass ownership, so hfont_ must hold the font as long as the window uses
    // it. The old font is let go only after the window has the new one.
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
    hfont_ = std::move(font);
}

void TWinControl::BoundsChanged() {
    if (handle_) MoveWindow(handle_, left_, top_, width_, height_, TRUE);
}

void TWinControl::VisibleChanged() {
    if (handle_) ShowWindow(handle_, visible_ ? SW_SHOW : SW_HIDE);
}

void TWinControl::EnabledChanged() {
    if (handle_) EnableWindow(handle_, enabled_);
}

void TWinControl::FontChanged() {
    if (handle_) ApplyFont();
    // Children are told even when this control has no window; InheritFont decides whether each one
    // takes the font.
    for (TControl* c : children_) c->InheritFont(Font());
}

void TWinControl::ColorChanged() {
    if (handle_) InvalidateRect(handle_, nullptr, TRUE);
    for (TControl* c : children_) c->InheritColorChanged();
}

HBRUSH TWinControl::CtlColor(HDC dc) {
    SetTextColor(dc, ColorToRGB(Font().Color));
    SetBkColor(dc, ColorToRGB(Color()));
    // The brush stays with background_; Windows does not free a brush returned for a colour
    // message.
    return background_.For(Color());
}

void TWinControl::PaintBackground(HDC dc, const RECT& client) {
    FillRect(dc, &client, background_.For(Color()));
}

void TWinControl::PaintGraphicChildren(HDC dc) {
    for (TControl* c : children_) {
        auto* g = dynamic_cast<TGraphicControl*>(c);
        if (!g || !g->Visible()) continue;
        int saved = SaveDC(dc);
        // Clipping confines each child to its bounds: left 10, top 20, width 30 and height 40 give
        // the rectangle 10, 20, 40, 60. SaveDC and RestoreDC keep this clip and any selected
        // objects from affecting the next child. Later children paint over earlier ones.
        IntersectClipRect(dc, g->Left(), g->Top(), g->Left() + g->Width(), g->Top() + g->Height());
        g->Paint(dc);
        RestoreDC(dc, saved);
    }
}

// True means that result is the final answer; false leaves the message to the caller, which in
// WindowProc means DefWindowProcW.
bool TWinControl::ContainerMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_COMMAND:
        // Menu and accelerator commands have a zero lParam and are left to the caller.
        if (lParam) {
            if (TWinControl* c = FromHandle(reinterpret_cast<HWND>(lParam))) {
                WORD code = HIWORD(wParam);
                CallGuarded([c, code] { c->Command(code); });
                result = 0;
                return true;
            }
        }
        return false;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (TWinControl* c = FromHandle(header->hwndFrom)) {
            result = c->Notify(header);
            return true;
        }
        return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        if (TWinControl* c = FromHandle(reinterpret_cast<HWND>(lParam))) {
            result = reinterpret_cast<LRESULT>(c->CtlColor(reinterpret_cast<HDC>(wParam)));
            return true;
        }
        return false;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (TWinControl* c = FromHandle(item->hwndItem)) {
            c->DrawItem(*item);
            result = TRUE;
            return true;
        }
        return false;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // This message carries a control id but no window handle, so the direct children are
        // searched and the first match is used.
        for (TControl* child : children_) {
            auto* c = dynamic_cast<TWinControl*>(child);
            if (c && c->handle_ && c->ControlId() == static_cast<int>(item->CtlID)) {
                c->MeasureItem(*item);
                result = TRUE;
                return true;
            }
        }
        return false;
    }
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(handle_, &client);
        PaintBackground(reinterpret_cast<HDC>(wParam), client);
        result = 1;
        return true;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also marks the area as painted; without it Windows would keep sending
        // WM_PAINT. The container's own content comes first, so graphic children appear on top.
        HDC dc = BeginPaint(handle_, &ps);
        PaintContent(dc);
        PaintGraphicChildren(dc);
        EndPaint(handle_, &ps);
        result = 0;
        return true;
    }
    default: return false;
    }
}

LRESULT TWinControl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (ContainerMessage(msg, wParam, lParam, result)) return result;
    return DefWindowProcW(handle_, msg, wParam, lParam);
}

LRESULT CALLBACK TWinControl::ContainerWndProc(HWND window, UINT msg, WPARAM wParam,
                                               LPARAM lParam) {
    // Attaching this early lets WM_CREATE and later messages reach the object while
    // CreateWindowExW is still running. Anything that arrives before has no object and gets the
    // default handling.
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        if (auto* self = static_cast<TWinControl*>(create->lpCreateParams)) self->Attach(window);
    }
    TWinControl* self = FromHandle(window);
    if (!self) return DefWindowProcW(window, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // This is the window's last message. Clearing handle_ keeps the destructor from destroying
        // the window a second time.
        self->Detach();
        return DefWindowProcW(window, msg, wParam, lParam);
    }
    return self->WindowProc(msg, wParam, lParam);
}

void TWinControl::RegisterContainerClass(const char* className, UINT classStyle) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring name = ToWideText(className);
    // A class is registered once per module, so the style given by the first call stays in force.
    if (GetClassInfoExW(instance, name.c_str(), &wc)) return;
    wc.cbSize = sizeof wc;
    wc.style = classStyle;
    wc.lpfnWndProc = ContainerWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512)); // IDI_APPLICATION
    wc.lpszClassName = name.c_str();
    if (!RegisterClassExW(&wc)) RaiseLastOSError();
}
