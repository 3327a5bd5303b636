#ifndef FIREBASE_APP_SHARED_FILE_WINDOWS_INTERNAL_H_
#define FIREBASE_APP_SHARED_FILE_WINDOWS_INTERNAL_H_

// The three ways in which the Win32 side of RenameReplacing
// (shared_file_windows.cc) replaces a file, each open to a test of its own.
// RenameReplacing tries the rename with POSIX semantics; where the system
// refuses it, the move (one step, but only while no other handle has the
// file open) and, while others have it open, ReplaceFileW (two steps); and
// while both are refused because of other handles, it tries those two again
// a few times, as holders usually let go within milliseconds.
//
// Each replaces the file at `to` by the file at `from` (UTF-16 paths) and
// returns ERROR_SUCCESS, or the system's error code when it did not replace
// it; `from` is then still there. Reentrant.

#include <windows.h>

#include <string>

namespace firebase {
namespace internal {

// Renames `from` by handle with POSIX semantics: replaces `to` in one step
// even while other handles hold it open, provided they share deleting; they
// go on reading the old file. Windows 10 (1607 and later) does this on NTFS;
// older systems and other file systems refuse it.
DWORD RenameWithPosixSemantics(const std::wstring& from, const std::wstring& to);

// MoveFileExW replacing and written through: one step, refused (access
// denied or a sharing violation) while any other handle has `to` open.
DWORD MoveReplacing(const std::wstring& from, const std::wstring& to);

// ReplaceFileW with `aside` (a free name in the same folder) as its backup
// file; `to` must be an existing file that every other handle on it shares
// deleting (asked first; a folder is refused too). The old file is renamed
// to `aside` before `from` takes its name, so it is not one step: until the
// second rename `to` is missing. Afterwards the old file is removed from
// `aside`; when the second rename fails, it is put back at `to` (unless
// another writer's file has taken the name meanwhile). Without a backup
// name, Wine sets the old file aside under a name of its own and leaves that
// file behind whenever the first rename fails.
DWORD ReplaceWithReplaceFile(const std::wstring& from, const std::wstring& to,
                             const std::wstring& aside);

// How often RenameReplacing tries the move and ReplaceFileW while other
// handles refuse them, and its first wait between tries; each later wait is
// twice the one before (10 ms up to 160 ms: about 0.3 s in all).
constexpr int kReplaceAttemptsWhileHeld = 6;
constexpr DWORD kFirstReplaceRetryDelayMs = 10;

}  // namespace internal
}  // namespace firebase

#endif  // FIREBASE_APP_SHARED_FILE_WINDOWS_INTERNAL_H_
