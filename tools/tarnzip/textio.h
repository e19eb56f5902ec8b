// Text at the process boundary: the command line in UTF-8, and names out as the terminal or
// the pipe needs them (a Windows console takes UTF-16; pipes and files get UTF-8).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#if defined(__MINGW_PRINTF_FORMAT)
#define TARNZIP_PRINTF(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#else
#define TARNZIP_PRINTF(f, a) __attribute__((format(printf, f, a)))
#endif

// The program's arguments, argv[0] included, in UTF-8 (on Windows from the wide command line).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

#ifdef _WIN32
std::string Utf8FromWide(const std::wstring& text);
#endif

// Writes UTF-8 text to stdout or stderr.
void PrintText(std::FILE* stream, const std::string& text);
void Printf(std::FILE* stream, const char* format, ...) TARNZIP_PRINTF(2, 3);

// Standard output carries raw bytes from here on (no newline translation on Windows).
void SetStdoutBinary();
