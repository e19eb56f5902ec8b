// The registry values the finishing sequence changes, kept as they were before it, so that a
// run that does not finish can put them back: the search path, the product's values and the
// entry in the list of installed programs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace setup {

class TRegistrySnapshot {
public:
    void Take();
    bool Taken() const { return taken_; }
    // Writes back each value as it was, deletes each that was missing, and puts back the
    // installed-programs entry as a whole (or none when there was none).
    void Restore() const;

private:
    struct TValue {
        std::wstring Key, Name;
        bool Present = false;
        DWORD Type = REG_NONE;
        std::vector<BYTE> Data;
    };
    static TValue Read(HKEY key, const std::wstring& keyName, const std::wstring& name);
    static void Write(const TValue& value);

    bool taken_ = false;
    std::vector<TValue> values_;
    bool appsEntryExisted_ = false;
    std::vector<TValue> appsEntry_;
};

} // namespace setup
