// Profile (ini) files through the system's profile routines: every write takes effect at once.
#pragma once

#include "classlib/exceptions.h"

#include <string>

class EIniFileException : public Exception {
    using Exception::Exception;
};

class TIniFile {
public:
    // A name without a folder is looked up in the Windows folder, as the routines do.
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Raises EIniFileException when the file cannot be written.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // The default when the value is missing or is not a whole number.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    void WriteInteger(const std::string& section, const std::string& key, int value);
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    void DeleteKey(const std::string& section, const std::string& key);
    void EraseSection(const std::string& section);

private:
    std::string fileName_;
};
