/*
 * Decides by spelling whether a folder lies below Program Files, and replaces the DACL of a folder
 * with a fixed one. The DACL is built from three well-known SIDs and handed to the caller, who
 * frees it. Begin uses the two together: it sets these rights only on a folder it has just created
 * and that the spelling test did not place below Program Files.
 */
#include "installer/folderrights.h"

#include "classlib/widetext.h"

#include <windows.h>

#include <aclapi.h>
#include <shlobj.h>

namespace setup {

namespace {

std::wstring ProgramFilesFolder(int csidl) {
    wchar_t path[MAX_PATH] = L"";
    return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? path
                                                                                          : L"";
}

// An empty folder, from a failed lookup, matches nothing. The added '\' keeps "C:\Program Files
// (x86)\A" from matching "C:\Program Files". The path must be longer than the prefix, so the
// folder itself is not below itself and the comparison stays inside the path.
bool StartsWithFolder(const std::wstring& path, std::wstring folder) {
    if (folder.empty()) return false;
    if (folder.back() != L'\\') folder += L'\\';
    return path.size() > folder.size() &&
           CompareStringOrdinal(path.c_str(), int(folder.size()), folder.c_str(),
                                int(folder.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

bool BelowProgramFiles(const std::string& folder) {
    const std::wstring path = ToWideText(folder);
    // A 32-bit program on 64-bit Windows is told of the x86 folder only; the other is named
    // by ProgramW6432.
    wchar_t native[MAX_PATH] = L"";
    const DWORD n = GetEnvironmentVariableW(L"ProgramW6432", native, MAX_PATH);
    return StartsWithFolder(path, ProgramFilesFolder(CSIDL_PROGRAM_FILES)) ||
           StartsWithFolder(path, ProgramFilesFolder(CSIDL_PROGRAM_FILESX86)) ||
           (n > 0 && n < MAX_PATH && StartsWithFolder(path, native));
}

PACL NewProgramFilesAcl(uint32_t& code) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr, system = nullptr, users = nullptr;
    DWORD rc = ERROR_SUCCESS;
    // The first failure skips the remaining calls and leaves their SIDs null, which the freeing
    // loop relies on.
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                  0, 0, 0, 0, 0, &admins) ||
        !AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0,
                                  &system) ||
        !AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0,
                                  0, 0, 0, 0, &users))
        rc = GetLastError();
    PACL acl = nullptr;
    if (rc == ERROR_SUCCESS) {
        const std::pair<PSID, DWORD> grants[] = {
            {admins, FILE_ALL_ACCESS},
            {system, FILE_ALL_ACCESS},
            {users, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
        };
        EXPLICIT_ACCESS_W entries[3] = {};
        for (int i = 0; i < 3; ++i) {
            entries[i].grfAccessPermissions = grants[i].second;
            entries[i].grfAccessMode = SET_ACCESS;
            entries[i].grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
            entries[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
            entries[i].Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
            // With TRUSTEE_IS_SID this field carries the SID pointer, not a name, so the SIDs must
            // live until the ACL is built.
            entries[i].Trustee.ptstrName = static_cast<LPWSTR>(grants[i].first);
        }
        // No old ACL is merged in, so the result holds these three entries only, with its own
        // copies of the SIDs.
        rc = SetEntriesInAclW(3, entries, nullptr, &acl);
        if (rc != ERROR_SUCCESS) acl = nullptr;
    }
    for (PSID sid : {admins, system, users})
        if (sid) FreeSid(sid);
    code = rc;
    return acl;
}

uint32_t GiveProgramFilesRights(const std::string& folder) {
    uint32_t code = 0;
    PACL acl = NewProgramFilesAcl(code);
    if (!acl) return code;
    std::wstring path = ToWideText(folder);
    // The protected flag stops entries inherited from the parent; owner and group are not
    // selected, hence their nulls.
    code = SetNamedSecurityInfoW(&path[0], SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, acl, nullptr);
    LocalFree(acl);
    return code;
}

} // namespace setup
