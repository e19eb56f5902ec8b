// A folder laid out as the installer leaves it, in a scratch folder: the installation folder
// (with a blank in its name), a Start Menu folder and a marker file beside the installation.
#pragma once

#include "common/installlog.h"
#include "common/win32/installini.h"
#include "testsupport/scratch.h"

#include <windows.h>

#include <string>
#include <vector>

class Installation {
public:
    Installation() : folder(root / "Tarnwick 2.26"), startMenu(root / "Tarnwick-win v2.26") {
        CreateDirectoryA(folder.c_str(), nullptr);
        CreateDirectoryA(startMenu.c_str(), nullptr);
        WriteWholeFile(root / "outside.txt", "keep me");
    }

    // A file below the installation folder ('/' separated), its folders made on the way.
    void Add(const std::string& relative, const std::string& text = "data") {
        std::string path = folder;
        size_t start = 0;
        for (size_t slash; (slash = relative.find('/', start)) != std::string::npos;
             start = slash + 1) {
            path += "\\" + relative.substr(start, slash - start);
            CreateDirectoryA(path.c_str(), nullptr);
        }
        WriteWholeFile(path + "\\" + relative.substr(start), text);
    }

    // The install log: the payload's line, then one " extracted " line per name.
    void WriteLog(const std::vector<std::string>& names) {
        std::string text = root / "setup\\Tarnwick.zip logging 12/15/2026 8:00:01 AM\r\n";
        for (const std::string& name : names) text += name + " extracted 12/15/2026 8:00:02 AM\r\n";
        WriteWholeFile(folder + "\\" + tarnwick::InstallLogName, text);
    }

    // Install.ini as the installer writes it.
    void WriteRecord(const std::string& installationFolder) {
        tarnwick::WriteInstallIni(
            folder + "\\" + tarnwick::RecordFileName,
            {installationFolder, startMenu, folder + "\\" + tarnwick::InstallLogName, "2.26"});
    }
    void WriteRecord() { WriteRecord(folder); }

    bool Exists(const std::string& relative) const {
        return GetFileAttributesA((folder + "\\" + relative).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    ScratchFolder root;
    std::string folder;
    std::string startMenu;
};
