// The search path through the W registry calls on the real registry: other items keep every
// UTF-16 unit, the type stays, and an edit that changes nothing writes nothing.
#include "common/searchpath.h"
#include "common/win32/pathvalue.h"

#include "testsupport/searchpathvalue.h"

#include <gtest/gtest.h>

using tarnwick::PathEditResult;

namespace {

// Letters of no single code page, and a lone surrogate no conversion would keep.
const std::wstring Lodz = L"C:\\Tools\\\u0141\u00F3d\u017A\\bin";
const std::wstring Tools = L"C:\\\u5DE5\u5177";
// A hex escape takes in every hex digit that follows; y is none, so it ends after D800 and the
// surrogate stands without its partner.
const std::wstring Lone = L"C:\\x\xD800y";
// The quotation marks belong to the item and are compared and written with it.
const std::wstring Ours = L"\"C:\\T\\Bin\"";

} // namespace

// Removing an item takes one separator with it and leaves empty items alone: Tools;;Ours;Lone;
// becomes Tools;;Lone; with both semicolons after Tools kept. Appending puts a semicolon in front
// when the text does not end in one, even when there is no value yet, so the last row gives ;Ours;
// in a new REG_EXPAND_SZ value.
TEST(SearchPathValue, EditsKeepOtherItemsAndTheType) {
    pathtest::PathKeeper keeper;
    const auto remove = [](const std::wstring& p) { return tarnwick::RemovePathItem(p, Ours); };
    const auto append = [](const std::wstring& p) {
        return tarnwick::AppendPathItem(p, Ours + L";");
    };
    struct Case {
        DWORD type; // 0: no value
        std::wstring before;
        std::function<std::wstring(const std::wstring&)> edit;
        std::wstring after;
        DWORD typeAfter;
        PathEditResult result;
    } cases[] = {
        {REG_EXPAND_SZ, Lodz + L";" + Ours + L";" + Tools, remove, Lodz + L";" + Tools,
         REG_EXPAND_SZ, PathEditResult::Written},
        {REG_SZ, Tools + L";;" + Ours + L";" + Lone + L";", remove, Tools + L";;" + Lone + L";",
         REG_SZ, PathEditResult::Written},
        {REG_SZ, L";" + Lodz + L";;%X%;" + Lone, append,
         L";" + Lodz + L";;%X%;" + Lone + L";" + Ours + L";", REG_SZ, PathEditResult::Written},
        {REG_EXPAND_SZ, Lodz + L";;" + Lone, remove, Lodz + L";;" + Lone, REG_EXPAND_SZ,
         PathEditResult::Unchanged},
        {REG_SZ, L"", remove, L"", REG_SZ, PathEditResult::Unchanged},
        {0, L"", remove, L"", 0, PathEditResult::Unchanged},
        {0, L"", append, L";" + Ours + L";", REG_EXPAND_SZ, PathEditResult::Written},
    };
    int row = 0;
    for (const Case& c : cases) {
        pathtest::SetPath(c.type, c.before);
        EXPECT_EQ(tarnwick::EditSearchPath(c.edit), c.result) << "row " << row;
        DWORD type;
        // Compared as a plain truth value, so a failure is traced by its row number and not by the
        // printed text.
        EXPECT_TRUE(pathtest::GetPath(&type) == c.after) << "row " << row;
        EXPECT_EQ(type, c.typeAfter) << "row " << row;
        ++row;
    }
}

TEST(SearchPathValue, AValueOfAnotherTypeIsLeftAlone) {
    pathtest::PathKeeper keeper;
    HKEY h;
    // Writing to this key of the local machine takes administrator rights; without them the test
    // ends here.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, pathtest::EnvironmentKey, 0, KEY_SET_VALUE, &h),
              ERROR_SUCCESS);
    const DWORD number = 7;
    RegSetValueExW(h, L"Path", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(h);
    // This edit returns "x" whatever it is given, so the result cannot be Unchanged by chance:
    // Failed comes from the value's type.
    EXPECT_EQ(tarnwick::EditSearchPath([](const std::wstring&) { return std::wstring(L"x"); }),
              PathEditResult::Failed);
    DWORD type;
    pathtest::GetPath(&type);
    // Still REG_DWORD: a write of the edited text would have made it a string type.
    EXPECT_EQ(type, DWORD(REG_DWORD));
}

// The second text is searched for in the first. U+0141 and U+0142 are the two cases of one letter
// and match; a plain L and U+0142 are different letters and must not, though they look alike.
TEST(SearchPathValue, CaseIsIgnoredUnitForUnit) {
    EXPECT_TRUE(tarnwick::ContainsNoCaseWide(L"a;\"C:\\\u0141\u00D3DZ\\BIN\";",
                                             L"\"c:\\\u0142\u00F3dz\\bin\";"));
    EXPECT_FALSE(tarnwick::ContainsNoCaseWide(L"a;\"C:\\LODZ\\BIN\";", L"\"c:\\\u0142odz\\bin\";"));
}
