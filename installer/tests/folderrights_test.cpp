// The rights setup gives a folder it makes outside Program Files, read back from the system.
#include "classlib/widetext.h"
#include "classlib/win32/shell.h"
#include "installer/folderrights.h"

#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <aclapi.h>

#include <map>

namespace {

TEST(FolderRights, ProgramFilesFoldersAreRecognised) {
    const std::string programFiles = SpecialFolderPath(CSIDL_PROGRAM_FILES);
    struct Case {
        std::string folder;
        bool below;
    } cases[] = {
        {programFiles + "\\Tarnwick2.26", true},
        {programFiles + "\\A\\B", true},
        {programFiles, false}, // the folder itself is not below it
        {programFiles + " Extra\\Tarnwick", false},
        {"C:\\Tarnwick", false},
    };
    for (const Case& c : cases) EXPECT_EQ(setup::BelowProgramFiles(c.folder), c.below) << c.folder;
}

// The rights of each well-known group a DACL grants, by name.
std::map<std::string, DWORD> GrantsOf(PACL dacl) {
    std::map<std::string, DWORD> rights;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) continue;
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
                  OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        const std::pair<const char*, WELL_KNOWN_SID_TYPE> groups[] = {
            {"admins", WinBuiltinAdministratorsSid},
            {"system", WinLocalSystemSid},
            {"users", WinBuiltinUsersSid}};
        for (const auto& [name, type] : groups) {
            BYTE known[SECURITY_MAX_SID_SIZE];
            DWORD size = sizeof known;
            if (CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(&ace->SidStart, known))
                rights[name] = ace->Mask;
        }
    }
    return rights;
}

const std::map<std::string, DWORD> kProgramFilesRights = {
    {"admins", FILE_ALL_ACCESS},
    {"system", FILE_ALL_ACCESS},
    {"users", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
};

// Administrators and SYSTEM full control, users read and execute, each passed on to
// everything below; nothing else.
TEST(FolderRights, TheAclGrantsWhatProgramFilesGrants) {
    uint32_t code = 1;
    PACL acl = setup::NewProgramFilesAcl(code);
    ASSERT_NE(acl, nullptr) << code;
    EXPECT_EQ(acl->AceCount, 3);
    EXPECT_EQ(GrantsOf(acl), kProgramFilesRights);
    LocalFree(acl);
}

// Set on a real folder, protected from the parent's. Wine takes the call but keeps no DACL
// of its own for a file, so the rights read back are checked only where the system keeps them.
TEST(FolderRights, TheFolderGetsThem) {
    ScratchFolder scratch;
    const std::string folder = scratch / "made";
    ASSERT_TRUE(CreateDirectoryW(ToWideText(folder).c_str(), nullptr));
    ASSERT_EQ(setup::GiveProgramFilesRights(folder), 0u);

    std::wstring path = ToWideText(folder);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(&path[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &sd),
              DWORD(ERROR_SUCCESS));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    const std::map<std::string, DWORD> rights = GrantsOf(dacl);
    LocalFree(sd);
    if (!(control & SE_DACL_PROTECTED) && rights.size() < 3)
        GTEST_SKIP() << "this system keeps no DACL for files";
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    EXPECT_EQ(rights, kProgramFilesRights);
}

} // namespace
