#include "installer/rollback.h"

#include "classlib/widetext.h"
#include "common/win32/reparsepoints.h"

#include <windows.h>

#include <algorithm>

namespace setup {

namespace {

std::wstring Wide(const std::string& path) {
    return ToWideText(path);
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A stored name that the extraction places below the folder: the extraction refuses the others.
bool StaysBelow(const std::string& relative) {
    if (relative.empty() || relative[0] == '\\' || relative.find(':') != std::string::npos)
        return false;
    const std::string padded = "\\" + relative + "\\";
    return padded.find("\\..\\") == std::string::npos;
}

// Every file and folder below folder as paths relative to it, folders after their content;
// links are listed, never entered. Wide throughout: the names come from the file system.
void Walk(const std::wstring& folder, const std::wstring& relative,
          std::vector<std::wstring>& files, std::vector<std::wstring>& folders) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\" + relative + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const DWORD attributes = data.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            Walk(folder, relative + name + L"\\", files, folders);
            folders.push_back(relative + name);
        } else {
            files.push_back(relative + name);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

bool DeleteOneFile(const std::wstring& wide) {
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(wide.c_str()) || RemoveDirectoryW(wide.c_str()); // a folder link
}

// A rename over whatever is there; a read-only destination gives way.
bool MoveReplacing(const std::wstring& wideFrom, const std::wstring& wideTo) {
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    SetFileAttributesW(wideTo.c_str(), FILE_ATTRIBUTE_NORMAL);
    return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// The folders of relative's path below folder, made where missing.
void MakeParents(const std::wstring& folder, const std::wstring& relative) {
    for (size_t end = relative.find(L'\\'); end != std::wstring::npos;
         end = relative.find(L'\\', end + 1))
        CreateDirectoryW((folder + L"\\" + relative.substr(0, end)).c_str(), nullptr);
}

// Removes the files below folder (keep: false) and then each folder that is empty.
void ClearReplacedFolder(const std::string& path, bool keepFiles) {
    if (tarnwick::IsReparsePoint(path)) return;
    const std::wstring folder = Wide(path);
    std::vector<std::wstring> files, folders;
    Walk(folder, L"", files, folders);
    if (!keepFiles)
        for (const std::wstring& f : files) DeleteOneFile(folder + L"\\" + f);
    for (const std::wstring& f : folders) RemoveDirectoryW((folder + L"\\" + f).c_str());
    RemoveDirectoryW(folder.c_str());
}

} // namespace

// A finished run's replaced files on their way out.
constexpr const char* DiscardedSuffix = ".done";

std::string TInstallRollback::Replaced(const std::string& relative) const {
    return folder_ + "\\" + ReplacedFolderName + "\\" + relative;
}

void TInstallRollback::NoteFolderCreated(const std::string& folder) {
    created_.push_back(folder);
}

int TInstallRollback::Begin(const std::string& folder, const std::string& logName) {
    folder_ = folder;
    madeFolder_ = std::find(created_.begin(), created_.end(), folder) != created_.end();
    files_.Clear();
    folders_.Clear();
    moved_.Clear();
    checked_.Clear();
    registry_ = TRegistrySnapshot();
    // A killed run's replaced files go back where they were, over what it had put there.
    int restored = 0;
    const std::string replaced = folder_ + "\\" + ReplacedFolderName;
    if (Exists(replaced) && !tarnwick::IsReparsePoint(replaced)) {
        const std::wstring from = Wide(replaced), to = Wide(folder_);
        std::vector<std::wstring> files, folders;
        Walk(from, L"", files, folders);
        for (const std::wstring& f : files) {
            if (tarnwick::CrossesReparsePoint(to, f)) continue;
            MakeParents(to, f);
            if (MoveReplacing(from + L"\\" + f, to + L"\\" + f)) ++restored;
        }
        ClearReplacedFolder(replaced, true);
    }
    ClearReplacedFolder(replaced + DiscardedSuffix, false); // a finished run's, left over
    const std::string log = folder_ + "\\" + logName;
    if (!Exists(log))
        files_.Add(logName);
    else
        MoveAside(log);
    return restored;
}

void TInstallRollback::NoteEntry(const std::string& storedName) {
    std::string relative = storedName;
    std::replace(relative.begin(), relative.end(), '/', '\\');
    if (folder_.empty() || !StaysBelow(relative)) return;
    for (size_t end = relative.find('\\'); end != std::string::npos;
         end = relative.find('\\', end + 1)) {
        // Each parent is looked at once a run: the entries of a payload share few folders.
        const std::string parent = relative.substr(0, end);
        if (checked_.Contains(parent)) continue;
        checked_.Add(parent);
        if (!Exists(folder_ + "\\" + parent)) folders_.Add(parent);
    }
    if (relative.back() == '\\' || files_.Contains(relative)) return;
    // A folder this run made held nothing before it: no need to ask for the file.
    const size_t cut = relative.rfind('\\');
    const bool newFolder =
        cut == std::string::npos ? madeFolder_ : folders_.Contains(relative.substr(0, cut));
    if (newFolder || !Exists(folder_ + "\\" + relative)) files_.Add(relative);
}

bool TInstallRollback::MoveAside(const std::string& path) {
    const std::string prefix = folder_ + "\\";
    if (folder_.empty() || path.size() <= prefix.size() ||
        !SameName(path.substr(0, prefix.size()), prefix))
        return false;
    const std::string relative = path.substr(prefix.size());
    // Replaced twice in one run: the first file moved aside is the one to keep.
    if (moved_.Contains(relative)) return true;
    if (tarnwick::CrossesReparsePoint(folder_, relative)) return false;
    const std::string replaced = folder_ + "\\" + ReplacedFolderName;
    if (CreateDirectoryW(Wide(replaced).c_str(), nullptr))
        SetFileAttributesW(Wide(replaced).c_str(), FILE_ATTRIBUTE_HIDDEN);
    MakeParents(Wide(replaced), Wide(relative));
    if (!MoveFileExW(Wide(path).c_str(), Wide(Replaced(relative)).c_str(), 0)) return false;
    moved_.Add(relative);
    if (!files_.Contains(relative)) files_.Add(relative);
    return true;
}

void TInstallRollback::EntryFailed(const std::string& storedName) {
    std::string relative = storedName;
    std::replace(relative.begin(), relative.end(), '/', '\\');
    const std::string* moved = moved_.Find(relative);
    const std::string path = folder_ + "\\" + relative;
    if (!moved || Exists(path) || !MoveReplacing(Wide(Replaced(*moved)), Wide(path))) return;
    moved_.Remove(relative);
    files_.Remove(relative);
}

void TInstallRollback::FinishingStarts(const std::string& recordName) {
    const std::string record = folder_ + "\\" + recordName;
    if (!Exists(record)) {
        if (!files_.Contains(recordName)) files_.Add(recordName);
    } else if (!moved_.Contains(recordName)) {
        // Rewritten in place by the profile routines: a copy is what can be put back.
        const std::string replaced = folder_ + "\\" + ReplacedFolderName;
        if (CreateDirectoryW(Wide(replaced).c_str(), nullptr))
            SetFileAttributesW(Wide(replaced).c_str(), FILE_ATTRIBUTE_HIDDEN);
        if (CopyFileW(Wide(record).c_str(), Wide(Replaced(recordName)).c_str(), FALSE))
            moved_.Add(recordName);
    }
    registry_.Take();
}

void TInstallRollback::Commit() {
    // Renamed first, in one step: a folder of replaced files left by a failed deletion must
    // never be taken by the next run for a killed run's and put back over this installation.
    const std::string replaced = folder_ + "\\" + ReplacedFolderName;
    const std::string discarded = replaced + DiscardedSuffix;
    if (Exists(replaced))
        ClearReplacedFolder(
            MoveFileExW(Wide(replaced).c_str(), Wide(discarded).c_str(), 0) ? discarded : replaced,
            false);
    files_.Clear();
    folders_.Clear();
    moved_.Clear();
    checked_.Clear();
    created_.clear();
    registry_ = TRegistrySnapshot();
}

int TInstallRollback::RemoveCreated() {
    int removed = 0;
    for (auto f = created_.rbegin(); f != created_.rend(); ++f)
        if (RemoveDirectoryW(Wide(*f).c_str())) ++removed;
    created_.clear();
    return removed;
}

void TInstallRollback::RemoveCreatedFolders() {
    RemoveCreated();
}

std::string TInstallRollback::RollBack() {
    int files = 0, folders = 0, restored = 0, kept = 0;
    // Nothing is deleted through a link planted below the folder during the run.
    for (auto f = files_.Names().rbegin(); f != files_.Names().rend(); ++f)
        if (!tarnwick::CrossesReparsePoint(folder_, *f) && DeleteOneFile(Wide(folder_ + "\\" + *f)))
            ++files;
    for (const std::string& m : moved_.Names()) {
        if (!tarnwick::CrossesReparsePoint(folder_, m) &&
            MoveReplacing(Wide(Replaced(m)), Wide(folder_ + "\\" + m)))
            ++restored;
        else
            ++kept;
    }
    registry_.Restore();
    // Children were noted after their parents.
    for (auto f = folders_.Names().rbegin(); f != folders_.Names().rend(); ++f)
        if (!tarnwick::CrossesReparsePoint(folder_, *f) &&
            RemoveDirectoryW(Wide(folder_ + "\\" + *f).c_str()))
            ++folders;
    // What could not be put back stays moved aside, for the next run to put back.
    if (!folder_.empty() && Exists(folder_ + "\\" + ReplacedFolderName))
        ClearReplacedFolder(folder_ + "\\" + ReplacedFolderName, true);
    folders += RemoveCreated();
    std::string text = "The installation was rolled back: " + std::to_string(files) +
                       " files and " + std::to_string(folders) +
                       " folders it had made were removed";
    if (restored) text += ", " + std::to_string(restored) + " files it had replaced were put back";
    if (kept)
        text += "; " + std::to_string(kept) + " replaced files could not be put back and wait in " +
                folder_ + "\\" + ReplacedFolderName;
    files_.Clear();
    folders_.Clear();
    moved_.Clear();
    checked_.Clear();
    registry_ = TRegistrySnapshot();
    return text + ".";
}

} // namespace setup
