/*
 * Makes and reads link files through one COM object with two interfaces: link_ holds the link's
 * fields, and file_ moves them to and from disk. The setters change only the object in memory
 * until Save is called. COM must be initialised on the thread before a TShellLink is made and stay
 * so until it is destroyed; ReadShellLink sees to this itself.
 */
#include "classlib/win32/shelllink.h"

#include "classlib/widetext.h"

#include <cstdio>
#include <vector>

namespace {

std::string ErrorText(const char* what, HRESULT hr) {
    char code[16];
    // Eight hex digits, padded with zeros: E_FAIL gives "(0x80004005)" after the message.
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(hr));
    return std::string(what) + " (0x" + code + ")";
}

} // namespace

TShellLink::TShellLink() {
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link_));
    if (FAILED(hr) || !link_) throw EOleError(ErrorText("Cannot create the shell link", hr), hr);
    hr = link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_));
    if (FAILED(hr) || !file_) {
        // The destructor does not run when a constructor throws, so link_ has to be released by
        // hand.
        link_->Release();
        throw EOleError(ErrorText("The shell link cannot be saved", hr), hr);
    }
}

TShellLink::~TShellLink() {
    file_->Release();
    link_->Release();
}

HRESULT TShellLink::SetPath(const std::string& path) {
    return link_->SetPath(ToWideText(path).c_str());
}

HRESULT TShellLink::SetArguments(const std::string& arguments) {
    return link_->SetArguments(ToWideText(arguments).c_str());
}

HRESULT TShellLink::SetWorkingDirectory(const std::string& folder) {
    return link_->SetWorkingDirectory(ToWideText(folder).c_str());
}

HRESULT TShellLink::Save(const std::string& linkFile, bool remember) {
    std::wstring wide = ToWideText(linkFile);
    // MAX_PATH counts the closing null, so at most 259 characters pass.
    if (wide.empty() || wide.size() >= MAX_PATH) return E_INVALIDARG;
    return file_->Save(wide.c_str(), remember);
}

HRESULT TShellLink::Load(const std::string& linkFile) {
    std::wstring wide = ToWideText(linkFile);
    if (wide.empty()) return E_INVALIDARG;
    return file_->Load(wide.c_str(), STGM_READ);
}

std::string TShellLink::Path() const {
    // The interface takes no larger buffer: a link's target is at most MAX_PATH.
    wchar_t buffer[MAX_PATH] = L"";
    // SLGP_RAWPATH gives the target as stored, so environment variables in it are not expanded.
    if (FAILED(link_->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH))) return {};
    return FromWideText(buffer);
}

std::string TShellLink::Arguments() const {
    std::vector<wchar_t> buffer(32768, L'\0');
    if (FAILED(link_->GetArguments(buffer.data(), static_cast<int>(buffer.size())))) return {};
    return FromWideText(buffer.data());
}

std::string TShellLink::WorkingDirectory() const {
    wchar_t buffer[MAX_PATH] = L"";
    if (FAILED(link_->GetWorkingDirectory(buffer, MAX_PATH))) return {};
    return FromWideText(buffer);
}

TShellLinkInfo ReadShellLink(const std::string& linkFile) {
    // Declared before the link so that it is destroyed after it: COM then outlasts the interface
    // pointers, also when the throw below leaves the function.
    ComInitializer com;
    TShellLink link;
    HRESULT hr = link.Load(linkFile);
    if (FAILED(hr))
        throw EOleError(ErrorText(("Cannot read the link " + linkFile).c_str(), hr), hr);
    return TShellLinkInfo{link.Path(), link.Arguments(), link.WorkingDirectory()};
}
