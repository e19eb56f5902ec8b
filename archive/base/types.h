// Enumerations shared by the archive reader's units.
#pragma once

#include <cstdint>

// Pending action recorded on an archive item; items read from a directory carry aaNone.
enum TAbArchiveAction : uint8_t {
    aaFailed,
    aaNone,
    aaAdd,
    aaDelete,
    aaFreshen,
    aaMove,
    aaReplace,
    aaStreamAdd
};

// Operation named in the confirm-item and item-failure events.
enum TAbProcessType : uint8_t {
    ptAdd,
    ptDelete,
    ptExtract,
    ptFreshen,
    ptMove,
    ptReplace,
    ptFoundUnhandled
};

// Kind of an archive log line.
enum TAbLogType : uint8_t {
    ltAdd,
    ltDelete,
    ltExtract,
    ltFreshen,
    ltMove,
    ltReplace,
    ltStart,
    ltFoundUnhandled
};

// Class of a failure reported with an item (see AbConvertException).
enum TAbErrorClass : uint8_t {
    ecArchive,
    ecInOutError,
    ecFilerError,
    ecFileCreateError,
    ecFileOpenError,
    ecCabError,
    ecOther
};

// Result of archive-type detection.
enum TAbArchiveType : uint8_t {
    atUnknown,
    atZip,
    atSpannedZip,
    atSelfExtZip,
    atTar,
    atGzip,
    atGzippedTar,
    atCab
};

// Result of AbGetPathType.
enum TAbPathType : uint8_t { ptNone, ptRelative, ptAbsolute };

// Sliding dictionary of an imploded entry, from general purpose bit 1.
enum TAbZipDictionarySize { dsInvalid, ds4K, ds8K };
