// Control ids of Uninstall.exe's window, fixed here rather than taken from the order in which
// the controls are made, so that reordering the form's members never renumbers what a test or
// a driver presses by id.
#pragma once

namespace UninstallId {
enum : int {
    Panel2 = 100,
    Label1 = 101,
    Label2 = 102,
    Label3 = 103,
    Button1 = 104, // YES
    Button2 = 105, // NO
    Panel1 = 106,
    Label5 = 107,
    Label4 = 108,
    ProgressBar1 = 109,
    Memo1 = 110,
    Memo2 = 111,
    Memo3 = 112,
    L = 113,
    Memo4 = 114,
};
} // namespace UninstallId
