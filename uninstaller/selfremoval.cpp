#include "uninstaller/selfremoval.h"

#include "common/texts.h"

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

std::string ScriptText(const std::string& installationFolder) {
    std::string text;
    for (const char* line : ScriptTemplate) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    text = tarnwick::ReplaceAll(text, "#Uninstall", "Uninstall.exe");
    const std::string placeholder = "#InstallPath";
    size_t at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, placeholder.size(), tarnwick::ReplaceAll(installationFolder, "%", "%%"));
    return text;
}

} // namespace uninstall
