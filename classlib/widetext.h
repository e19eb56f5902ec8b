// The programs' 8-bit text as the Windows W functions take it. Windows only.
#pragma once

#ifdef _WIN32
#include <string>

// Today's 8-bit text is in the ANSI code page: the wide form names the same file or shows the
// same characters as the A function would.
std::wstring ToWideText(const std::string& text);
// What a W function handed back, in the programs' 8-bit text.
std::string FromWideText(const std::wstring& text);
#endif
