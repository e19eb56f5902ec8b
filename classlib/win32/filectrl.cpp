/*
 * Fills a drive combo box and an owner-drawn folder list, and keeps them in step with the
 * process's current folder. A pick in the drive box passes through Command to Changed, which moves
 * the linked list first and then raises OnChange. Moves within the list, by drive, item or path,
 * end in SetDirectory, which changes the process's folder, reads it back and rebuilds the items.
 * letters_ and components_ mirror the order of the window's items, so they must be refilled
 * whenever the items are.
 */
#include "classlib/win32/filectrl.h"

#include "classlib/exceptions.h"
#include "classlib/fileservices.h"
#include "classlib/widetext.h"

#include <algorithm>
#include <cctype>

namespace {

std::string CurrentDirectory() {
    return FileServices::CurrentFolder();
}

bool LessNoCase(const std::string& a, const std::string& b) {
    // Names that differ only in case count as equal and so neither is less, which gives std::sort
    // the strict ordering it needs.
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, ToWideText(a).c_str(), -1,
                          ToWideText(b).c_str(), -1) == CSTR_LESS_THAN;
}

std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> names;
    std::string pattern = folder;
    // Both "C:\" and "C:\Work" end up with exactly one backslash before the star.
    if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(ToWideText(pattern).c_str(), &data);
    // A folder that cannot be read gives an empty list rather than an error.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = FromWideText(data.cFileName);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end(), LessNoCase);
    return names;
}

} // namespace

// ---- TDriveComboBox ----

TDriveComboBox::TDriveComboBox(TWinControl* parent) : TWinControl(parent) {
    width_ = 145;
    // For a drop-down combo box the window height includes the list that drops down.
    height_ = 200;
    SetColor(clWindow);
    CreateHandle();
    std::string dir = CurrentDirectory();
    // A current folder on a network share has no drive letter, and drive_ then keeps its default.
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    if (dir.size() >= 2 && dir[1] == ':')
        drive_ = static_cast<char>(std::toupper(static_cast<unsigned char>(dir[0])));
    BuildList();
}

void TDriveComboBox::CreateParams(TCreateParams& params) {
    params.ClassName = "COMBOBOX";
    params.Style = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
}

void TDriveComboBox::BuildList() {
    SendMessageW(handle_, CB_RESETCONTENT, 0, 0);
    letters_.clear();
    // Stops Windows from showing its own error box when a drive is not ready; the previous mode
    // returns after the loop.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        // Bit 0 stands for A, so a mask of 12 lists C and D.
        if (!(mask & (1u << i))) continue;
        char letter = static_cast<char>('A' + i);
        std::string root = std::string(1, letter) + ":\\";
        std::string text = std::string(1, static_cast<char>('a' + i)) + ":";
        const std::wstring wideRoot = ToWideText(root);
        UINT type = GetDriveTypeW(wideRoot.c_str());
        // Only fixed and RAM disks are asked for a label; other drives show just the letter, and
        // their volumes are not queried.
        if (type == DRIVE_FIXED || type == DRIVE_RAMDISK) {
            wchar_t label[MAX_PATH + 1] = L"";
            if (GetVolumeInformationW(wideRoot.c_str(), label, MAX_PATH + 1, nullptr, nullptr,
                                      nullptr, nullptr, 0) &&
                label[0])
                text += " [" + FromWideText(label) + "]";
        }
        SendTextMessage(handle_, CB_ADDSTRING, 0, text);
        // Item n and letters_[n] must name the same drive. This holds because the combo box style
        // has no CBS_SORT, so items stay in the order added.
        letters_.push_back(letter);
    }
    SetErrorMode(oldMode);
    auto it = std::find(letters_.begin(), letters_.end(), drive_);
    // Selecting by message sends no CBN_SELCHANGE, so a rebuild does not raise OnChange. If the
    // drive is gone, nothing is selected and drive_ stays as it was.
    if (it != letters_.end())
        SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(it - letters_.begin()), 0);
}

int TDriveComboBox::Count() const {
    return static_cast<int>(letters_.size());
}

