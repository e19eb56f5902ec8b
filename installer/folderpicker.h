// The folder picker: a folder list of the current drive, a path field to make a new folder.
#pragma once

#include "classlib/win32/filectrl.h"
#include "classlib/win32/forms.h"
#include "classlib/win32/stdctrls.h"

#include <string>

class TForm2 : public TForm {
public:
    TForm2();

    TDriveComboBox DriveComboBox1{this};
    TDirectoryListBox DirectoryListBox1{this};
    TEdit Edit1{this};
    TButton Button1{this};
    TButton Button3{this};
    TButton Button2{this};

    // The path handed in, replaced by the chosen folder on OK.
    std::string SelectedPath;

    // Shows the picker modally; SelectedPath holds the answer when it returns.
    void SelectFolder(const std::string& path);

    void DirectoryListBox1Change();
    void Edit1Change();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    // The list's folder followed by one '\'.
    std::string ListFolderWithSeparator() const;
};

extern TForm2* Form2;
