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
    std::vector<std::string> masks;
};

int ListArchive(const Options& options);
int TestArchive(const Options& options);
int ExtractArchive(const Options& options);
