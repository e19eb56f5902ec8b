// tarnzip: lists, tests and extracts zip archives with the zip reader.
#include "tools/tarnzip/commands.h"

#include "classlib/codepages.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char usage[] =
    "Usage: tarnzip list ARCHIVE [-O CP]\n"
    "       tarnzip test ARCHIVE [-p PASSWORD]\n"
    "       tarnzip extract ARCHIVE [-d DIR] [-p PASSWORD] [-n] [-O CP] [MASK ...]\n"
    "\n"
    "  list      one line per entry: method, sizes, CRC-32, encryption, date-time\n"
    "            (UTC with Z from an exact time), the name's record, name\n"
    "  test      decodes every entry and checks its CRC-32\n"
    "  extract   writes the entries matching the masks (default *.*) below DIR\n"
    "  -d DIR    folder to extract into (default: the current folder)\n"
    "  -O CP     code page of names without a Unicode record that are not UTF-8:\n"
    "            437 (default), 850, 866, 1252 or utf8\n"
    "  -p PASS   password of encrypted entries (else asked on the terminal)\n"
    "  -n        never overwrite an existing file\n"
    "\n"
    "Exit status: 0 all entries succeeded, 1 some entry failed, 2 the archive could not\n"
    "be opened or read, or a usage error.\n";

static int UsageError(const char* what) {
    std::fprintf(stderr, "tarnzip: %s\n%s", what, usage);
    return exitArchiveFailed;
}

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s", usage);
        return exitOk;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tarnzip 1.0.0\n");
        return exitOk;
    }
    if (argc < 3) return UsageError("missing command or archive");
    const std::string command = argv[1];
    Options options;
    options.archive = argv[2];
    for (int i = 3; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "-p" || arg == "-d") {
            if (i + 1 >= argc) return UsageError("option needs a value");
            (arg == "-p" ? options.password : options.directory) = argv[++i];
            if (arg == "-p") options.havePassword = true;
        } else if (arg == "-O") {
            if (i + 1 >= argc) return UsageError("option needs a value");
            std::string cp = argv[++i];
            for (char& c : cp) c = char(std::tolower(uint8_t(c)));
            if (cp == "utf8" || cp == "utf-8") cp = "65001";
            if (cp.rfind("cp", 0) == 0) cp = cp.substr(2);
            options.codePage = std::atoi(cp.c_str());
            if (!IsSupportedCodePage(options.codePage))
                return UsageError("unsupported code page (known: 437, 850, 866, 1252, utf8)");
        } else if (arg == "-n") {
            options.neverOverwrite = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError(("unknown option " + arg).c_str());
        } else {
            options.masks.push_back(arg);
        }
    }
    if (command == "list" && options.masks.empty() && !options.havePassword &&
        options.directory.empty() && !options.neverOverwrite)
        return ListArchive(options);
    if (command == "test" && options.masks.empty() && options.directory.empty() &&
        !options.neverOverwrite)
        return TestArchive(options);
    if (command == "extract") return ExtractArchive(options);
    return UsageError("unknown command or options that do not belong to it");
}
