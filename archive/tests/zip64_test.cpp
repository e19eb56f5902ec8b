// zip64 archives built field by field: the extra field's values for the header fields at
// their maximum, the zip64 end record and its locator, and the damaged forms of each.
#include "archive/base/errors.h"
#include "archive/tests/zipbuilder.h"
#include "archive/unzipper.h"

#include "classlib/streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zipbuilder;

namespace {

void Put64(std::string& s, uint64_t v) {
    Put32(s, uint32_t(v));
    Put32(s, uint32_t(v >> 32));
}

// Which fields are left to zip64 records.
struct Shape {
    bool size = false, packed = false, offset = false, disk = false; // in the directory
    bool local = false;      // both sizes of the local header
    bool endRecord = false;  // the end record's fields all at their maximum
    bool endCounts = false;  // its entry counts only
    bool zip64End = false;   // a zip64 end record and locator, needed or not
    std::string prefix;      // bytes in front, not counted by the offsets
    int extraCut = 0;        // bytes taken off the directory's zip64 extra field
    uint32_t volumeSize = 0; // >0: a split set cut every volumeSize bytes
    // Changes to the zip64 end record and locator, as byte offsets from their start.
    std::vector<std::pair<size_t, std::string>> recordPatch, locatorPatch;
};

// The whole archive; offsets and disk numbers count within volumes when it is split.
std::string Build64(const std::vector<Entry>& entries, const Shape& k) {
    std::string out;
    if (k.volumeSize) out += std::string("PK\x07\x08", 4);
    auto disk = [&](uint64_t pos) { return k.volumeSize ? uint32_t(pos / k.volumeSize) : 0u; };
    auto offset = [&](uint64_t pos) { return k.volumeSize ? pos % k.volumeSize : pos; };
    std::vector<uint64_t> at;
    for (const Entry& e : entries) {
        at.push_back(out.size());
        std::string extra;
        if (k.local) {
            Put16(extra, 1);
            Put16(extra, 16);
            Put64(extra, e.data.size());
            Put64(extra, e.data.size());
        }
        Put32(out, 0x04034B50);
        Put16(out, 45);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, e.time);
        Put16(out, e.date);
        Put32(out, Crc(e.data));
        Put32(out, k.local ? 0xFFFFFFFF : uint32_t(e.data.size()));
        Put32(out, k.local ? 0xFFFFFFFF : uint32_t(e.data.size()));
        Put16(out, uint32_t(e.name.size()));
        Put16(out, uint32_t(extra.size()));
        out += e.name + extra + e.data;
    }
    const uint64_t cdAt = out.size();
    std::vector<uint64_t> headerAt;
    for (size_t i = 0; i < entries.size(); i++) {
        const Entry& e = entries[i];
        headerAt.push_back(out.size());
        std::string extra, values;
        if (k.size) Put64(values, e.data.size());
        if (k.packed) Put64(values, e.data.size());
        if (k.offset) Put64(values, offset(at[i]));
        if (k.disk) Put32(values, disk(at[i]));
        values.resize(values.size() - std::min<size_t>(values.size(), size_t(k.extraCut)));
        if (k.size || k.packed || k.offset || k.disk) {
            Put16(extra, 1);
            Put16(extra, uint32_t(values.size()));
            extra += values;
        }
        Put32(out, 0x02014B50);
        Put16(out, 0x032D);
        Put16(out, 45);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, e.time);
        Put16(out, e.date);
        Put32(out, Crc(e.data));
        Put32(out, k.packed ? 0xFFFFFFFF : uint32_t(e.data.size()));
        Put32(out, k.size ? 0xFFFFFFFF : uint32_t(e.data.size()));
        Put16(out, uint32_t(e.name.size()));
        Put16(out, uint32_t(extra.size()));
        Put16(out, 0);
        Put16(out, k.disk ? 0xFFFF : disk(at[i]));
        Put16(out, 0);
        Put32(out, 0);
        Put32(out, k.offset ? 0xFFFFFFFF : uint32_t(offset(at[i])));
        out += e.name + extra;
    }
    const uint64_t cdSize = out.size() - cdAt, n = entries.size();
    // The records and the end record stand together in the last volume.
    const uint64_t recordAt = out.size();
    const uint32_t lastDisk = disk(recordAt);
    uint64_t onLastDisk = 0;
    for (uint64_t p : headerAt) onLastDisk += disk(p) == lastDisk;
    if (k.zip64End) {
        std::string record;
        Put32(record, 0x06064B50);
        Put64(record, 44);
        Put16(record, 0x032D);
        Put16(record, 45);
        Put32(record, lastDisk);
        Put32(record, disk(cdAt));
        Put64(record, onLastDisk);
        Put64(record, n);
        Put64(record, cdSize);
        Put64(record, offset(cdAt));
        for (auto& [pos, bytes] : k.recordPatch) record.replace(pos, bytes.size(), bytes);
        std::string locator;
        Put32(locator, 0x07064B50);
        Put32(locator, lastDisk);
        Put64(locator, offset(recordAt));
        Put32(locator, lastDisk + 1);
        for (auto& [pos, bytes] : k.locatorPatch) locator.replace(pos, bytes.size(), bytes);
        out += record + locator;
    }
    Put32(out, 0x06054B50);
    Put16(out, k.endRecord ? 0xFFFF : lastDisk);
    Put16(out, k.endRecord ? 0xFFFF : disk(cdAt));
    Put16(out, k.endRecord || k.endCounts ? 0xFFFF : uint32_t(onLastDisk));
    Put16(out, k.endRecord || k.endCounts ? 0xFFFF : uint32_t(n));
    Put32(out, k.endRecord ? 0xFFFFFFFF : uint32_t(cdSize));
    Put32(out, k.endRecord ? 0xFFFFFFFF : uint32_t(offset(cdAt)));
    Put16(out, 0);
    if (k.volumeSize) {
        EXPECT_EQ(lastDisk, disk(out.size() - 1)) << "records split between volumes";
    }
    return k.prefix + out;
}

