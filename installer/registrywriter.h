// The system search path and the product's registry values under HKEY_LOCAL_MACHINE.
#pragma once

#include "installer/warningsink.h"

#include <string>

namespace setup {

// Writes one value. With append the value is added to the current text after a ';' (unless
// the text already ends in one); with skipIfPresent nothing is written when the current text
// already holds it in any case. Failures become the warning "Could not write to registry."
// followed by key,name.
void UpdateRegistryValue(const std::string& key, const std::string& name, const std::string& value,
                         bool append, bool skipIfPresent, const WarningSink& warn);

// The search path with the registered installation's entry (its first whole item) taken out
// and folder's entry added unless already there in any case; written once, and only when
// that changed it. When folder is the registered one its entry stays where it is.
void UpdateSearchPath(const std::string& folder, const WarningSink& warn);

} // namespace setup
