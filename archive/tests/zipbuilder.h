// Builds small zip archives byte by byte for tests: stored entries, chosen header fields,
// comments, data descriptors, and split sets cut into volumes.
#pragma once

#include "archive/codec/crc32.h"
#include "archive/codec/zipcrypt.h"

#include "classlib/fileservices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zipbuilder {

struct Entry {
    Entry(std::string n = {}, std::string d = {}) : name(std::move(n)), data(std::move(d)) {}
    std::string name;
    std::string data;   // what the entry holds
    std::string packed; // its bytes in the archive when not stored as they are
    uint16_t method = 0;
    uint16_t flags = 0;
    uint16_t versionMadeBy = 0x031E; // Unix, 3.0
    uint16_t versionNeeded = 10;
    uint16_t time = 0x6000, date = 0x5A8F; // 2025-04-15 12:00
    uint32_t externalAttributes = 0;
    std::string localExtra, centralExtra;
    bool dataDescriptor = false; // bit 3: zeros in the local CRC and sizes
    bool badCrc = false;         // the directory's CRC is off by one
    std::string password;        // non-empty: traditional encryption
};

// Encrypts packed bytes behind the 12-byte header whose last byte is checkByte.
inline std::string Encrypt(const std::string& packed, const std::string& password,
                           uint8_t checkByte) {
    TAbZipKeys keys;
    AbInitKeys(keys, password);
    std::string plain = std::string(11, '\x5A') + char(checkByte) + packed, out;
    for (char c : plain) {
        out += char(uint8_t(c) ^ AbDecryptByte(keys));
        AbUpdateKeys(keys, uint8_t(c));
    }
    return out;
}

inline void Put16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

inline uint32_t Crc(const std::string& data) {
    uint32_t crc = 0xFFFFFFFF;
    AbUpdateCRCBuffer(crc, data.data(), int32_t(data.size()));
    return ~crc;
}

struct Options {
    Options(std::string c = {}) : comment(std::move(c)) {}
    std::string comment;
    int totalEntries = -1;   // written in the end record instead of the true count
    uint32_t volumeSize = 0; // >0: a split set cut every volumeSize bytes
    std::string prefix;      // bytes before the first entry (a stub)
};

