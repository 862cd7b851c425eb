#pragma once
// The frames of an ID3v2.2 tag in ID3v2.3 form: a write keeps the tag but not its version,
// since v2.2 has no place for frames of four-letter names.
#include <vector>

#include "tags/Id3v2Frames.h"

// Each frame under its v2.3 name with data v2.3 reads the same: PIC's image format as
// APIC's MIME type, LNK's linked frame by its v2.3 name, TYE as the year it shows (a date
// there shows only its year, which v2.3's TYER must hold alone). Frames without a v2.3
// name, and frames left without data, are dropped.
std::vector<Id3v2Frame> UpgradeV22Frames(const std::vector<Id3v2Frame>& frames);