std::vector<std::string> Volumes(const std::string& whole, uint32_t size) {
    std::vector<std::string> volumes;
    for (size_t at = 0; at < whole.size(); at += size) volumes.push_back(whole.substr(at, size));
    return volumes;
}

std::string Le64(uint64_t v) {
    std::string s;
    Put64(s, v);
    return s;
}

// Every entry of the archive at path extracted to memory, or the message of the failure.
std::string ReadFile(const std::string& path, std::vector<std::string>& contents) {
    try {
        TAbUnZipper z;
        z.SetFileName(path);
        for (int i = 0; i < z.Count(); i++) {
            TMemoryStream m;
            z.ExtractToStream(z.Items(i)->GetFileName(), &m);
            contents.emplace_back(reinterpret_cast<const char*>(m.Bytes().data()),
                                  m.Bytes().size());
        }
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

std::string ReadAll(const std::string& archive, std::vector<std::string>& contents) {
    ScratchDir dir;
    return ReadFile(dir.Write("t.zip", archive), contents);
}

const std::vector<Entry> two = {{"a.txt", "alpha"}, {"dir/b.txt", "bravo bravo"}};

} // namespace

TEST(Zip64, EveryCombinationOfFieldsReads) {
    for (int mask = 0; mask < 64; mask++) {
        Shape k;
        k.size = mask & 1;
        k.packed = mask & 2;
        k.offset = mask & 4;
        k.disk = mask & 8;
        k.local = mask & 16;
        k.endRecord = k.zip64End = mask & 32;
        SCOPED_TRACE(mask);
        for (const std::string& prefix : {std::string(), std::string("MZ stub", 7)}) {
            k.prefix = prefix;
            std::vector<std::string> got;
            EXPECT_EQ(ReadAll(Build64(two, k), got), "");
            EXPECT_EQ(got, (std::vector<std::string>{"alpha", "bravo bravo"}));
        }
    }
}

TEST(Zip64, RecordWithoutNeedIsReadAndNameLookingLikeALocatorIsNot) {
    Shape k;
    k.zip64End = true; // end record complete: the zip64 record must agree with it
    std::vector<std::string> got;
    EXPECT_EQ(ReadAll(Build64(two, k), got), "");
    EXPECT_EQ(got.size(), 2u);
    // A locator that leads nowhere, when the end record needs none, is the end of a name;
    // a record that disagrees with a complete end record is not taken.
    for (auto patch : {&Shape::locatorPatch, &Shape::recordPatch}) {
        Shape damaged = k;
        damaged.*patch = {{patch == &Shape::locatorPatch ? 8u : 32u, Le64(3)}};
        got.clear();
        EXPECT_EQ(ReadAll(Build64(two, damaged), got), "");
        EXPECT_EQ(got.size(), 2u);
    }
}

TEST(Zip64, DamagedRecordsFailWithAClearMessage) {
    const std::string prefix = "Invalid zip64 archive: ";
    struct Case {
        const char* what;
        Shape shape;
        std::string message;
    };
    auto needed = [](Shape k) {
        k.endRecord = k.zip64End = true;
        return k;
    };
    Shape noLocator;
    noLocator.endRecord = true;
    Shape outside = needed({}), nowhere = needed({}), shortRecord = needed({}),
          manyEntries = needed({}), hugeDirectory = needed({}), shortExtra = needed({}),
          disks = needed({});
    // The record is also looked for right before its locator, where it is when bytes in
    // front shift the offsets: only when it is not there either does the archive fail.
    outside.locatorPatch = {{8, Le64(uint64_t(1) << 60)}};
    outside.recordPatch = nowhere.recordPatch = {{0, "PK\x06\x05"}};
    shortRecord.recordPatch = {{4, Le64(10)}};
    manyEntries.recordPatch = {{24, Le64(uint64_t(1) << 40) + Le64(uint64_t(1) << 40)}};
    hugeDirectory.recordPatch = {{40, Le64(uint64_t(1) << 50)}};
    disks.recordPatch = {{24, Le64(5)}}; // five entries on the disk of two
    shortExtra.size = shortExtra.packed = true;
    shortExtra.extraCut = 1;
    Shape contradicts;
    contradicts.zip64End = contradicts.endCounts = true;
    contradicts.recordPatch = {{40, Le64(107)}}; // the directory holds 106 bytes
    const Case cases[] = {
        {"no locator", noLocator, "the zip64 end record locator is missing"},
        {"locator past the end", outside,
         "the locator points to no zip64 end of central directory record"},
        {"locator to no record", nowhere,
         "the locator points to no zip64 end of central directory record"},
        {"record size", shortRecord, "the zip64 end record's size is wrong"},
        {"entries the directory cannot hold", manyEntries,
         "the central directory it describes cannot be in the file"},
        {"directory larger than the file", hugeDirectory,
         "the central directory it describes cannot be in the file"},
        {"more entries on the disk than in all", disks, "impossible disk numbers or entry counts"},
        {"contradicts the end record", contradicts,
         "the zip64 end record contradicts the end of central directory record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> got;
        EXPECT_EQ(ReadAll(Build64(two, c.shape), got), prefix + c.message);
    }
    std::vector<std::string> got;
    EXPECT_EQ(ReadAll(Build64(two, shortExtra), got),
              "Invalid zip64 extra field: too short for the values it must hold");
}

TEST(Zip64, MoreThan65535Entries) {
    std::vector<Entry> entries;
    for (int i = 0; i < 65536; i++) entries.emplace_back("e" + std::to_string(i), "");
    Shape k;
    k.endRecord = k.zip64End = true;
    ScratchDir dir;
    TAbUnZipper z;
    z.SetFileName(dir.Write("many.zip", Build64(entries, k)));
    ASSERT_EQ(z.Count(), 65536);
    EXPECT_EQ(z.Items(65535)->GetFileName(), "e65535");
    TMemoryStream m;
    z.ExtractToStream("e65535", &m);
    EXPECT_EQ(m.Size(), 0);
}

// A split set whose disk numbers stand in the zip64 records: the end record's fields at their
// maximum, the zip64 end record and locator naming the last disk, each entry's disk in its
// extra field. It opens through any of its volumes.
TEST(Zip64, SplitSetWithDiskNumbersInTheZip64Records) {
    std::string big;
    for (int i = 0; i < 1500; i++) big += char(i * 7 % 251);
    const std::vector<Entry> entries = {
        {"first.txt", std::string(700, 'f')}, {"big.bin", big}, {"last.txt", "on the last one"}};
    const std::vector<std::string> want = {entries[0].data, big, entries[2].data};
    Shape all;
    all.size = all.packed = all.offset = all.disk = all.local = true;
    all.endRecord = all.zip64End = true;
    Shape recordOnly; // complete end record beside a zip64 record that agrees with it
    recordOnly.zip64End = true;
    for (const Shape& base : {all, recordOnly}) {
        Shape k = base;
        k.volumeSize = 1024;
        const auto volumes = Volumes(Build64(entries, k), k.volumeSize);
        ASSERT_GE(volumes.size(), 3u);
        ScratchDir dir;
        dir.WriteSet("set", volumes);
        for (const char* open : {"set.z01", "set.z02", "set.zip"}) {
            SCOPED_TRACE(std::string(open) + (base.disk ? " all fields" : " record only"));
            std::vector<std::string> got;
            EXPECT_EQ(ReadFile(dir / open, got), "");
            EXPECT_EQ(got, want);
        }
    }
}
