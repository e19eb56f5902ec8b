#include "uninstaller/selfremoval.h"

namespace uninstall {

const char* const ScriptTemplate[6] = {
    ":Repeat",
    "del \"#Uninstall\"",
    "if exist \"#Uninstall\" goto Repeat",
    "del \"\\__temp.bat\"",
    "cd..",
    "rmdir /S /Q \"#InstallPath\"",
};
const char* const ScriptFileName = "__temp.bat";

namespace {

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

} // namespace

std::string ScriptText(const std::string& installationFolder) {
    std::string text;
    for (const char* line : ScriptTemplate) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    text = ReplaceAll(text, "#Uninstall", "Uninstall.exe");
    const std::string placeholder = "#InstallPath";
    size_t at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, placeholder.size(), ReplaceAll(installationFolder, "%", "%%"));
    return text;
}

} // namespace uninstall
