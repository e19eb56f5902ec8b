#include "common/win32/installini.h"

#include "classlib/win32/inifiles.h"

namespace tarnwick {

void WriteInstallIni(const std::string& file, const InstallRecord& record) {
    TIniFile ini(file);
    // The folder goes first so that a new file lists it first; written again in its place.
    ini.WriteString(RecordSection, "InstallationFolder", record.InstallationFolder);
    ini.WriteString(RecordSection, "StartMenuFolder", record.StartMenuFolder);
    ini.WriteString(RecordSection, "InstallationFolder", record.InstallationFolder);
    ini.WriteString(RecordSection, "InstallLogFile", record.InstallLogFile);
    ini.WriteString(RecordSection, "Version", record.Version);
}

InstallRecord ReadInstallIni(const std::string& file) {
    TIniFile ini(file);
    InstallRecord record;
    record.InstallationFolder = ini.ReadString(RecordSection, "InstallationFolder", "");
    record.StartMenuFolder = ini.ReadString(RecordSection, "StartMenuFolder", "");
    record.InstallLogFile = ini.ReadString(RecordSection, "InstallLogFile", "");
    record.Version = ini.ReadString(RecordSection, "Version", "");
    return record;
}

} // namespace tarnwick