// The volumes of the archive; one unless split.
inline std::vector<std::string> Build(std::vector<Entry> entries, const Options& o = Options()) {
    std::string out = o.prefix;
    if (o.volumeSize) out += std::string("PK\x07\x08", 4);
    auto disk = [&](size_t pos) { return o.volumeSize ? uint32_t(pos / o.volumeSize) : 0u; };
    auto offset = [&](size_t pos) {
        return o.volumeSize ? uint32_t(pos % o.volumeSize) : uint32_t(pos);
    };
    std::vector<size_t> localAt;
    for (Entry& e : entries) {
        if (e.packed.empty() && e.method == 0) e.packed = e.data;
        if (e.dataDescriptor) e.flags |= 8;
        if (!e.password.empty()) {
            e.flags |= 1;
            uint8_t check = e.dataDescriptor ? uint8_t(e.time >> 8) : uint8_t(Crc(e.data) >> 24);
            e.packed = Encrypt(e.packed, e.password, check);
        }
        localAt.push_back(out.size());
        const uint32_t crc = Crc(e.data);
        Put32(out, 0x04034B50);
        Put16(out, e.versionNeeded);
        Put16(out, e.flags);
        Put16(out, e.method);
        Put16(out, e.time);
        Put16(out, e.date);
        Put32(out, e.dataDescriptor ? 0 : crc);
        Put32(out, e.dataDescriptor ? 0 : uint32_t(e.packed.size()));
        Put32(out, e.dataDescriptor ? 0 : uint32_t(e.data.size()));
        Put16(out, uint32_t(e.name.size()));
        Put16(out, uint32_t(e.localExtra.size()));
        out += e.name + e.localExtra + e.packed;
        if (e.dataDescriptor) {
            Put32(out, 0x08074B50);
            Put32(out, crc);
            Put32(out, uint32_t(e.packed.size()));
            Put32(out, uint32_t(e.data.size()));
        }
    }
    const size_t cdStart = out.size();
    uint32_t onLastDisk = 0;
    std::vector<size_t> cdAt;
    for (size_t i = 0; i < entries.size(); i++) {
        const Entry& e = entries[i];
        cdAt.push_back(out.size());
        Put32(out, 0x02014B50);
        Put16(out, e.versionMadeBy);
        Put16(out, e.versionNeeded);
        Put16(out, e.flags);
        Put16(out, e.method);
        Put16(out, e.time);
        Put16(out, e.date);
        Put32(out, Crc(e.data) + (e.badCrc ? 1 : 0));
        Put32(out, uint32_t(e.packed.size()));
        Put32(out, uint32_t(e.data.size()));
        Put16(out, uint32_t(e.name.size()));
        Put16(out, uint32_t(e.centralExtra.size()));
        Put16(out, 0);
        Put16(out, disk(localAt[i]));
        Put16(out, 0);
        Put32(out, e.externalAttributes);
        Put32(out, offset(localAt[i]));
        out += e.name + e.centralExtra;
    }
    const size_t endAt = out.size();
    for (size_t at : cdAt) onLastDisk += disk(at) == disk(endAt) ? 1 : 0;
    Put32(out, 0x06054B50);
    Put16(out, disk(endAt));
    Put16(out, disk(cdStart));
    Put16(out, o.volumeSize ? onLastDisk : uint32_t(entries.size()));
    Put16(out, o.totalEntries >= 0 ? uint32_t(o.totalEntries) : uint32_t(entries.size()));
    Put32(out, uint32_t(endAt - cdStart));
    Put32(out, offset(cdStart));
    Put16(out, uint32_t(o.comment.size()));
    out += o.comment;
    if (!o.volumeSize) return {out};
    EXPECT_EQ(disk(endAt), disk(out.size() - 1)) << "end record split between volumes";
    std::vector<std::string> volumes;
    for (size_t at = 0; at < out.size(); at += o.volumeSize)
        volumes.push_back(out.substr(at, o.volumeSize));
    return volumes;
}

// Names are UTF-8 inside; a narrow path would be read in the ANSI code page on Windows.
inline std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::u8path(ToNativePath(utf8));
}

// A folder of its own below the system's temporary folder, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        static int serial = 0;
        path_ = FileServices::TempFolder() + "zipreader_test_" +
                std::to_string(reinterpret_cast<uintptr_t>(this) & 0xFFFFFF) + "_" +
                std::to_string(++serial);
        Remove(path_);
        std::filesystem::create_directories(ToNativePath(path_));
    }
    ~ScratchDir() { Remove(path_); }
    const std::string& Path() const { return path_; }
    // The path of a name below the folder, with the host's separator.
    std::string operator/(const std::string& name) const { return path_ + Sep() + name; }
    static char Sep() {
#ifdef _WIN32
        return '\\';
#else
        return '/';
#endif
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::string p = *this / name;
        std::ofstream(FsPath(p), std::ios::binary) << bytes;
        return p;
    }
    // Writes the volumes as name.z01, name.z02, ... and name.zip for the last; its path.
    std::string WriteSet(const std::string& base, const std::vector<std::string>& volumes) const {
        for (size_t i = 0; i + 1 < volumes.size(); i++) {
            char ext[8];
            std::snprintf(ext, sizeof ext, ".z%02u", unsigned(i + 1));
            Write(base + ext, volumes[i]);
        }
        return Write(base + ".zip", volumes.back());
    }
    // Removes a folder with everything in it. Windows refuses to delete a read-only file (an
    // extracted entry's attribute), and a folder left behind would meet a later run of the
    // same name: each file is made writable first.
    static void Remove(const std::string& path) {
        namespace fs = std::filesystem;
        std::error_code ec, ignored;
        for (fs::recursive_directory_iterator it(ToNativePath(path), ec), end; !ec && it != end;
             it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove_all(ToNativePath(path), ignored);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(FsPath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string path_;
};

} // namespace zipbuilder
