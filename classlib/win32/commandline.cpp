/*
 * Splits command line text by hand: a double quote toggles grouping wherever it stands, and a
 * backslash has no special meaning.
 */
#include "classlib/win32/commandline.h"

#include "classlib/widetext.h"

#include <windows.h>

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string ArgumentsOf(const std::string& commandLine) {
    size_t i = 0, n = commandLine.size();
    while (i < n && Blank(commandLine[i])) ++i;
    bool quoted = false;
    // For "C:\My App\a.exe" x y, the quoted blank is passed over and x y remains.
    for (; i < n; ++i) {
        if (commandLine[i] == '"')
            quoted = !quoted;
        else if (!quoted && Blank(commandLine[i]))
            break;
    }
    while (i < n && Blank(commandLine[i])) ++i;
    return commandLine.substr(i);
}

std::string CommandLineArguments() {
    return ArgumentsOf(FromWideText(GetCommandLineW()));
}

std::string NextArgument(std::string& text) {
    size_t i = 0, n = text.size();
    while (i < n && Blank(text[i])) ++i;
    std::string word;
    bool quoted = false;
    for (; i < n; ++i) {
        char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && Blank(c))
            break;
        else
            word += c;
    }
    while (i < n && Blank(text[i])) ++i;
    // Trailing blanks go too, so text is empty after the last word. An argument of just "" also
    // returns an empty word.
    text.erase(0, i);
    return word;
}
