// tarnzip: lists, tests and extracts zip archives with the zip reader.
#include "tools/tarnzip/commands.h"
#include "tools/tarnzip/textio.h"

#include "classlib/codepages.h"

#include <cctype>
#include <cstdlib>

static const char usage[] =
    "Usage: tarnzip list ARCHIVE [-O CP]\n"
    "       tarnzip test ARCHIVE [-j N] [-p PASSWORD] [-O CP] [-q | -v] [-x MASK]...\n"
    "                    [MASK ...]\n"
    "       tarnzip extract ARCHIVE [-d DIR | -c] [-j N] [-p PASSWORD] [-n] [-O CP]\n"
    "                       [-q | -v] [-x MASK]... [MASK ...]\n"
    "\n"
    "  list      one line per entry: method, sizes, CRC-32, encryption, date-time\n"
    "            (UTC with Z from an exact time), the name's record, name\n"
    "  test      decodes the entries and checks their CRC-32: one line per entry\n"
    "  extract   writes the entries matching the masks (default *.*) below DIR\n"
    "  -d DIR    folder to extract into (default: the current folder)\n"
    "  -c        writes the entries' data to standard output, one after another, and\n"
    "            nothing else (names and failures go to standard error)\n"
    "  -j N      decodes up to N entries at once (default: the processors it may use);\n"
    "            files, messages and their order are the same with any N\n"
    "  -O CP     code page of names without a Unicode record that are not UTF-8:\n"
    "            437 (default), 850, 866, 1252 or utf8\n"
    "  -p PASS   password of encrypted entries (else asked on the terminal)\n"
    "  -n        never overwrite an existing file\n"
    "  -x MASK   leaves out the entries matching MASK (may be given more than once)\n"
    "  -v        names each entry as it is done\n"
    "  -q        prints nothing but failures\n"
    "\n"
    "Masks match stored names: '*' and '?' wildcards, any case. On a terminal, test and\n"
    "extract show their progress on standard error (bytes and entries done).\n"
    "\n"
    "Exit status: 0 all entries succeeded, 1 some entry failed, 2 the archive could not\n"
    "be opened or read, or a usage error.\n";

// Shares status 2 with an archive that cannot be opened, as the usage text promises; main returns
// the result directly, so nothing runs after a usage error.
static int UsageError(const std::string& what) {
    Printf(stderr, "tarnzip: %s\n%s", what.c_str(), usage);
    return exitArchiveFailed;
}

int main(int argc, char** argv) {
    const std::vector<std::string> args = Utf8Arguments(argc, argv);
    const int count = int(args.size());
    if (count < 2 || args[1] == "--help") {
        PrintText(stdout, usage);
        return exitOk;
    }
    if (args[1] == "--version") {
        PrintText(stdout, "tarnzip 1.0.0\n");
        return exitOk;
    }
    if (count < 3) return UsageError("missing command or archive");
    const std::string& command = args[1];
    Options options;
    options.archive = args[2];
    bool extractOnly = false; // an option test does not take
    int onlyCodePage = 0;     // arguments taken by -O, the one option list takes
    for (int i = 3; i < count; i++) {
        const std::string& arg = args[i];
        if (arg == "-p" || arg == "-d" || arg == "-x") {
            if (i + 1 >= count) return UsageError("option " + arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "-p") {
                options.password = value;
                options.havePassword = true;
            } else if (arg == "-d") {
                options.directory = value;
                extractOnly = true;
            } else {
                options.excludes.push_back(value);
            }
        } else if (arg == "-j") {
            if (i + 1 >= count) return UsageError("option -j needs a value");
            const std::string& value = args[++i];
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 1 || n > 64)
                return UsageError("-j takes a number of threads from 1 to 64");
            options.threads = int(n);
        } else if (arg == "-O") {
            if (i + 1 >= count) return UsageError("option -O needs a value");
            std::string cp = args[++i];
            for (char& c : cp) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (cp == "utf8" || cp == "utf-8") cp = "65001";
            if (cp.rfind("cp", 0) == 0) cp = cp.substr(2);
            options.codePage = std::atoi(cp.c_str());
            if (!IsSupportedCodePage(options.codePage))
                return UsageError("unsupported code page (known: 437, 850, 866, 1252, utf8)");
            onlyCodePage += 2;
        } else if (arg == "-n" || arg == "-c") {
            (arg == "-n" ? options.neverOverwrite : options.toStdout) = true;
            extractOnly = true;
        } else if (arg == "-v" || arg == "-q") {
            (arg == "-v" ? options.verbose : options.quiet) = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else {
            options.masks.push_back(arg);
        }
    }
    if (options.verbose && options.quiet) return UsageError("-q and -v exclude each other");
    if (options.toStdout && !options.directory.empty())
        return UsageError("-c and -d exclude each other");
    if (command == "list" && count == 3 + onlyCodePage) return ListArchive(options);
    if (command == "test" && !extractOnly) return TestArchive(options);
    if (command == "extract") return ExtractArchive(options);
    return UsageError("unknown command or options that do not belong to it");
}
