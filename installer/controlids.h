// Control ids of setup.exe's windows, fixed here rather than taken from the order in which the
// controls are made, so that reordering a form's members never renumbers what a test or the
// end-to-end driver finds by id.
#pragma once

// TForm1, the wizard.
namespace WizardId {
enum : int {
    Panel1 = 100,
    Label4 = 101,
    Label3 = 102,
    Label1 = 103,
    Edit1 = 104,
    Button2 = 105,
    Label5 = 106,
    Edit2 = 107,
    Panel3 = 108,
    Label2 = 109,
    P = 110,
    Panel4 = 111,
    Button1 = 112,
    Label6 = 113,
    errMemo = 114,
    Button3 = 115,
};
} // namespace WizardId

// TForm2, the folder picker.
namespace PickerId {
enum : int {
    DriveComboBox1 = 100,
    DirectoryListBox1 = 101,
    Edit1 = 102,
    Button1 = 103,
    Button3 = 104,
    Button2 = 105,
};
} // namespace PickerId
