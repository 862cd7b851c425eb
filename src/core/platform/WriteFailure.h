#pragma once
// Why a write of a file failed, in words the user can act on ("磁盘已满", "文件有多个硬链接").
// The writers (AtomicReplacement, the ID3 tag writers) note the cause at the step that
// failed, the way errno works for a system call: a caller clears the note before a write
// and reads it after one that returned false. The note belongs to the calling thread.
#include <string>
#include <string_view>

enum class WriteFailure {
    None,
    Missing,        // the file is not there
    NotRegular,     // a folder, a device, a pipe
    Permission,     // EACCES, EPERM
    ReadOnly,       // EROFS
    DiskFull,       // ENOSPC, EDQUOT while writing
    NoRoomForCopy,  // refused beforehand: the temporary copy would not fit
    TooLarge,       // EFBIG: beyond the file size limit
    HardLinks,      // replacing the file would split it from its other names
    Owner,          // the new file cannot be given the old one's owner or group
    Attributes,     // extended attributes or ACLs cannot be carried over
    Changed,        // the file got shorter while it was copied
    Unsupported,    // the file's layout is one the writer refuses to touch
    NotMp3,         // a container file (WAVE, AIFF, FLAC, Ogg, MP4, ...): ID3 belongs elsewhere
    Io,             // EIO
    Other,          // any other errno
};

// The reason in Chinese, for a message box or the command line. For Other it carries the
// error number, so that a report can still be traced.
std::string WriteFailureText(WriteFailure failure, int error = 0);

// The reason a failed system call's errno stands for.
WriteFailure WriteFailureOfErrno(int error);

void ClearWriteFailure();
// Notes a cause; the last note since ClearWriteFailure counts.
void NoteWriteFailure(WriteFailure failure);
// Notes the errno of a failed system call as the cause.
void NoteWriteErrno(int error);

WriteFailure LastWriteFailure();
// WriteFailureText of the last note ("原因不明" when nothing was noted).
std::string LastWriteFailureText();
