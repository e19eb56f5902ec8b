// The Start Menu shortcuts of a Tarnwick installation: the installer makes them, the
// uninstaller removes them. Both programs include this header and nothing else of each other.
#pragma once

#include <cstddef>

namespace tarnwick {

// One shortcut. Target is relative to the installation folder and starts with '\';
// Subfolder is "" for the Start Menu folder itself or "\manuals" for its manuals folder.
struct ShortcutRow {
    const char* Target;
    const char* LinkFile;
    const char* Arguments;
    const char* Subfolder;
};

// Made in this order. The graphical front end tarnwin.exe hosts the graphical tools and is
// told which one to open by its argument.
// clang-format off
inline constexpr ShortcutRow ShortcutTable[] = {
    {"\\bin\\tarnsh.exe",    "tarnsh.lnk",    "",          ""},
    {"\\bin\\tarnwin.exe",   "tarn-plot.lnk", "tarn-plot", ""},
    {"\\bin\\tarn-calc.exe", "tarn-calc.lnk", "",          ""},
    {"\\bin\\tarn-conv.exe", "tarn-conv.lnk", "",          ""},
    {"\\bin\\tarn-stat.exe", "tarn-stat.lnk", "",          ""},
    {"\\bin\\tarnwin.exe",   "tarn-edit.lnk", "tarn-edit", ""},
    {"\\bin\\tarnwin.exe",   "tarn-view.lnk", "tarn-view", ""},
    {"\\Uninstall.exe",      "Uninstall.lnk", "",          ""},
    {"\\doc\\man\\tarnsh.pdf",      "tarnsh.lnk",      "", "\\manuals"},
    {"\\doc\\man\\tarnwin.pdf",     "tarnwin.lnk",     "", "\\manuals"},
    {"\\doc\\man\\tarn-calc.pdf",   "tarn-calc.lnk",   "", "\\manuals"},
    {"\\doc\\man\\tarn-conv.pdf",   "tarn-conv.lnk",   "", "\\manuals"},
    {"\\doc\\man\\tarn-stat.pdf",   "tarn-stat.lnk",   "", "\\manuals"},
    {"\\doc\\man\\tarn-plot.pdf",   "tarn-plot.lnk",   "", "\\manuals"},
    {"\\doc\\man\\tarn-edit.pdf",   "tarn-edit.lnk",   "", "\\manuals"},
    {"\\doc\\man\\tarn-view.pdf",   "tarn-view.lnk",   "", "\\manuals"},
    {"\\doc\\man\\tarn-fit.pdf",    "tarn-fit.lnk",    "", "\\manuals"},
    {"\\doc\\man\\tarn-grid.pdf",   "tarn-grid.lnk",   "", "\\manuals"},
    {"\\doc\\man\\tarn-join.pdf",   "tarn-join.lnk",   "", "\\manuals"},
    {"\\doc\\man\\tarn-sort.pdf",   "tarn-sort.lnk",   "", "\\manuals"},
    {"\\doc\\man\\tarn-split.pdf",  "tarn-split.lnk",  "", "\\manuals"},
    // Shipped with this misspelt link name; the uninstaller also removes "tarn-merge.lnk".
    {"\\doc\\man\\tarn-merge.pdf",  "tarn-marge.lnk",  "", "\\manuals"},
    {"\\doc\\man\\tarn-filter.pdf", "tarn-filter.lnk", "", "\\manuals"},
    {"\\doc\\man\\tarn-sample.pdf", "tarn-sample.lnk", "", "\\manuals"},
    {"\\doc\\man\\tarn-units.pdf",  "tarn-units.lnk",  "", "\\manuals"},
    {"\\doc\\man\\tarn-fonts.pdf",  "tarn-fonts.lnk",  "", "\\manuals"},
    {"\\doc\\tarnwick-intro.pdf",    "tarnwick-intro.lnk",    "", "\\manuals"},
    {"\\doc\\tarnwick-guide.pdf",    "tarnwick-guide.lnk",    "", "\\manuals"},
    {"\\doc\\tarnwick-plotting.pdf", "tarnwick-plotting.lnk", "", "\\manuals"},
    {"\\doc\\tarnwick-news.pdf",     "tarnwick-news.lnk",     "", "\\manuals"},
};
// clang-format on
inline constexpr std::size_t ShortcutCount = sizeof(ShortcutTable) / sizeof(ShortcutTable[0]);

// What the uninstaller deletes, relative to the Start Menu folder: every link of the table,
// plus "tarn-merge.lnk" in case the misspelt link was ever made under its document's name.
// clang-format off
inline constexpr const char* ShortcutRemovalTable[] = {
    "tarnsh.lnk",
    "tarn-plot.lnk",
    "tarn-calc.lnk",
    "tarn-conv.lnk",
    "tarn-stat.lnk",
    "tarn-edit.lnk",
    "tarn-view.lnk",
    "Uninstall.lnk",
    "\\manuals\\tarnsh.lnk",
    "\\manuals\\tarnwin.lnk",
    "\\manuals\\tarn-calc.lnk",
    "\\manuals\\tarn-conv.lnk",
    "\\manuals\\tarn-stat.lnk",
    "\\manuals\\tarn-plot.lnk",
    "\\manuals\\tarn-edit.lnk",
    "\\manuals\\tarn-view.lnk",
    "\\manuals\\tarn-fit.lnk",
    "\\manuals\\tarn-grid.lnk",
    "\\manuals\\tarn-join.lnk",
    "\\manuals\\tarn-sort.lnk",
    "\\manuals\\tarn-split.lnk",
    "\\manuals\\tarn-marge.lnk",
    "\\manuals\\tarn-merge.lnk",
    "\\manuals\\tarn-filter.lnk",
    "\\manuals\\tarn-sample.lnk",
    "\\manuals\\tarn-units.lnk",
    "\\manuals\\tarn-fonts.lnk",
    "\\manuals\\tarnwick-intro.lnk",
    "\\manuals\\tarnwick-guide.lnk",
    "\\manuals\\tarnwick-plotting.lnk",
    "\\manuals\\tarnwick-news.lnk",
};
// clang-format on
inline constexpr std::size_t ShortcutRemovalCount =
    sizeof(ShortcutRemovalTable) / sizeof(ShortcutRemovalTable[0]);

} // namespace tarnwick
