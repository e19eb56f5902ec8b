// A Tarnwick command-line tool. Each tool is this program built under its own name.
#include "productversion.h"

#include <cstdio>

int main() {
    std::printf("%s %s (Tarnwick)\n", TARNWICK_TOOL_NAME, TARNWICK_VERSION);
    return 0;
}
