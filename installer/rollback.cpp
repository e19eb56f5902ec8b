#include "installer/rollback.h"

#include "classlib/widetext.h"

#include <windows.h>

#include <algorithm>

namespace setup {

namespace {

std::string Upper(std::string s) {
    std::wstring wide = ToWideText(s);
    if (!wide.empty()) CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
    return FromWideText(wide);
}

// Every file and folder below folder, as paths relative to it; folders end in '\'.
void Walk(const std::string& folder, const std::string& relative, std::vector<std::string>& out) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(ToWideText(folder + "\\" + relative + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = FromWideText(data.cFileName);
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(relative + name + "\\");
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                Walk(folder, relative + name + "\\", out);
        } else {
            out.push_back(relative + name);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

} // namespace

void TInstallRollback::Begin(const std::string& folder) {
    folder_ = folder;
    before_.clear();
    std::vector<std::string> paths;
    Walk(folder, "", paths);
    for (const std::string& p : paths) before_.insert(Upper(p));
}

void TInstallRollback::NoteFolderCreated(const std::string& folder) {
    created_.push_back(folder);
}

int TInstallRollback::RemoveCreated() {
    int removed = 0;
    for (auto f = created_.rbegin(); f != created_.rend(); ++f)
        if (RemoveDirectoryW(ToWideText(*f).c_str())) ++removed;
    created_.clear();
    return removed;
}

void TInstallRollback::RemoveCreatedFolders() {
    RemoveCreated();
}

std::string TInstallRollback::RollBack() {
    std::vector<std::string> now, folders;
    // Without Begin there is nothing extracted to compare; an empty folder_ would walk the root.
    if (!folder_.empty()) Walk(folder_, "", now);
    int files = 0, removedFolders = 0;
    for (const std::string& p : now) {
        if (before_.count(Upper(p))) continue;
        if (p.back() == '\\') {
            folders.push_back(p);
            continue;
        }
        const std::string path = folder_ + "\\" + p;
        SetFileAttributesW(ToWideText(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileW(ToWideText(path).c_str())) ++files;
    }
    // Children are longer than their parents.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& p : folders)
        if (RemoveDirectoryW(ToWideText(folder_ + "\\" + p).c_str())) ++removedFolders;
    removedFolders += RemoveCreated();
    return "The installation was rolled back: " + std::to_string(files) + " files and " +
           std::to_string(removedFolders) + " folders it had made were removed.";
}

} // namespace setup
