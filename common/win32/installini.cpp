#include "common/win32/installini.h"

#include "classlib/streams.h"
#include "classlib/win32/inifiles.h"

#include <windows.h>

#include <exception>

namespace tarnwick {

namespace {

const char kUtf16Mark[] = "\xFF\xFE";

std::string WholeFile(const std::string& file) {
    try {
        TFileStream in(file, fmOpenRead | fmShareDenyWrite);
        std::string bytes(static_cast<size_t>(in.Size()), '\0');
        if (!bytes.empty()) in.ReadBuffer(&bytes[0], static_cast<int32_t>(bytes.size()));
        return bytes;
    } catch (const std::exception&) {
        return {};
    }
}

// The profile routines write a new file, or one without the UTF-16 mark, in the ANSI code
// page, where a name outside it is lost. So the record is made UTF-16LE with its mark before
// they write: a new file starts as the mark alone, one an earlier release wrote in the ANSI
// code page is converted whole, keeping whatever else it holds.
void StartUnicodeRecord(const std::string& file) {
    const std::string old = WholeFile(file);
    if (old.compare(0, 2, kUtf16Mark) == 0) return;
    std::wstring wide;
    if (!old.empty()) {
        const int n =
            MultiByteToWideChar(CP_ACP, 0, old.data(), static_cast<int>(old.size()), nullptr, 0);
        wide.resize(static_cast<size_t>(n));
        if (n)
            MultiByteToWideChar(CP_ACP, 0, old.data(), static_cast<int>(old.size()), &wide[0], n);
    }
    std::string bytes(kUtf16Mark, 2);
    for (wchar_t c : wide) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    // A folder that cannot hold the file is reported by the first profile write.
    try {
        TFileStream out(file, fmCreate);
        out.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    } catch (const std::exception&) {
    }
}

} // namespace

void WriteInstallIni(const std::string& file, const InstallRecord& record) {
    StartUnicodeRecord(file);
    TIniFile ini(file);
    // The folder goes first so that a new file lists it first; written again in its place.
    ini.WriteString(RecordSection, "InstallationFolder", record.InstallationFolder);
    ini.WriteString(RecordSection, "StartMenuFolder", record.StartMenuFolder);
    ini.WriteString(RecordSection, "InstallationFolder", record.InstallationFolder);
    ini.WriteString(RecordSection, "InstallLogFile", record.InstallLogFile);
    ini.WriteString(RecordSection, "Version", record.Version);
}

// The profile routines read a file with the UTF-16 mark as UTF-16 and one without it (an
// earlier release's) through the ANSI code page.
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
