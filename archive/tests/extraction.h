// Test-only: an unzipper extracting an archive built by zipbuilder, recording its failures.
#pragma once

#include "archive/tests/zipbuilder.h"
#include "archive/unzipper.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zipbuilder {

struct Failure {
    std::string name;
    TAbErrorClass errorClass;
    int32_t code;
    std::string message; // the archive's LastFailureMessage
};

// An unzipper extracting a built archive below out/ with paths restored.
struct Extraction {
    ScratchDir dir;
    TAbUnZipper z;
    std::vector<Failure> failures;
    std::string out;

    explicit Extraction(const std::vector<Entry>& entries) {
        out = dir / "out";
        std::filesystem::create_directory(ToNativePath(out));
        z.OnProcessItemFailure = [this](TObject*, TAbArchiveItem* item, TAbProcessType,
                                        TAbErrorClass c, int32_t code) {
            failures.push_back({item->GetFileName(), c, code, z.Archive->LastFailureMessage});
        };
        z.SetFileName(dir.Write("test.zip", Build(entries)[0]));
        z.SetBaseDirectory(out);
        z.SetExtractOptions({eoCreateDirs, eoRestorePath});
    }
    std::string Out(const std::string& name) const { return out + ScratchDir::Sep() + name; }
    std::string Read(const std::string& name) const { return ScratchDir::Read(Out(name)); }
    // Files left in out/ other than the expected ones: temporary files, for instance.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::recursive_directory_iterator(ToNativePath(out)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace zipbuilder
