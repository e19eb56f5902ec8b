/*
 * Wraps the system's STATIC, EDIT, BUTTON and LISTBOX windows as controls. CreateParams turns the
 * fields into window styles, so a setter either changes the live window or has it made again with
 * RecreateHandle. Notifications arrive in Command and become events. A memo holds its text both in
 * lines_ and in the window, with stale_ and updating_ keeping the two in step, while a list box
 * holds its items only in the window. The default and cancel roles of a button are pointers in its
 * form.
 */
#include "classlib/win32/stdctrls.h"

#include "classlib/exceptions.h"

#include <climits>
#include <vector>

// ---- TLabel ----

TLabel::TLabel(TWinControl* parent) : TWinControl(parent) {
    width_ = 65;
    height_ = 13;
    // Called here and not left to the base constructor, from which a virtual call would not reach
    // this class's CreateParams. The size is set first so that the window can start with it.
    CreateHandle();
}

void TLabel::CreateParams(TCreateParams& params) {
    params.ClassName = "STATIC";
    params.Style = SS_NOPREFIX;
    switch (alignment_) {
    // Only left alignment depends on wordWrap_; SS_CENTER and SS_RIGHT wrap by themselves.
    case taLeftJustify: params.Style |= wordWrap_ ? SS_LEFT : SS_LEFTNOWORDWRAP; break;
    case taCenter: params.Style |= SS_CENTER; break;
    case taRightJustify: params.Style |= SS_RIGHT; break;
    }
}

void TLabel::SetAlignment(TAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    RecreateHandle();
}

void TLabel::SetWordWrap(bool wordWrap) {
    if (wordWrap == wordWrap_) return;
    wordWrap_ = wordWrap;
    RecreateHandle();
    AdjustSize();
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustSize();
}

void TLabel::SetCaption(const std::string& text) {
    TWinControl::SetCaption(text);
    AdjustSize();
}

void TLabel::FontChanged() {
    TWinControl::FontChanged();
    AdjustSize();
}

void TLabel::AdjustSize() {
    // Measuring needs the window's device context and font, so nothing happens before the window
    // exists.
    if (!autoSize_ || !handle_) return;
    std::string text = Caption();
    HDC dc = GetDC(handle_);
    // A fresh device context holds the system font, so the label's own font is selected for
    // measuring.
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(handle_, WM_GETFONT, 0, 0)));
    // With wrapping the width is fixed and only the height is measured; without it DT_CALCRECT
    // widens the rectangle from 0 to the longest line.
    RECT r{0, 0, wordWrap_ ? width_ : 0, 0};
    UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0);
    // A space stands in for empty text so that the label keeps the height of one line.
    DrawTextOf(dc, text.empty() ? " " : text, &r, format);
    SelectObject(dc, old);
    ReleaseDC(handle_, dc);
    SetBounds(left_, top_, wordWrap_ ? width_ : r.right - r.left, r.bottom - r.top);
}

// ---- TEdit ----

TEdit::TEdit(TWinControl* parent) : TWinControl(parent) {
    width_ = 121;
    height_ = 21;
    SetColor(clWindow);
    CreateHandle();
}

void TEdit::CreateParams(TCreateParams& params) {
    params.ClassName = "EDIT";
    params.Style = ES_AUTOHSCROLL | WS_TABSTOP | (readOnly_ ? ES_READONLY : 0);
    params.ExStyle = borderStyle_ == bsSingleBorder ? WS_EX_CLIENTEDGE : 0;
}

void TEdit::SetBorderStyle(TBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    // Applied to the existing window; CreateParams reads borderStyle_ again whenever a new one is
    // made.
    SetStyleBits(WS_EX_CLIENTEDGE, style == bsSingleBorder, true);
}

void TEdit::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    SendMessageW(handle_, EM_SETREADONLY, readOnly, 0);
}

void TEdit::Command(WORD code) {
    if (code == EN_CHANGE && OnChange) OnChange();
}

// ---- TButton ----

TButton::TButton(TWinControl* parent) : TWinControl(parent) {
    width_ = 75;
    height_ = 25;
    CreateHandle();
}

TButton::~TButton() {
    // The form keeps plain pointers to its buttons, so they are cleared before the button is gone.
    if (TForm* form = ParentForm()) {
        if (form->defaultButton_ == this) form->defaultButton_ = nullptr;
        if (form->cancelButton_ == this) form->cancelButton_ = nullptr;
    }
}

