// Host services the zip reader needs beyond the archive utilities: entry-name code pages,
// the program's folder, replacing a file by another, and the question for a volume that its
// owner answers.
#pragma once

#include <functional>
#include <string>

// Asks the user to put a volume of a spanned set in place: the request's text and caption;
// true for OK, false for Cancel. The reader shows no window of its own: whoever holds it
// decides how to ask (a message box, the terminal, a script), and where nobody asks, the
// request is cancelled.
using TAbVolumePrompt = std::function<bool(const std::string& text, const std::string& caption)>;

// Entry names stored in UTF-8: already the text used inside, so unchanged.
std::string AbUtf8ToAnsi(const std::string& utf8);
// Entry names stored in the OEM code page, as the text used inside (UTF-8).
std::string AbOemNameToAnsi(const std::string& oem);
// The folder of the running program, without a trailing separator.
std::string AbProgramFolder();
// The first character of a relative path that the host's file names cannot hold ('<', '>',
// '"', '|', '?', '*' and control characters on Windows; none on POSIX, where only NUL is
// refused and names are cut there), or 0 when every one can be.
char AbForbiddenNameChar(const std::string& relativePath);
// Moves source over dest, replacing it; false when it cannot.
bool AbReplaceFile(const std::string& source, const std::string& dest);
