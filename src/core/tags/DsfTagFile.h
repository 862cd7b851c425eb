#pragma once
// DSF (DSD stream files): the tag is an ID3v2 tag at the end of the file, where the
// header's metadata pointer says, read and written by the program's own ID3v2 code.
//
// The file starts with the 28-byte "DSD " chunk: "DSD ", its size (28), the size of the
// whole file and the offset of the tag (0 for none), each a little-endian 64-bit number.
// A write keeps every byte before the tag, puts the new tag at the end and sets both
// numbers of the header to match.
#include "tags/TagFile.h"

// The DSF format of the registry: files named ".dsf" that start with a "DSD " chunk.
const TagFormat& DsfFormat();
