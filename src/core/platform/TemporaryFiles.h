#pragma once
// Temporary files that must not outlive the process: a copy of a large file being written
// when the user presses Ctrl+C or the session ends would otherwise stay behind, as big as
// the file, until the next write of the same file cleans it up.
//
// While registered, a file is removed when the process is ended by SIGTERM, SIGINT or
// SIGHUP, or when it exits. The handlers are installed on the first registration, and
// only for signals that still have their default action: a handler the program set up,
// or a signal it ignores, is left as it is. After removing the files the handler ends the
// process by the same signal with its default action, so the exit status still tells
// which signal it was.
#include <string>

// Registers `path` (made absolute against the working folder). Returns a ticket for
// ForgetTemporaryFile, or -1 when the table is full or the path too long; the file is then
// removed only by its owner (or the next write's cleanup of stale files).
int RegisterTemporaryFile(const std::string& path);

// The file is gone or has become the real one: a signal must no longer remove it.
void ForgetTemporaryFile(int ticket);