void TButton::CreateParams(TCreateParams& params) {
    params.ClassName = "BUTTON";
    params.Style = WS_TABSTOP | (Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

bool TButton::Default() const {
    TForm* form = ParentForm();
    return form && form->defaultButton_ == this;
}

void TButton::SetDefault(bool isDefault) {
    TForm* form = ParentForm();
    if (!form) return;
    if (isDefault) {
        // A form has one default button, so the previous one must lose its heavy border before the
        // pointer moves on.
        if (form->defaultButton_ && form->defaultButton_ != this) {
            TButton* previous = form->defaultButton_;
            SendMessageW(previous->handle_, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        }
        form->defaultButton_ = this;
    } else if (form->defaultButton_ == this) {
        form->defaultButton_ = nullptr;
    }
    SendMessageW(handle_, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

bool TButton::Cancel() const {
    TForm* form = ParentForm();
    return form && form->cancelButton_ == this;
}

void TButton::SetCancel(bool isCancel) {
    TForm* form = ParentForm();
    if (!form) return;
    // Unlike the default role, this one does not show on the button, so no style message is sent.
    if (isCancel)
        form->cancelButton_ = this;
    else if (form->cancelButton_ == this)
        form->cancelButton_ = nullptr;
}

void TButton::Click() {
    // Set before the event so that the handler can still replace it; putting back mrNone there
    // keeps a modal form open.
    if (TForm* form = ParentForm()) form->SetModalResult(modalResult_);
    if (OnClick) OnClick();
}

void TButton::Command(WORD code) {
    if (code == BN_CLICKED) Click();
}

// ---- TMemo ----

TMemo::TMemo(TWinControl* parent) : TWinControl(parent) {
    width_ = 185;
    height_ = 89;
    SetColor(clWindow);
    CreateHandle();
    // Zero raises the limit on typed text to the control's maximum. The limit belongs to the
    // window, so it is set again after each RecreateHandle.
    SendMessageW(handle_, EM_SETLIMITTEXT, 0, 0);
}

void TMemo::CreateParams(TCreateParams& params) {
    params.ClassName = "EDIT";
    params.Style = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP;
    // A multiline edit control wraps its lines when it cannot scroll sideways, so ES_AUTOHSCROLL
    // turns wrapping off.
    if (!wordWrap_) params.Style |= ES_AUTOHSCROLL;
    if (readOnly_) params.Style |= ES_READONLY;
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) params.Style |= WS_VSCROLL;
    if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) params.Style |= WS_HSCROLL;
    params.ExStyle = WS_EX_CLIENTEDGE;
}

void TMemo::SetWordWrap(bool wordWrap) {
    if (wordWrap == wordWrap_) return;
    wordWrap_ = wordWrap;
    // A change notification raised while the window is remade does not come from the user and must
    // not mark lines_ as stale.
    updating_ = true;
    RecreateHandle();
    updating_ = false;
    SendMessageW(handle_, EM_SETLIMITTEXT, 0, 0);
}

void TMemo::SetScrollBars(TScrollStyle scrollBars) {
    if (scrollBars == scrollBars_) return;
    scrollBars_ = scrollBars;
    updating_ = true;
    RecreateHandle();
    updating_ = false;
    SendMessageW(handle_, EM_SETLIMITTEXT, 0, 0);
}

void TMemo::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    SendMessageW(handle_, EM_SETREADONLY, readOnly, 0);
}

void TMemo::Command(WORD code) {
    if (code != EN_CHANGE) return;
    // While updating_ is set, the change comes from this code and lines_ needs no rereading.
    // OnChange runs in either case.
    if (!updating_) stale_ = true;
    if (OnChange) OnChange();
}

// The lines, read again from the control once the user has typed.
const TStringList& TMemoLines::Cached() const {
    // The text is fetched at the first access after a change, not at each key press.
    if (memo_.stale_) {
        memo_.lines_.SetText(memo_.Caption());
        // The window's text may now lack the final line break: write it out in full.
        const_cast<TMemoLines*>(this)->Show();
    }
    return memo_.lines_;
}

TStringList& TMemoLines::Synced() {
    // Called for its effect: an edit has to start from what the user typed last, or Show would
    // write older text over it.
    Cached();
    return memo_.lines_;
}

// Copies lines_ to the window. updating_ covers the SetCaption call, whose change notification
// could otherwise set stale_ again.
void TMemoLines::Show() {
    memo_.stale_ = false;
    memo_.updating_ = true;
    memo_.SetCaption(memo_.lines_.Text());
    memo_.updating_ = false;
}

int TMemoLines::Count() const {
    return Cached().Count();
}

std::string TMemoLines::operator[](int index) const {
    return Cached()[index];
}

int TMemoLines::IndexOf(const std::string& line) const {
    return Cached().IndexOf(line);
}

std::string TMemoLines::Text() const {
    return Cached().Text();
}

// Edits only the window's text; the caller changes lines_ to match. Equal start and end insert
// without removing anything.
void TMemoLines::Replace(size_t start, size_t end, const std::string& text) {
    HWND h = memo_.Handle();
    memo_.updating_ = true;
    SendMessageW(h, EM_SETSEL, start, end);
    SendTextMessage(h, EM_REPLACESEL, FALSE, text);
    memo_.updating_ = false;
}

size_t TMemoLines::Offset(int index) const {
    LRESULT pos = SendMessageW(memo_.Handle(), EM_LINEINDEX, static_cast<WPARAM>(index), 0);
    // EM_LINEINDEX gives -1 for a line past the last; INT_MAX then stands for the end of the text.
    return pos < 0 ? static_cast<size_t>(INT_MAX) : static_cast<size_t>(pos);
}

void TMemoLines::SetText(const std::string& text) {
    // No Synced call is needed, as the old text is dropped whole, typed changes included.
    memo_.lines_.SetText(text);
    Show();
}

int TMemoLines::Add(const std::string& line) {
    const int index = Synced().Add(line);
    // A selection at INT_MAX falls at the end of the text, so the line is appended without
    // rewriting the rest. This needs the text to end in a line break, which Cached restores after
    // typing.
    Replace(INT_MAX, INT_MAX, line + "\r\n");
    SendMessageW(memo_.Handle(), EM_SCROLLCARET, 0, 0);
    return index;
}

void TMemoLines::Insert(int index, const std::string& line) {
    TStringList& lines = Synced();
    if (index == lines.Count()) {
        Add(line);
        return;
    }
    // Out of range raises here, before the control is touched.
    lines.Insert(index, line);
    // With wrapping, EM_LINEINDEX counts rows as displayed: a line shown in three rows shifts the
    // ones after it by two. The whole text is therefore written again.
    if (memo_.wordWrap_) {
        Show();
        return;
    }
    size_t at = Offset(index);
    Replace(at, at, line + "\r\n");
}

void TMemoLines::Delete(int index) {
    Synced().Delete(index);
    if (memo_.wordWrap_) {
        Show();
        return;
    }
    Replace(Offset(index), Offset(index + 1), "");
}

void TMemoLines::Clear() {
    SetText("");
}

void TMemoLines::LoadFromFile(const std::string& fileName) {
    memo_.lines_.LoadFromFile(fileName);
    Show();
}

void TMemoLines::SaveToFile(const std::string& fileName) const {
    Cached().SaveToFile(fileName);
}

// ---- TListBox ----

TListBox::TListBox(TWinControl* parent) : TWinControl(parent) {
    width_ = 121;
    height_ = 97;
    SetColor(clWindow);
    CreateHandle();
}

void TListBox::CreateParams(TCreateParams& params) {
    params.ClassName = "LISTBOX";
    // Without LBS_NOTIFY the box would not send the selection and double-click codes that Command
    // waits for. LBS_NOINTEGRALHEIGHT keeps the height from being rounded to whole items.
    params.Style = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP;
    if (sorted_) params.Style |= LBS_SORT;
    params.ExStyle = WS_EX_CLIENTEDGE;
}

void TListBox::SetSorted(bool sorted) {
    if (sorted == sorted_) return;
    // The items exist only in the window, so they are copied out before it is remade and added
    // again after. Turning sorting off leaves them in their sorted order.
    std::vector<std::string> items;
    for (int i = 0; i < Items.Count(); ++i) items.push_back(Items[i]);
    sorted_ = sorted;
    RecreateHandle();
    for (const std::string& item : items) Items.Add(item);
}

int TListBox::ItemIndex() const {
    // With nothing selected the message returns LB_ERR, which is -1; passing -1 to SetItemIndex
    // clears the selection.
    return static_cast<int>(SendMessageW(handle_, LB_GETCURSEL, 0, 0));
}

void TListBox::SetItemIndex(int index) {
    SendMessageW(handle_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TListBox::Command(WORD code) {
    if (code == LBN_SELCHANGE && OnClick) OnClick();
    if (code == LBN_DBLCLK && OnDblClick) OnDblClick();
}

int TListBoxItems::Count() const {
    return static_cast<int>(SendMessageW(box_.Handle(), LB_GETCOUNT, 0, 0));
}

std::string TListBoxItems::operator[](int index) const {
    return ListItemText(box_.Handle(), LB_GETTEXTLEN, LB_GETTEXT, index);
}

int TListBoxItems::Add(const std::string& item) {
    // The index is where the item landed, which in a sorted box need not be the end. A negative
    // result covers both LB_ERR and LB_ERRSPACE.
    LRESULT index = SendTextMessage(box_.Handle(), LB_ADDSTRING, 0, item);
    if (index < 0) throw EListError("Could not add a list item");
    return static_cast<int>(index);
}

void TListBoxItems::Delete(int index) {
    if (SendMessageW(box_.Handle(), LB_DELETESTRING, static_cast<WPARAM>(index), 0) == LB_ERR)
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TListBoxItems::Clear() {
    SendMessageW(box_.Handle(), LB_RESETCONTENT, 0, 0);
}

int TListBoxItems::IndexOf(const std::string& item) const {
    // Starting at -1 searches the whole list from the top. The entire text has to match, but case
    // is ignored.
    LRESULT index =
        SendTextMessage(box_.Handle(), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), item);
    return index == LB_ERR ? -1 : static_cast<int>(index);
}
