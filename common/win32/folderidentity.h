// One spelling of a folder, and when two spellings name the same folder. setup.exe records the
// normal form; Uninstall.exe compares its own folder with the record by the same rules.
#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

// How a folder's text stands before it is resolved.
enum class TPathForm {
    pfFull,          // "C:\..." or "C:/...", or a "\\server\share\..." name
    pfEmpty,         // nothing typed
    pfRelative,      // "Tarnwick", ".\Tarnwick": depends on the current folder
    pfDriveRelative, // "C:Tarnwick", "\Tarnwick": depends on the current drive or its folder
};

TPathForm PathFormOf(const std::string& folder);

// The full path as the file system resolves it: '\' separators, no "." or ".." segment, no
// doubled separator, no trailing separator (a drive root keeps "C:\"), a name's trailing dots
// and blanks dropped, and short 8.3 names of an existing folder made long. Empty when the
// text is not a full path.
std::string NormalFolder(const std::string& folder);

// True when "\\" begins the folder: a share, or a device name.
bool IsUncFolder(const std::string& normalFolder);
// True for "C:\" and for "\\server\share".
bool IsRootFolder(const std::string& normalFolder);

// True when the normal forms of both are equal under ordinal comparison that ignores case.
bool SameFolderName(const std::string& a, const std::string& b);

// True when both texts name the same folder: equal normal forms under ordinal comparison that
// ignores case, or, when both exist, the same folder on the same volume (a short name and its
// long one). Letters that only look or sort alike (Æ and AE) are different folders.
bool SameFolder(const std::string& a, const std::string& b);

// One folder's normal form, and its identity once asked for: the checks that compare one
// folder with many resolve it once instead of for every comparison.
class TFolderKey {
public:
    // nAsGiven leaves out the look-up of long names, for paths the shell gives, which are long
    // already; a short spelling of an existing folder is still found by Same, by identity.
    enum class TNames { nLookUpLong, nAsGiven };
    explicit TFolderKey(const std::string& folder, TNames names = TNames::nLookUpLong);
    bool Empty() const { return normal_.empty(); }
    // SameFolderName and SameFolder of the two folders.
    bool SameName(const TFolderKey& other) const;
    bool Same(const TFolderKey& other) const;

private:
    struct Id {
        unsigned long volume = 0, high = 0, low = 0;
    };
    // The folder's identity, looked up on the first call; false when it has none.
    bool Identity(Id& id) const;
    // Its file index alone, the same way.
    bool Index(uint64_t& index) const;

    std::wstring normal_;
    mutable int identified_ = -1; // -1 not yet asked, else whether id_ holds
    mutable Id id_;
    mutable int indexed_ = -1;
    mutable uint64_t index_ = 0;
};

// True when folder is parent or lies below it (normal forms, ordinal, case ignored).
bool FolderWithin(const std::string& folder, const std::string& parent);

} // namespace tarnwick
