/*
 * Carries text between the program, which holds UTF-8, and the system. On Windows arguments are
 * converted from the wide command line, and output to a console is converted to UTF-16 and written
 * directly; elsewhere, and for pipes and files, the bytes go through stdio unchanged. Printf
 * formats first and hands the result to PrintText, so both take the same path.
 */
#include "tools/tarnzip/textio.h"

#include <cstdarg>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs
#endif

#ifdef _WIN32
namespace {

std::string ToUtf8(const wchar_t* text, int length) {
    if (length <= 0) return {};
    // The first call only measures, the second fills. As the length is passed explicitly, no
    // terminator is counted or written.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int length = int(text.size());
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), length, &out[0], n);
    return out;
}

// The console behind stdout or stderr, or null when it goes to a pipe or a file.
HANDLE ConsoleOf(std::FILE* stream) {
    if (stream != stdout && stream != stderr) return nullptr;
    HANDLE h = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, which is what tells a console from a pipe
    // or a file.
    if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return nullptr;
    return h;
}

} // namespace
#endif

#ifdef _WIN32
std::string Utf8FromWide(const std::wstring& text) {
    return ToUtf8(text.data(), int(text.size()));
}
#endif

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
    // argv holds the ANSI form, which loses any letter outside the code page.
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide) {
        std::vector<std::string> args;
        for (int i = 0; i < n; i++) args.push_back(ToUtf8(wide[i], int(wcslen(wide[i]))));
        // The array and its strings are one block, freed by this one call once the arguments are
        // copied.
        LocalFree(wide);
        return args;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

void PrintText(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
    if (HANDLE console = ConsoleOf(stream)) {
        // WriteConsoleW bypasses the stdio buffer, so text still waiting there must go out first
        // to keep the order.
        std::fflush(stream);
        const std::wstring wide = FromUtf8(text);
        DWORD written = 0;
        WriteConsoleW(console, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
}

void Printf(std::FILE* stream, const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return;
    // n leaves out the terminator: 511 characters still fit in the buffer, 512 need the second
    // pass.
    if (size_t(n) < sizeof small) return PrintText(stream, std::string(small, size_t(n)));
    std::string text(size_t(n) + 1, '\0');
    // The first vsnprintf used up args, so the list has to be started again.
    va_start(args, format);
    std::vsnprintf(&text[0], text.size(), format, args);
    va_end(args);
    text.resize(size_t(n));
    PrintText(stream, text);
}

void SetStdoutBinary() {
#ifdef _WIN32
    // Text buffered so far is written under the old mode, before the switch.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}
