/*
 * Keeps each thread's last noted cause of a failed write, with the errno behind it, maps errno
 * values to those causes, and turns a cause into the Chinese message shown to the user. Each note
 * replaces the whole previous one, so only the latest cause since ClearWriteFailure counts.
 */
#include "platform/WriteFailure.h"

#include <cerrno>

namespace {

// The error is nonzero only when the note came from NoteWriteErrno.
struct Note {
    WriteFailure failure = WriteFailure::None;
    int error = 0;
};

// Thread-local, so writers on other threads never overwrite this thread's note.
thread_local Note t_note;

}  // namespace

std::string WriteFailureText(WriteFailure failure, int error)
{
    switch (failure) {
    case WriteFailure::None: return "原因不明";
    case WriteFailure::Missing: return "文件不存在";
    case WriteFailure::NotRegular: return "不是普通文件";
    case WriteFailure::Permission: return "权限不足";
    case WriteFailure::ReadOnly: return "文件系统只读";
    case WriteFailure::DiskFull: return "磁盘已满";
    case WriteFailure::NoRoomForCopy: return "磁盘空间不足，放不下文件的临时副本";
    case WriteFailure::TooLarge: return "文件超出大小限制";
    case WriteFailure::HardLinks: return "文件有多个硬链接";
    case WriteFailure::Owner: return "无法保留所有者";
    case WriteFailure::Attributes: return "无法保留扩展属性或访问控制列表";
    case WriteFailure::Changed: return "文件在写入过程中被改动";
    case WriteFailure::Unsupported: return "文件结构无法安全写入标签";
    case WriteFailure::NotMp3: return "这是容器文件（WAVE、AIFF、FLAC、Ogg、MP4 等），不是 MP3 音频流";
    case WriteFailure::Io: return "读写出错";
    case WriteFailure::Other: break;
    }
    // Other, and any enumerator the switch does not name, ends here with the stored number; after
    // NoteWriteFailure(Other) that number is 0.
    return "系统错误（错误号 " + std::to_string(error) + "）";
}

WriteFailure WriteFailureOfErrno(int error)
{
    switch (error) {
    case ENOENT: return WriteFailure::Missing;
    case EISDIR:
    case ENXIO:
    case ENODEV: return WriteFailure::NotRegular;
    case EACCES:
    case EPERM: return WriteFailure::Permission;
    case EROFS: return WriteFailure::ReadOnly;
    case ENOSPC:
    case EDQUOT: return WriteFailure::DiskFull;
    case EFBIG: return WriteFailure::TooLarge;
    case EIO: return WriteFailure::Io;
    // Any errno not listed maps to Other, so its text still shows the number.
    default: return WriteFailure::Other;
    }
}

void ClearWriteFailure()
{
    t_note = Note{};
}

void NoteWriteFailure(WriteFailure failure)
{
    // Resets the error to 0, so no errno from an earlier note stays attached to this cause.
    t_note = Note{failure, 0};
}

void NoteWriteErrno(int error)
{
    t_note = Note{WriteFailureOfErrno(error), error};
}

WriteFailure LastWriteFailure()
{
    return t_note.failure;
}

std::string LastWriteFailureText()
{
    return WriteFailureText(t_note.failure, t_note.error);
}
