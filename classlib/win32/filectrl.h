// The drive box and the folder list of the folder picker.
#pragma once

#include "classlib/win32/controls.h"

#include <string>
#include <vector>

class TDirectoryListBox;

// Lists the drives as "c: [label]"; Drive is the chosen letter (upper case).
class TDriveComboBox : public TWinControl {
public:
    explicit TDriveComboBox(TWinControl* parent);

    char Drive() const { return drive_; }
    void SetDrive(char drive);
    // A linked folder list follows the chosen drive; unlinked by default.
    void SetDirList(TDirectoryListBox* list) { dirList_ = list; }
    // Reads the drives again.
    void BuildList();
    int Count() const;
    std::string Item(int index) const;

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void Command(WORD code) override;

private:
    void Changed();
    std::vector<char> letters_;
    char drive_ = 'C';
    TDirectoryListBox* dirList_ = nullptr;
};

// The folder tree of the current drive: the current folder's ancestors from the root, the
// current folder, then its subfolders. The process's current folder follows the list's
// folder; a double click opens the folder clicked.
class TDirectoryListBox : public TWinControl {
public:
    explicit TDirectoryListBox(TWinControl* parent);

    // The current folder, without a trailing '\' except for a drive root.
    const std::string& Directory() const { return directory_; }
    // Moves the list (and the process's current folder) to path, which may be relative.
    void SetDirectory(const std::string& path);
    char Drive() const { return directory_.empty() ? 'C' : directory_[0]; }
    void SetDrive(char drive);
    // Reads the subfolders again.
    void Update();

    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    int Count() const;
    std::string Item(int index) const;
    // The full path an item stands for.
    std::string ItemPath(int index) const;
    // The item of the current folder.
    int CurrentIndex() const { return currentIndex_; }
    // Opens the folder of an item, as a double click does.
    void OpenItem(int index);

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void Command(WORD code) override;
    void DrawItem(const DRAWITEMSTRUCT& item) override;
    void MeasureItem(MEASUREITEMSTRUCT& item) override;

private:
    void BuildList();
    std::string directory_;
    std::vector<std::string> components_;
    int currentIndex_ = 0;
    int itemHeight_ = 16;
};
