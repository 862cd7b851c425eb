#pragma once
// ID3 on MP3 (and on ADTS AAC), the program's own format: an ID3v2 tag at the start of the file, an ID3v1
// block at its end, read and written by the Id3v1* and Id3v2* code.
#include "tags/TagFile.h"

// The MP3 format of the registry: files named ".mp3" (any case), and files of another
// name that start with an ID3v2 tag (not followed by another format's header) or with
// MPEG audio.
const TagFormat& Mp3Format();

// ADTS AAC streams (".aac" files that are not MP4), whose tags are ID3 as in an MP3: files
// named ".aac" that start with an ADTS frame, or with an ID3v2 tag followed by one.
const TagFormat& AdtsFormat();
