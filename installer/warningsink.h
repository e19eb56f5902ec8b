// Where the installer's failures go once the Install click has passed its checks: a line of the
// wizard's warnings column, or of the /S log.
#pragma once

#include <functional>
#include <string>

namespace setup {

using WarningSink = std::function<void(const std::string&)>;

} // namespace setup
