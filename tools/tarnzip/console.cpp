/*
 * Tells whether stdin and stderr are terminals and asks the user questions. Prompts go to stderr
 * and are flushed before the answer is read from stdin, so stdout stays free for listings and
 * entry data. The password reader turns echo off around the read and then puts back the terminal
 * mode it saved.
 */
#include "tools/tarnzip/console.h"

#include "tools/tarnzip/textio.h"

#include <cstdio>
#include <iostream>
#include <iterator>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

bool StdinIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

std::string ReadPasswordNoEcho(const std::string& prompt) {
    PrintText(stderr, prompt);
    std::fflush(stderr);
    std::string answer;
#ifdef _WIN32
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // Fails when stdin is a pipe or a file; the answer is then read as a plain line, with no mode
    // to change or restore.
    if (GetConsoleMode(in, &mode)) {
        // Read as UTF-16, as the console holds it, so that the password is UTF-8 as -p's is.
        SetConsoleMode(in, (mode | ENABLE_LINE_INPUT) & ~DWORD(ENABLE_ECHO_INPUT));
        std::wstring line;
        wchar_t buffer[128];
        DWORD n = 0;
        while (ReadConsoleW(in, buffer, DWORD(std::size(buffer)), &n, nullptr) && n > 0) {
            line.append(buffer, n);
            // A line longer than the buffer arrives in pieces, and only the last one ends in a
            // newline.
            if (buffer[n - 1] == L'\n') break;
        }
        SetConsoleMode(in, mode);
        while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
        answer = Utf8FromWide(line);
    } else {
        std::getline(std::cin, answer);
    }
#else
    termios old{};
    bool restore = tcgetattr(STDIN_FILENO, &old) == 0;
    if (restore) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::getline(std::cin, answer);
    if (restore) tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
#endif
    // With echo off the user's Enter moved no cursor, so the line is ended here.
    std::fprintf(stderr, "\n");
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return answer;
}

bool AskToGoOn(const std::string& prompt) {
    Printf(stderr, "%s [Enter: OK, c: Cancel] ", prompt.c_str());
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return answer.empty() || (answer[0] != 'c' && answer[0] != 'C');
}
