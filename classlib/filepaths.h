// Path spelling of the host: the programs build paths with '\'; POSIX hosts take '/' too.
#pragma once

#include <string>

// The path as the host's file API wants it ('\' becomes '/' on POSIX; unchanged on Windows).
std::string ToNativePath(const std::string& path);
