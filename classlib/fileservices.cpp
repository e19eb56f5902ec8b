/*
 * Forms temporary file names and claims one by creating it, leaving the system calls to the Host
 * functions. CreateTempFile draws its numbers from one atomic counter, so threads calling at once
 * try different names.
 */
#include "classlib/fileservices.h"

#include "classlib/fileservices_host.h"

#include <atomic>
#include <cstdio>

namespace FileServices {

std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += SlashSeparates ? '/' : '\\';
    return folder;
}

std::string TempName(const std::string& folder, const std::string& prefix, uint32_t number) {
    // The longest text, "FFFFFFFF.TMP" with its terminator, takes 13 bytes.
    char hex[16];
    snprintf(hex, sizeof hex, "%X.TMP", number);
    return WithSeparator(folder) + prefix.substr(0, 3) + hex;
}

uint32_t CreateTempFile(const std::string& folder, const std::string& prefix, std::string& name,
                        intptr_t& handle) {
    static std::atomic<uint32_t> next{Host::ProcessSeed()};
    // Starting as NameTaken gets the loop going; success or another error ends it.
    uint32_t code = Host::NameTaken;
    for (uint32_t i = 0; i < 0x10000 && code == Host::NameTaken; ++i) {
        uint32_t n;
        // Zero is passed over, also when the low 16 bits wrap.
        do n = next.fetch_add(1) & 0xFFFF;
        while (n == 0);
        name = TempName(folder, prefix, n);
        code = Host::CreateNewFile(name, handle);
    }
    return code;
}

} // namespace FileServices
