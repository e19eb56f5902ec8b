/*
 * Replaces characters one for one in a copy, so the path's length never changes.
 */
#include "classlib/filepaths.h"

#include <algorithm>

std::string ToNativePath(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
#endif
}
