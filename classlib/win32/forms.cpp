/*
 * Runs a top-level window: its frame, size, first showing, closing and modal loop. Border settings
 * become window styles in WindowStyle and WindowExStyle, which creation, ApplyBorder and
 * SetClientSize share so that their results agree. Bounds travel both ways: BoundsChanged pushes
 * the fields to the window, and WM_WINDOWPOSCHANGED copies the real rectangle back. In a modal
 * form, a modalResult_ other than mrNone asks the loop to end, and CloseModal can refuse by
 * setting mrNone again.
 */
#include "classlib/win32/forms.h"

#include "classlib/exceptions.h"
#include "classlib/win32/application.h"
#include "classlib/win32/stdctrls.h"

#include <vector>

TForm::TForm(const std::string& className) : TWinControl(nullptr), className_(className) {
    // Registration precedes CreateHandle, which needs the class, and the icons come last because
    // they are sent to the finished window. visible_ starts false, so the form waits for Show.
    RegisterContainerClass(className_.c_str(), CS_DBLCLKS);
    visible_ = false;
    width_ = 320;
    height_ = 240;
    SetColor(clBtnFace);
    CreateHandle();
    ShowProgramIcon();
}

// The class icon alone leaves WM_GETICON empty, and the title bar and Alt+Tab would scale the
// one large image; each gets the program's icon (resource 1) drawn at its own size.
void TForm::ShowProgramIcon() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const struct {
        WPARAM Which;
        int Width, Height;
    } sizes[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
    for (const auto& size : sizes) {
        // Shared: the system keeps the icon for the life of the module; nothing to destroy.
        HANDLE icon =
            LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(size.Width),
                       GetSystemMetrics(size.Height), LR_SHARED);
        // If the program has no such icon, the window keeps its class icon.
        if (icon) SendMessageW(handle_, WM_SETICON, size.Which, reinterpret_cast<LPARAM>(icon));
    }
}

TForm::~TForm() {
    // Keeps Application from holding a pointer to a destroyed main form.
    if (Application->MainForm() == this) Application->ForgetMainForm();
}

void TForm::CreateParams(TCreateParams& params) {
    // The pointer refers to className_, which must stay unchanged while params is in use.
    params.ClassName = className_.c_str();
    params.Style = WindowStyle();
    params.ExStyle = WindowExStyle();
}

DWORD TForm::WindowStyle() const {
    DWORD style = WS_CLIPCHILDREN;
    DWORD icons = 0;
    // Windows shows the minimize and maximize boxes only beside a system menu, so without
    // biSystemMenu the other icons are dropped too.
    if (borderIcons_ & biSystemMenu) {
        icons |= WS_SYSMENU;
        if (borderIcons_ & biMinimize) icons |= WS_MINIMIZEBOX;
        if (borderIcons_ & biMaximize) icons |= WS_MAXIMIZEBOX;
    }
    switch (borderStyle_) {
    case bsNone: return style | WS_POPUP;
    case bsSingle: return style | WS_OVERLAPPED | WS_CAPTION | icons;
    case bsSizeable: return style | WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | icons;
    // The mask leaves a dialog its close button but no minimize or maximize box.
    case bsDialog: return style | WS_POPUP | WS_CAPTION | (icons & WS_SYSMENU);
    }
    return style;
}

DWORD TForm::WindowExStyle() const {
    DWORD ex = WS_EX_CONTROLPARENT;
    if (borderStyle_ == bsDialog) ex |= WS_EX_DLGMODALFRAME;
    return ex;
}

int TForm::ClientWidth() const {
    RECT r;
    GetClientRect(handle_, &r);
    return r.right - r.left;
}

int TForm::ClientHeight() const {
    RECT r;
    GetClientRect(handle_, &r);
    return r.bottom - r.top;
}