std::string TDriveComboBox::Item(int index) const {
    return ListItemText(handle_, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}

void TDriveComboBox::SetDrive(char drive) {
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    auto it = std::find(letters_.begin(), letters_.end(), drive);
    // A letter that is not listed is ignored, leaving both selection and drive_ alone.
    if (it == letters_.end()) return;
    SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(it - letters_.begin()), 0);
    if (drive == drive_) return;
    drive_ = drive;
    Changed();
}

void TDriveComboBox::Changed() {
    // The list moves before OnChange runs, so a handler already sees the folder on the new drive.
    if (dirList_) dirList_->SetDrive(drive_);
    if (OnChange) OnChange();
}

void TDriveComboBox::Command(WORD code) {
    if (code != CBN_SELCHANGE) return;
    LRESULT index = SendMessageW(handle_, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected. Picking the current drive again stops a few
    // lines below, without an event.
    if (index < 0 || index >= static_cast<LRESULT>(letters_.size())) return;
    char drive = letters_[static_cast<size_t>(index)];
    if (drive == drive_) return;
    drive_ = drive;
    Changed();
}

// ---- TDirectoryListBox ----

TDirectoryListBox::TDirectoryListBox(TWinControl* parent) : TWinControl(parent) {
    width_ = 145;
    height_ = 97;
    SetColor(clWindow);
    CreateHandle();
    SendMessageW(handle_, LB_SETITEMHEIGHT, 0, itemHeight_);
    directory_ = CurrentDirectory();
    BuildList();
}

void TDirectoryListBox::CreateParams(TCreateParams& params) {
    params.ClassName = "LISTBOX";
    // LBS_HASSTRINGS makes the owner-drawn list store its texts, which Item reads back, and
    // LBS_NOTIFY is what delivers double clicks to Command. Without LBS_SORT the ancestors stay in
    // path order.
    params.Style = LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT |
                   WS_VSCROLL | WS_TABSTOP;
    params.ExStyle = WS_EX_CLIENTEDGE;
}

void TDirectoryListBox::SetItemHeight(int height) {
    itemHeight_ = height;
    SendMessageW(handle_, LB_SETITEMHEIGHT, 0, height);
    InvalidateRect(handle_, nullptr, TRUE);
}

void TDirectoryListBox::BuildList() {
    // Ancestors from the root: "C:\", then each folder name on the way.
    components_.clear();
    size_t start = 0;
    // "C:\Work\Docs" becomes "C:\", "Work" and "Docs"; start is 3 to step over the root.
    if (directory_.size() >= 2 && directory_[1] == ':') {
        components_.push_back(directory_.substr(0, 2) + "\\");
        start = 3;
    } else if (directory_.compare(0, 2, "\\\\") == 0) {
        // A UNC share counts as the root: \\server\share.
        size_t share = directory_.find('\\', 2);
        // For "\\server\share\a" the search for the end begins after the server name, so the root
        // is "\\server\share" and "a" follows as a component. A path that ends at the share leaves
        // nothing for the loop below.
        size_t end =
            share == std::string::npos ? std::string::npos : directory_.find('\\', share + 1);
        components_.push_back(directory_.substr(0, end));
        start = end == std::string::npos ? directory_.size() : end + 1;
    }
    while (start < directory_.size()) {
        size_t end = directory_.find('\\', start);
        if (end == std::string::npos) end = directory_.size();
        if (end > start) components_.push_back(directory_.substr(start, end - start));
        start = end + 1;
    }
    // Redrawing is off while the items change, to avoid flicker, and must be on again before the
    // list is invalidated.
    SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(handle_, LB_RESETCONTENT, 0, 0);
    for (const std::string& c : components_) SendTextMessage(handle_, LB_ADDSTRING, 0, c);
    for (const std::string& name : SubFolders(directory_))
        SendTextMessage(handle_, LB_ADDSTRING, 0, name);
    // The current folder is the last component: index 2 for "C:\Work\Docs", with its subfolders
    // from index 3 on.
    currentIndex_ = components_.empty() ? 0 : static_cast<int>(components_.size()) - 1;
    SendMessageW(handle_, LB_SETCURSEL, static_cast<WPARAM>(currentIndex_), 0);
    SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(handle_, nullptr, TRUE);
}

void TDirectoryListBox::Update() {
    BuildList();
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
    if (!SetCurrentDirectoryW(ToWideText(path).c_str())) {
        // The error code is fetched before other calls can replace it. The throw comes before
        // directory_ or the items change, so a failed move keeps the old list.
        uint32_t code = LastOSError();
        throw EInOutError(SysErrorMessage(code), static_cast<int32_t>(code));
    }
    // Reading the folder back turns a relative path into a full one. The list is rebuilt even for
    // the same folder, but OnChange is raised only when the text differs.
    std::string now = CurrentDirectory();
    bool changed = now != directory_;
    directory_ = now;
    BuildList();
    if (changed && OnChange) OnChange();
}

void TDirectoryListBox::SetDrive(char drive) {
    if (std::toupper(static_cast<unsigned char>(drive)) ==
        std::toupper(static_cast<unsigned char>(Drive())))
        return;
    // The drive's own current folder, as the system keeps it.
    std::string spec = std::string(1, drive) + ":";
    // "D:" expands to that drive's current folder, say "D:\Work"; if it comes back unchanged, the
    // root "D:\" is used.
    std::string full = FileServices::ExpandFileName(spec);
    SetDirectory(full != spec ? full : spec + "\\");
}

int TDirectoryListBox::Count() const {
    return static_cast<int>(SendMessageW(handle_, LB_GETCOUNT, 0, 0));
}

std::string TDirectoryListBox::Item(int index) const {
    return ListItemText(handle_, LB_GETTEXTLEN, LB_GETTEXT, index);
}

std::string TDirectoryListBox::ItemPath(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    auto join = [](std::string path, const std::string& name) {
        if (!path.empty() && path.back() != '\\') path += '\\';
        return path + name;
    };
    // Items after the current folder are its subfolders, so one name is added to directory_.
    // Earlier items are joined from the root: in "C:\Work\Docs", index 1 gives "C:\Work". join
    // adds no second backslash after "C:\".
    if (index > currentIndex_) return join(directory_, Item(index));
    std::string path;
    for (int i = 0; i <= index; ++i)
        path = i == 0 ? components_[0] : join(path, components_[static_cast<size_t>(i)]);
    return path;
}

void TDirectoryListBox::OpenItem(int index) {
    SetDirectory(ItemPath(index));
}

void TDirectoryListBox::Command(WORD code) {
    if (code != LBN_DBLCLK) return;
    LRESULT index = SendMessageW(handle_, LB_GETCURSEL, 0, 0);
    if (index >= 0) OpenItem(static_cast<int>(index));
}

void TDirectoryListBox::MeasureItem(MEASUREITEMSTRUCT& item) {
    // Windows asks for a fixed item height only when the list is created, which is why
    // SetItemHeight sends later changes by message.
    item.itemHeight = itemHeight_;
}

void TDirectoryListBox::DrawItem(const DRAWITEMSTRUCT& item) {
    // An empty list that has the focus is drawn with item -1, which has no text or level.
    if (item.itemID == static_cast<UINT>(-1)) return;
    int index = static_cast<int>(item.itemID);
    bool selected = (item.itemState & ODS_SELECTED) != 0;
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // Ancestors and the current folder are indented by depth, subfolders one level deeper.
    int level = index <= currentIndex_ ? index : currentIndex_ + 1;
    // With the current folder at index 2, its mark starts 16 pixels from the left and those of its
    // subfolders 23.
    int x = r.left + 2 + level * 7;
    // A small folder mark: open for the path, closed for subfolders.
    RECT mark{x, r.top + 3, x + 12, r.bottom - 3};
    HBRUSH markBrush =
        CreateSolidBrush(index <= currentIndex_ ? RGB(255, 224, 128) : RGB(230, 190, 80));
    FillRect(dc, &mark, markBrush);
    // Only the brush created here is deleted; those from GetSysColorBrush belong to the system.
    DeleteObject(markBrush);
    FrameRect(dc, &mark, GetSysColorBrush(COLOR_BTNSHADOW));
    std::string text = Item(index);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT textRect{x + 16, r.top, r.right, r.bottom};
    DrawTextOf(dc, text, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
}
