/*
 * Lets the user choose or create a folder in a modal window and hands the choice back in
 * SelectedPath. The constructor wires the controls to the methods below: a change in the list
 * fills Edit1, and a change in Edit1 decides whether Button1 can create what is typed.
 * SelectFolder waits in ShowModal, so SelectedPath holds the answer once it returns.
 */
#include "installer/folderpicker.h"

#include "classlib/fileservices.h"
#include "classlib/win32/dialogs.h"
#include "common/texts.h"
#include "installer/controlids.h"

#include <utility>

TForm2* Form2 = nullptr;

TForm2::TForm2() : TForm("TForm2") {
    const std::pair<TWinControl*, int> ids[] = {
        {&DriveComboBox1, PickerId::DriveComboBox1},
        {&DirectoryListBox1, PickerId::DirectoryListBox1},
        {&Edit1, PickerId::Edit1},
        {&Button1, PickerId::Button1},
        {&Button3, PickerId::Button3},
        {&Button2, PickerId::Button2},
    };
    for (const auto& [control, id] : ids) control->SetControlId(id);

    SetCaption("Select Folder");
    SetBorderStyle(bsSingle);
    SetPosition(poDesktopCenter);
    SetColor(clBtnFace);
    SetFont(TFont{"MS Sans Serif", -11, 0, clWindowText});
    SetClientSize(241, 443);

    DriveComboBox1.SetBounds(8, 8, 233, 19);
    DirectoryListBox1.SetBounds(3, 32, 235, 342);
    DirectoryListBox1.SetItemHeight(16);
    DirectoryListBox1.OnChange = [this] { DirectoryListBox1Change(); };
    Edit1.SetBounds(4, 380, 148, 21);
    Edit1.OnChange = [this] { Edit1Change(); };
    Button1.SetBounds(155, 381, 81, 21);
    Button1.SetCaption("Create Folder");
    Button1.SetEnabled(false);
    Button1.OnClick = [this] { Button1Click(); };
    Button3.SetBounds(80, 411, 75, 29);
    Button3.SetCaption("Cancel");
    Button3.OnClick = [this] { Button3Click(); };
    Button2.SetBounds(160, 411, 75, 29);
    Button2.SetCaption("OK");
    Button2.OnClick = [this] { Button2Click(); };
}

void TForm2::SelectFolder(const std::string& path) {
    // Stored before the window opens, so that Cancel, which leaves SelectedPath alone, gives this
    // path back.
    SelectedPath = path;
    ShowModal();
}

std::string TForm2::ListFolderWithSeparator() const {
    std::string folder = DirectoryListBox1.Directory() + "\\";
    if (folder.size() >= 2 && folder.compare(folder.size() - 2, 2, "\\\\") == 0) folder.pop_back();
    return folder;
}

void TForm2::DirectoryListBox1Change() {
    Edit1.SetText(ListFolderWithSeparator());
}

void TForm2::Edit1Change() {
    std::string text = Edit1.Text();
    // Both sides carry the closing separator, so the text taken over from the list does not count
    // as a folder to create.
    Button1.SetEnabled(!tarnwick::Trim(text).empty() && text != ListFolderWithSeparator());
}

void TForm2::Button1Click() {
    std::string path = tarnwick::Trim(Edit1.Text());
    // On failure the typed text stays, ready to be corrected.
    if (FileServices::CreateFolder(path) != 0) {
        ShowMessage("Folder could not be created");
        return;
    }
    Edit1.SetText("");
    DirectoryListBox1.Update();
    Button1.SetEnabled(false);
    DirectoryListBox1.SetDirectory(path);
}

void TForm2::Button2Click() {
    // Takes the list's folder, not Edit1's text: a path typed but not created is not the answer.
    SelectedPath = DirectoryListBox1.Directory();
    SetModalResult(mrOk);
}

void TForm2::Button3Click() {
    SetModalResult(mrOk);
}
