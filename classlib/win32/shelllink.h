// Shell links (.lnk) through IShellLinkW and IPersistFile.
#pragma once

#include "classlib/exceptions.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <string>

class EOleError : public Exception {
public:
    EOleError(std::string message, HRESULT code) : Exception(std::move(message)), Code(code) {}
    HRESULT Code;
};

// Initialises COM on the calling thread for its lifetime.
class ComInitializer {
public:
    ComInitializer() : result_(CoInitialize(nullptr)) {}
    ~ComInitializer() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComInitializer(const ComInitializer&) = delete;
    ComInitializer& operator=(const ComInitializer&) = delete;

private:
    HRESULT result_;
};

// One shell link object. The setters and Save return the shell's result codes.
class TShellLink {
public:
    // Raises EOleError when the link object cannot be created.
    TShellLink();
    ~TShellLink();
    TShellLink(const TShellLink&) = delete;
    TShellLink& operator=(const TShellLink&) = delete;

    HRESULT SetPath(const std::string& path);
    HRESULT SetArguments(const std::string& arguments);
    HRESULT SetWorkingDirectory(const std::string& folder);
    // Saves to linkFile (ANSI, converted in full to UTF-16; a path the shell cannot take
    // fails rather than being cut short). remember makes it the link's current file.
    HRESULT Save(const std::string& linkFile, bool remember);
    HRESULT Load(const std::string& linkFile);

    std::string Path() const;
    std::string Arguments() const;
    std::string WorkingDirectory() const;

private:
    IShellLinkW* link_ = nullptr;
    IPersistFile* file_ = nullptr;
};

// What a link file holds, for checking a link that was made.
struct TShellLinkInfo {
    std::string Target;
    std::string Arguments;
    std::string WorkingDirectory;
};
// Raises EOleError when the file cannot be read as a link.
TShellLinkInfo ReadShellLink(const std::string& linkFile);
