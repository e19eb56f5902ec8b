// Between the portable part of the file services (fileservices.cpp) and each host's part
// (fileservices_posix.cpp, fileservices_win32.cpp): the primitives a host supplies, and the
// shared pieces its part uses.
#pragma once

#include <cstdint>
#include <string>

namespace FileServices {

// Supplied by each host.
namespace Host {
// A number that differs from one process to the next.
uint32_t ProcessSeed();
// The code CreateNewFile gives for a name in use.
extern const uint32_t NameTaken;
// Makes the file, which must not exist yet, open for reading and writing and shared with
// nobody: 0, NameTaken, or the OS error code.
uint32_t CreateNewFile(const std::string& name, intptr_t& handle);
} // namespace Host

// The folder with the host's separator after it; an empty one stays empty.
std::string WithSeparator(std::string folder);
// "<folder><prefix, 3 characters at most><hex number>.TMP".
std::string TempName(const std::string& folder, const std::string& prefix, uint32_t number);

} // namespace FileServices
