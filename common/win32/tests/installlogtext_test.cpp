// InstallLog.Txt as this release writes it (UTF-8 with its mark) and as earlier ones did.
#include "common/win32/installlogtext.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(InstallLogText, MarkedUnmarkedAndAnsi) {
    struct Case {
        const char *bytes, *text;
        bool ansi; // the bytes of code page 1252, decoded only where that is the ANSI one
    } cases[] = {
        {"\xEF\xBB\xBF"
         "bin/\xC3\x9C"
         "ber.exe extracted\r\n",
         "bin/\xC3\x9C"
         "ber.exe extracted\r\n",
         false},
        {"bin/\xD0\x9F\xE5\xAE\x89.exe x\r\n", "bin/\xD0\x9F\xE5\xAE\x89.exe x\r\n", false},
        {"plain ascii\r\n", "plain ascii\r\n", false},
        {"\xEF\xBB\xBF", "", false},
        {"", "", false},
        {"bin/\xDC"
         "ber.exe extracted\r\n",
         "bin/\xC3\x9C"
         "ber.exe extracted\r\n",
         true},
        // Valid UTF-8 except for its last byte: the whole file is ANSI.
        {"\xC3\x9C \xE9", "\xC3\x83\xC5\x93 \xC3\xA9", true},
    };
    const bool western = GetACP() == 1252;
    for (const Case& c : cases) {
        if (c.ansi && !western) continue;
        EXPECT_EQ(tarnwick::InstallLogText(c.bytes), c.text) << c.bytes;
    }
}
