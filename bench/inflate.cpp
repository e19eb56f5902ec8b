// Inflate throughput, memory to memory with the CRC-32 of the output, against zlib's inflate
// plus crc32, libdeflate and ISA-L. Inputs: a deterministic tar of /usr/include (its first 32 MiB)
// as raw deflate at zlib levels 6, 1 and 9, random-ish binary data at level 6, a deterministic
// tar of executables (the first 32 MiB of /usr/bin) at level 6, and the include tar as deflate64
// and as plain deflate made by 7-Zip (zlib cannot read deflate64). MB/s of output by thread CPU
// time, the median of several runs taken in turns, so that a busy spell of the machine falls on
// every decoder alike.
//
// For whole-process timings of one build against another:
//   bench_inflate --write DIR          writes each input's raw deflate as DIR/<n>.deflate
//   bench_inflate --decode FILE ROUNDS decodes FILE ROUNDS times with ours only
#include "archive/codec/inflate.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kTarLimit = 32u << 20;

Bytes RunCommand(const std::string& command) {
    Bytes out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
    pclose(p);
    return out;
}

// A tar whose bytes depend only on the files under /usr/DIR, cut to kTarLimit.
Bytes TarOf(const char* dir) {
    return RunCommand(std::string("tar --sort=name --mtime=@0 --owner=0 --group=0 "
                                  "--numeric-owner -C /usr -cf - ") +
                      dir + " 2>/dev/null | head -c " + std::to_string(kTarLimit));
}

// In one read: a whole-process timing of --decode should not be the reading's.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    Bytes out(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!in) return {};
    return out;
}

Bytes ZlibRaw(const Bytes& in, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The first entry's raw data from a zip that 7-Zip writes for one file.
Bytes SevenZipRaw(const std::string& file, const char* method) {
    std::string zip = file + "." + method + ".zip";
    std::remove(zip.c_str());
    std::string cmd = "7z a -tzip -mx=9 -mm=" + std::string(method) + " '" + zip + "' '" + file +
                      "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    Bytes z = ReadFile(zip);
    std::remove(zip.c_str());
    if (z.size() < 30) return {};
    auto get = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | z[at + i];
        return v;
    };
    size_t start = 30 + get(26, 2) + get(28, 2);
    size_t size = get(18, 4);
    if (start + size > z.size()) return {};
    return Bytes(z.begin() + start, z.begin() + start + size);
}

Bytes RandomIsh(size_t size) {
    Bytes out;
    out.reserve(size);
    uint32_t s = 0x9E3779B9u;
    auto next = [&] { return s = s * 1664525u + 1013904223u; };
    while (out.size() < size) {
        uint32_t r = next();
        size_t len = 16 + (r >> 20) % 400;
        if ((r & 3) == 0 && out.size() > 70000) {
            // a copy from earlier, at a distance up to 64 KiB
            size_t from = out.size() - 1 - (next() >> 16);
            for (size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
        } else {
            // bytes from a skewed alphabet
            for (size_t i = 0; i < len; ++i) {
                uint32_t x = next() >> 24;
                out.push_back(static_cast<uint8_t>((x * x) >> 8));
            }
        }
    }
    out.resize(size);
    return out;
}

// CPU time of this thread: the build machines are shared, and wall time counts the others.
double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Median seconds of each candidate, run in turns; ok turns false on a wrong CRC.
std::vector<double> Medians(const std::vector<std::function<uint32_t()>>& runs, uint32_t expected,
                            bool& ok, int rounds = 9) {
    std::vector<std::vector<double>> times(runs.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < runs.size(); ++i) {
            double start = ThreadSeconds();
            uint32_t crc = runs[i]();
            times[i].push_back(ThreadSeconds() - start);
            if (crc != expected) ok = false;
        }
    std::vector<double> out;
    for (auto& t : times) {
        std::sort(t.begin(), t.end());
        out.push_back(t[t.size() / 2]);
    }
    return out;
}

// Given the output's size, as a zip entry declares it (and as the others are given room).
struct Ours {
    TMemoryStream source, dest;
    uint32_t options;
    size_t size;
    Ours(const Bytes& packed, uint32_t opts, size_t plainSize) : options(opts), size(plainSize) {
        source.Write(packed.data(), static_cast<int32_t>(packed.size()));
    }
    uint32_t operator()() {
        source.SetPosition(0);
        dest.SetPosition(0); // keeps its memory: no growth inside the timing
        TAbDeflateHelper h;
        h.dhSetOptions(options);
        h.ExpectedSize = static_cast<int64_t>(size);
        return Inflate(&source, &dest, &h);
    }
};

uint32_t ZlibInflate(const Bytes& packed, Bytes& out) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_FINISH);
    size_t n = z.total_out;
    inflateEnd(&z);
    return static_cast<uint32_t>(crc32(0, out.data(), static_cast<uInt>(n)));
}

uint32_t IsalInflate(const Bytes& packed, Bytes& out) {
    inflate_state state;
    isal_inflate_init(&state);
    state.next_in = const_cast<uint8_t*>(packed.data());
    state.avail_in = static_cast<uint32_t>(packed.size());
    state.next_out = out.data();
    state.avail_out = static_cast<uint32_t>(out.size());
    state.crc_flag = ISAL_GZIP_NO_HDR;
    isal_inflate(&state);
    return state.crc;
}

uint32_t LibdeflateInflate(libdeflate_decompressor* d, const Bytes& packed, Bytes& out) {
    size_t n = 0;
    libdeflate_deflate_decompress(d, packed.data(), packed.size(), out.data(), out.size(), &n);
    return libdeflate_crc32(0, out.data(), n);
}

double MBps(size_t bytes, double seconds) {
    return bytes / seconds / 1e6;
}

