// The Start Menu folder name the user types: trimmed once, and refused when the folder it
// names would not be the product's own.
#pragma once

#include <string>

namespace setup {

// Empty, "." or "..", a name with \ / : * ? " < > |, a control character or a trailing dot,
// and the names of the Start Menu's own folders (Startup and the like) cannot be used.
bool StartMenuNameUsable(const std::string& trimmedName);

std::string BadStartMenuNameMessage(const std::string& trimmedName);

} // namespace setup
