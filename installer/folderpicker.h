// The folder picker: a folder list of the current drive, a path field to make a new folder.
#pragma once

#include "classlib/win32/filectrl.h"
#include "classlib/win32/forms.h"
#include "classlib/win32/stdctrls.h"

#include <string>

class TForm2 : public TForm {
public:
    TForm2();

    TDriveComboBox DriveComboBox1{this};       // the drives; not linked to the list
    TDirectoryListBox DirectoryListBox1{this}; // its current folder is the selection
    TEdit Edit1{this};                         // the path of a folder to create
    TButton Button1{this};                     // Create Folder
    TButton Button3{this};                     // Cancel
    TButton Button2{this};                     // OK

    // The path handed in, replaced by the chosen folder on OK.
    std::string SelectedPath;

    // Shows the picker modally; SelectedPath holds the answer when it returns.
    void SelectFolder(const std::string& path);

    void DirectoryListBox1Change();
    void Edit1Change();
    void Button1Click(); // Create Folder
    void Button2Click(); // OK
    void Button3Click(); // Cancel

    // The list's folder followed by one '\'.
    std::string ListFolderWithSeparator() const;
};

extern TForm2* Form2;