void TForm::SetClientSize(int width, int height) {
    RECT r{0, 0, width, height};
    // The rectangle grows outward from 0,0, so its left and top can turn negative and the outer
    // size is a difference of edges. FALSE means the form has no menu bar.
    AdjustWindowRectEx(&r, WindowStyle(), FALSE, WindowExStyle());
    SetBounds(left_, top_, r.right - r.left, r.bottom - r.top);
    // The frame the window manager draws may differ from the estimate: correct by what shows.
    int dw = width - ClientWidth(), dh = height - ClientHeight();
    // If 300 was asked for and the client area measures 296, the window grows by 4.
    if (dw || dh) SetBounds(left_, top_, width_ + dw, height_ + dh);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    ApplyBorder();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
    if (icons == borderIcons_) return;
    borderIcons_ = icons;
    ApplyBorder();
}

void TForm::ApplyBorder() {
    // The client size is measured under the old frame and set again under the new one, so the
    // controls keep their room when the border changes.
    int cw = ClientWidth(), ch = ClientHeight();
    // WindowStyle never includes WS_VISIBLE, so the bit is carried over by hand; otherwise a shown
    // form would lose it.
    LONG_PTR visible = GetWindowLongPtrW(handle_, GWL_STYLE) & WS_VISIBLE;
    SetWindowLongPtrW(handle_, GWL_STYLE, static_cast<LONG_PTR>(WindowStyle()) | visible);
    SetWindowLongPtrW(handle_, GWL_EXSTYLE, static_cast<LONG_PTR>(WindowExStyle()));
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    SetClientSize(cw, ch);
}

