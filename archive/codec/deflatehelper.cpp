/*
 * Copies one helper's settings to another field by field, so a setting added to the class must be
 * added here too, or the target keeps its old value.
 */
#include "archive/codec/deflatehelper.h"

TAbDeflateHelper::TAbDeflateHelper() = default;

void TAbDeflateHelper::Assign(const TAbDeflateHelper& other) {
    // Copying onto itself would change nothing.
    if (&other == this) return;
    FOptions = other.FOptions;
    FCheckValue = other.FCheckValue;
    FPassphrase = other.FPassphrase;
    FLogFile = other.FLogFile;
    FOnProgressStep = other.FOnProgressStep;
    InputSize = other.InputSize;
    InputLimit = other.InputLimit;
    StopAfter = other.StopAfter;
    ExpectedSize = other.ExpectedSize;
    AmpleLength = other.AmpleLength;
    ChainLength = other.ChainLength;
    MaxLazyLength = other.MaxLazyLength;
    WindowSize = other.WindowSize;
    PKZipOption = other.PKZipOption;
}
