// The archive reader's user-visible texts, looked up by code.
#pragma once

#include <cstdint>
#include <string>

struct AbStrRec {
    int32_t Code;
    const char* Text;
};

constexpr int AbStrCount = 146;
extern const AbStrRec AbStrArray[AbStrCount];

// The text with that code; empty when no entry has it.
std::string AbStrRes(int32_t code);
// The name of a zip compression method; empty for a method beyond the table's (above 11).
std::string AbMethodName(uint32_t method);

// Codes the reader looks up by name.
enum : int32_t {
    AbZipVersionNeeded = 1,
    AbUnknownCompressionMethod = 2,
    AbNoExtractionMethod = 3,
    AbInvalidPassword = 4,
    AbNoInsertionMethod = 5,
    AbInvalidFactor = 6,
    AbDuplicateName = 7,
    AbUnsupportedCompressionMethod = 8,
    AbUserAbort = 9,
    AbArchiveBusy = 10,
    AbDiskRequest = 11,
    AbLastDiskRequest = 12,
    AbBadSpanStream = 13,
    AbDiskNumRequest = 14,
    AbNoOverwriteSpanStream = 15,
    AbNoSpannedSelfExtract = 16,
    AbBlankDisk = 17,
    AbStreamFull = 18,
    AbNoSuchDirectory = 19,
    AbInflateBlockError = 20,
    AbBadStreamType = 21,
    AbTruncateError = 22,
    AbZipBadCRC = 23,
    AbZipBadStub = 24,
    AbFileNotFound = 25,
    AbInvalidLFH = 26,
    AbNoArchive = 27,
    AbErrZipInvalid = 28,
    AbReadError = 29,
    AbInvalidIndex = 30,
    AbInvalidThreshold = 31,
    AbSpanImageNumRequest = 32,
    AbSpanLastImageRequest = 33,
    AbImageRequest = 34,
    AbUnhandledFileType = 35,
    AbSpanningNotSupported = 36,
    AbImageNumRequest = 37,
    AbLogCreateError = 38,
    AbMethodNameBase = 101, // + zip compression method, stored .. best method
    AbLogWordBase = 310,    // + TAbLogType, ltAdd .. ltStart
    AbLogWordFoundUnhandled = 513,
};

// Texts raised as a plain EAbException, not looked up by code.
extern const char* const AbLogCreateErrorS; // "Error creating Log File"
extern const char* const AbMoveFileErrorS;  // "Error Moving File %s to %s"
extern const char* const AbNeedFullPathS;   // "Full Path Required"
