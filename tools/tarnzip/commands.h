// The three commands; each returns the process's exit status.
#pragma once

#include <string>
#include <vector>

enum ExitStatus { exitOk = 0, exitEntryFailed = 1, exitArchiveFailed = 2 };

struct Options {
    std::string archive;
    std::string directory;
    std::string password;
    bool havePassword = false;
    bool neverOverwrite = false;
    bool verbose = false;  // -v: each entry named as it is done
    bool quiet = false;    // -q: failures only
    bool toStdout = false; // -c: entry data to standard output
    int codePage = 437;    // of names without a Unicode record that are not UTF-8
    int threads = 0;       // -j: entries decoded at once; 0: one per processor
    std::vector<std::string> masks;
    std::vector<std::string> excludes;
};

int ListArchive(const Options& options);
int TestArchive(const Options& options);
int ExtractArchive(const Options& options);
