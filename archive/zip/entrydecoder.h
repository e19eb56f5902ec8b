// One zip entry into bytes: its volume and local header, the method's decoder, the password
// dialogue, and the checks of size and CRC-32. Testing an entry decodes it into nothing.
#pragma once

#include "archive/zip/ziparchive.h"

#include "classlib/object.h"
#include "classlib/streams.h"

void AbUnzipToStream(TObject* Sender, TAbArchiveItem* Item, TStream* OutStream);
void AbTestZipItem(TObject* Sender, TAbArchiveItem* Item);
