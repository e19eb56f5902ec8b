// Opens a mutated archive file and tests every entry.
#include "archive/unzipper.h"

#include "classlib/fileservices.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string name =
        FileServices::TempFolder() + "fuzz_zipreader_" + std::to_string(getpid()) + ".zip";
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    try {
        TAbUnZipper z;
        z.SetPassword("fuzz");
        z.SetFileName(name);
        for (int i = 0; i < z.Count(); i++) z.TestAt(i);
    } catch (const std::exception&) {
        // Refusals are expected; crashes and sanitizer findings are what count.
    }
    return 0;
}