void TForm::BoundsChanged() {
    // SetWindowPos sends WM_WINDOWPOSCHANGED before it returns, and syncing_ stops a nested call
    // from moving the window again. Before the handle exists, only the fields hold the bounds.
    if (!handle_ || syncing_) return;
    syncing_ = true;
    SetWindowPos(handle_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
    syncing_ = false;
}

void TForm::CenterOnScreen() {
    RECT work;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    int x = work.left + ((work.right - work.left) - width_) / 2;
    int y = work.top + ((work.bottom - work.top) - height_) / 2;
    // A form 1200 high in a work area of 1000 would start at -100; it is held at the top edge so
    // that its title bar stays in reach.
    SetBounds(x < work.left ? work.left : x, y < work.top ? work.top : y, width_, height_);
}

void TForm::VisibleChanged() {
    if (!visible_) {
        ShowWindow(handle_, SW_HIDE);
        return;
    }
    // Centring happens only on the first show, so a form shown again stays where the user left it.
    if (!shownOnce_ && position_ != poDesigned) CenterOnScreen();
    shownOnce_ = true;
    ShowWindow(handle_, SW_SHOW);
    UpdateWindow(handle_);
    // Focus comes after ShowWindow because controls count as visible only once the form is.
    FocusFirstControl();
}

void TForm::FocusFirstControl() {
    auto usable = [](TWinControl* c) {
        return c && c->Handle() && IsWindowVisible(c->Handle()) && IsWindowEnabled(c->Handle());
    };
    // The chosen active control goes first, then the default button, then the first tab stop; one
    // that is hidden or disabled is passed over.
    if (usable(activeControl_)) {
        activeControl_->SetFocus();
    } else if (usable(defaultButton_)) {
        defaultButton_->SetFocus();
    } else if (HWND first = GetNextDlgTabItem(handle_, nullptr, FALSE)) {
        ::SetFocus(first);
    }
}

TWinControl* TForm::FindControlById(int id) const {
    // Walks the tree with a stack instead of recursion. Direct children are compared before
    // anything deeper in them, controls without a window are skipped, and the form itself is never
    // the result.
    std::vector<const TWinControl*> pending{this};
    while (!pending.empty()) {
        const TWinControl* parent = pending.back();
        pending.pop_back();
        for (TControl* child : parent->Controls()) {
            auto* c = dynamic_cast<TWinControl*>(child);
            if (!c) continue;
            if (c->ControlId() == id) return c;
            pending.push_back(c);
        }
    }
    return nullptr;
}

void TForm::DoCreate() {
    if (OnCreate) OnCreate();
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    return canClose;
}

void TForm::Close() {
    if (modal_) {
        // A modal form only records the wish to close. ShowModal's loop then asks CloseQuery and
        // OnClose through CloseModal, so the questions are put once.
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    if (OnClose) OnClose(action);
    if (action == caNone) return;
    // Closing the main form ends the program, while another form is merely hidden and can be shown
    // again.
    if (Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

void TForm::CloseModal() {
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        if (OnClose) OnClose(action);
    }
    // Either a refused CloseQuery or caNone from OnClose clears the result, which sends ShowModal
    // back to its messages.
    if (action == caNone) modalResult_ = mrNone;
}

namespace {

struct DisabledWindows {
    HWND keep;
    std::vector<HWND> windows;
};

BOOL CALLBACK DisableOther(HWND window, LPARAM data) {
    auto* d = reinterpret_cast<DisabledWindows*>(data);
    // Only windows disabled here are recorded, so one that was already disabled stays so after the
    // modal form ends.
    if (window != d->keep && IsWindowVisible(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        d->windows.push_back(window);
    }
    return TRUE;
}

} // namespace

TModalResult TForm::ShowModal() {
    if (modal_ || visible_) throw Exception("Cannot make a visible window modal");
    HWND previous = GetActiveWindow();
    DisabledWindows disabled{handle_, {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableOther, reinterpret_cast<LPARAM>(&disabled));
    auto restore = [&] {
        // The other windows are enabled before the form is hidden; if they were still disabled,
        // Windows would have to activate some other program's window. IsWindow covers a previous
        // window destroyed in the meantime.
        for (HWND w : disabled.windows) EnableWindow(w, TRUE);
        if (previous && IsWindow(previous)) SetActiveWindow(previous);
        Hide();
        modal_ = false;
    };
    modal_ = true;
    modalResult_ = mrNone;
    try {
        Show();
        for (;;) {
            // Program end is tested first and leaves with mrCancel without asking CloseQuery or
            // OnClose.
            if (Application->Terminated()) {
                modalResult_ = mrCancel;
                break;
            }
            // Testing before waiting for a message lets a result set while the form was being
            // shown take effect at once.
            if (modalResult_ != mrNone) {
                CloseModal();
                if (modalResult_ != mrNone) break;
                continue;
            }
            Application->HandleMessage();
        }
    } catch (...) {
        // An escaping exception must also enable the other windows, or the program would stay
        // locked.
        restore();
        throw;
    }
    restore();
    return modalResult_;
}

bool TForm::PressButton(TButton* button) {
    if (!button || !button->Visible() || !button->Enabled()) return false;
    button->Click();
    return true;
}

LRESULT TForm::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // Returning 0 keeps the default handling from destroying the window, since Close may only hide
    // it or refuse.
    case WM_CLOSE: CallGuarded([this] { Close(); }); return 0;
    case DM_GETDEFID:
        if (defaultButton_ && defaultButton_->Enabled())
            return MAKELRESULT(defaultButton_->ControlId(), DC_HASDEFID);
        return 0;
    case WM_COMMAND:
        // A zero lParam means that no control sent the command; notifications from controls go on
        // to the base class. IDOK and IDCANCEL are taken before the search by id, and without a
        // matching button the command is dropped.
        if (lParam == 0) {
            // Enter and Escape through the dialog manager, or a command by id.
            WORD id = LOWORD(wParam);
            TButton* button = nullptr;
            if (id == IDOK)
                button = defaultButton_;
            else if (id == IDCANCEL)
                button = cancelButton_;
            else
                button = dynamic_cast<TButton*>(FindControlById(id));
            if (button) CallGuarded([this, button] { PressButton(button); });
            return 0;
        }
        break;
    case WM_WINDOWPOSCHANGED: {
        // Moves and resizes by the user reach the fields here, before the base class handles the
        // message.
        RECT r;
        GetWindowRect(handle_, &r);
        left_ = r.left;
        top_ = r.top;
        width_ = r.right - r.left;
        height_ = r.bottom - r.top;
        break;
    }
    default: break;
    }
    return TWinControl::WindowProc(msg, wParam, lParam);
}
