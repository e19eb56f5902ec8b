#include "installer/commandline.h"

#include "classlib/win32/commandline.h"
#include "common/texts.h"
#include "common/win32/folderidentity.h"

namespace setup {

using tarnwick::SameTextNoCase;
using tarnwick::Trim;

namespace {

// True when word starts with the switch prefix (any case); value gets what follows it.
bool Switch(const std::string& word, const char* prefix, std::string& value) {
    std::string p = prefix;
    if (word.size() < p.size() || !SameTextNoCase(word.substr(0, p.size()), p)) return false;
    value = word.substr(p.size());
    return true;
}

} // namespace

SetupOptions ParseSetupOptions(std::string arguments) {
    SetupOptions options;
    auto fail = [&options](const std::string& why) {
        if (options.Error.empty()) options.Error = why;
    };
    for (;;) {
        std::string rest = Trim(arguments), value;
        if (rest.empty()) break;
        if (Switch(rest, "/D=", value)) {
            value = Trim(value);
            // A quoted folder is taken without its quotes.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = Trim(value.substr(1, value.size() - 2));
            if (value.empty()) fail("/D= names no folder");
            options.HasFolder = true;
            options.Folder = value;
            break;
        }
        std::string word = NextArgument(arguments);
        if (SameTextNoCase(word, "/S")) {
            options.Silent = true;
        } else if (SameTextNoCase(word, "/PROGRESS")) {
            options.Progress = true;
        } else if (Switch(word, "/M=", value)) {
            if (options.HasMenuName) fail("/M= is given twice");
            if (Trim(value).empty()) fail("/M= names no Start Menu folder");
            options.HasMenuName = true;
            options.MenuName = value;
        } else if (Switch(word, "/LOG=", value)) {
            if (!options.LogFile.empty()) fail("/LOG= is given twice");
            if (Trim(value).empty()) fail("/LOG= names no file");
            options.LogFile = Trim(value);
        } else if (Switch(word, "/D=", value)) {
            // Quoted as one word: the same folder, and still the last switch.
            if (!Trim(arguments).empty()) fail("/D= must come last");
            if (Trim(value).empty()) fail("/D= names no folder");
            options.HasFolder = true;
            options.Folder = Trim(value);
        } else {
            fail("unknown switch " + word);
        }
    }
    // A relative or drive-relative folder would depend on where the script that starts setup
    // happens to stand.
    if (options.HasFolder && !options.Folder.empty() &&
        tarnwick::PathFormOf(options.Folder) != tarnwick::TPathForm::pfFull)
        fail("/D= needs a full path, such as C:\\Tarnwick");
    if (options.Silent && options.Progress) fail("/S and /PROGRESS exclude each other");
    return options;
}

} // namespace setup