// Decodes a raw deflate file rounds times with ours; the output's size is found by the first.
int DecodeOnly(const char* file, int rounds) {
    Bytes packed = ReadFile(file);
    if (packed.empty() || rounds < 1) return 2;
    TMemoryStream source, dest;
    source.Write(packed.data(), static_cast<int32_t>(packed.size()));
    uint32_t first = 0;
    for (int r = 0; r < rounds; ++r) {
        source.SetPosition(0);
        dest.SetPosition(0);
        TAbDeflateHelper h;
        h.ExpectedSize = r == 0 ? -1 : dest.Size();
        uint32_t crc = Inflate(&source, &dest, &h);
        if (r == 0) first = crc;
        if (crc != first) return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--decode") == 0)
        return DecodeOnly(argv[2], std::atoi(argv[3]));
    const char* writeDir = argc == 3 && std::strcmp(argv[1], "--write") == 0 ? argv[2] : nullptr;
    Bytes tar = TarOf("include");
    Bytes binary = RandomIsh(16u << 20);
    Bytes programs = TarOf("bin");
    if (tar.empty() || programs.empty()) {
        std::fprintf(stderr, "no tar of /usr/include or /usr/bin\n");
        return 1;
    }
    libdeflate_decompressor* ld = libdeflate_alloc_decompressor();
    int status = 0;

    struct Input {
        const char* name;
        const Bytes* plain;
        Bytes packed;
    } inputs[] = {
        {"tar /usr/include, zlib level 6", &tar, ZlibRaw(tar, 6)},
        {"tar /usr/include, zlib level 1", &tar, ZlibRaw(tar, 1)},
        {"random-ish binary, zlib level 6", &binary, ZlibRaw(binary, 6)},
        {"tar /usr/include, zlib level 9", &tar, ZlibRaw(tar, 9)},
        {"tar /usr/bin, zlib level 6", &programs, ZlibRaw(programs, 6)},
    };
    if (writeDir) {
        int n = 0;
        for (const Input& in : inputs) {
            std::string path = std::string(writeDir) + "/" + std::to_string(n++) + ".deflate";
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(in.packed.data()),
                       static_cast<std::streamsize>(in.packed.size()));
            std::printf("%s: %s\n", path.c_str(), in.name);
        }
        libdeflate_free_decompressor(ld);
        return 0;
    }
    for (Input& in : inputs) {
        uint32_t expected =
            static_cast<uint32_t>(crc32(0, in.plain->data(), static_cast<uInt>(in.plain->size())));
        // Each decoder writes to memory of its own, as ours does: one shared between the
        // others would come warm from the decoder before.
        Bytes outZlib(in.plain->size()), outLd(in.plain->size()), outIsal(in.plain->size());
        bool ok = true;
        Ours ours(in.packed, 0, in.plain->size());
        std::vector<double> t =
            Medians({std::ref(ours), [&] { return ZlibInflate(in.packed, outZlib); },
                     [&] { return LibdeflateInflate(ld, in.packed, outLd); },
                     [&] { return IsalInflate(in.packed, outIsal); }},
                    expected, ok);
        size_t n = in.plain->size();
        std::printf("%s: %zu -> %zu bytes\n", in.name, in.packed.size(), n);
        std::printf("  ours %7.1f MB/s   zlib %7.1f MB/s   libdeflate %7.1f MB/s   isal %7.1f "
                    "MB/s%s\n",
                    MBps(n, t[0]), MBps(n, t[1]), MBps(n, t[2]), MBps(n, t[3]),
                    ok ? "" : "  CRC MISMATCH");
        std::printf("inflate ratio ours/zlib: %.2f\n", t[1] / t[0]);
        if (&in == &inputs[0]) {
            std::printf("inflate ratio ours/libdeflate: %.2f\n", t[2] / t[0]);
            std::printf("inflate ratio ours/isal: %.2f\n", t[3] / t[0]);
        }
        std::printf("inflate ratio ours/libdeflate (%s): %.2f\n", in.name, t[2] / t[0]);
        std::printf("inflate ratio ours/isal (%s): %.2f\n", in.name, t[3] / t[0]);
        if (!ok) status = 1;
    }

    // Deflate64 from 7-Zip, beside 7-Zip's plain deflate of the same data.
    char dir[] = "/tmp/bench_inflate_XXXXXX";
    if (mkdtemp(dir)) {
        std::string file = std::string(dir) + "/include.tar";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(tar.data()),
                   static_cast<std::streamsize>(tar.size()));
        Bytes d64 = SevenZipRaw(file, "Deflate64");
        Bytes d = SevenZipRaw(file, "Deflate");
        std::remove(file.c_str());
        rmdir(dir);
        if (!d64.empty() && !d.empty()) {
            uint32_t expected =
                static_cast<uint32_t>(crc32(0, tar.data(), static_cast<uInt>(tar.size())));
            bool ok = true;
            Ours o64(d64, dfc_UseDeflate64, tar.size()), o(d, 0, tar.size());
            std::vector<double> m = Medians({std::ref(o64), std::ref(o)}, expected, ok, 5);
            double t64 = m[0], t = m[1];
            std::printf("tar /usr/include by 7-Zip: deflate64 %zu bytes, deflate %zu bytes\n",
                        d64.size(), d.size());
            std::printf("  ours deflate64 %7.1f MB/s   ours deflate %7.1f MB/s%s\n",
                        MBps(tar.size(), t64), MBps(tar.size(), t), ok ? "" : "  CRC MISMATCH");
            if (!ok) status = 1;
        } else {
            std::printf("7z not available: no deflate64 figures\n");
        }
    }
    libdeflate_free_decompressor(ld);
    return status;
}
