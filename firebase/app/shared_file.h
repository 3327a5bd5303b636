#ifndef FIREBASE_APP_SHARED_FILE_H_
#define FIREBASE_APP_SHARED_FILE_H_

// File access that other processes may share: the app core's files (the
// configuration file, the heartbeat stores) are opened so that other readers
// and writers can open them at the same time, and can delete, rename or
// replace them while they are open; a stream already open goes on reading
// what it opened. Paths are UTF-8; on Windows they are converted to UTF-16
// for the file calls. All functions are reentrant and may be called from any
// thread.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace firebase {

enum class SharedFileMode {
  kRead,       // binary reading; the file must exist
  kAppend,     // binary appending; created if missing, never truncated
  kCreateNew,  // binary writing; created, and fails if the name is taken
};

struct SharedFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// An open stream; closing happens when the owner drops it.
using SharedFile = std::unique_ptr<std::FILE, SharedFileCloser>;

// Opens `path` in `mode`, sharing reading, writing and deleting with every
// other handle on Windows. Returns null when the file cannot be opened.
SharedFile OpenSharedFile(const std::string& path, SharedFileMode mode);

// The largest file that ReadWholeSharedFile reads. The app core's files (the
// configuration file, the heartbeat stores) hold a few kilobytes; a larger
// file is none of them and is refused rather than read into memory.
inline constexpr long kMaxWholeFileSize = 512000;

// How ReadWholeSharedFile ended.
enum class WholeFileRead {
  kRead,         // *contents holds the whole file
  kCannotOpen,   // the file is missing or cannot be opened for reading
  kSizeUnknown,  // the file's size cannot be learnt, or reading cannot start at its beginning
  kTooLarge,     // the file holds more than kMaxWholeFileSize bytes
  kShortRead,    // fewer bytes could be read than the file held when sized (it shrank, or
                 // reading failed); *contents holds the bytes that were read
};

// Reads the file at `path` (opened for reading as OpenSharedFile does) whole,
// as large as it is when opened, into *contents, replacing what it held;
// *contents is empty after every result but kRead and kShortRead. Logs
// nothing: the caller decides what each result means and what it reports.
WholeFileRead ReadWholeSharedFile(const std::string& path, std::string* contents);

// Flushes the stream's buffers and asks the system to put the written data on
// the disk. Returns false when either step fails.
bool FlushSharedFileToDisk(std::FILE* file);

// Replaces the file at `to` by the file at `from`: afterwards `to` holds
// either its old or its new content, never a mix, and streams still open on
// the old file go on reading it. This works while other handles have `to`
// open, as long as they share deleting (as OpenSharedFile does). Where
// Windows cannot do it in one step while others hold `to`, the old file is
// first renamed to `aside` (a free name in the same folder) and removed once
// the new one is in place; until then `to` is missing, and a crash in
// between leaves the old content at `aside`. Returns false when the
// replacement cannot be made; `from` is then still there and `to` as it was.
bool RenameReplacing(const std::string& from, const std::string& to, const std::string& aside);

// Removes the file at `path`. Returns false when it cannot be removed.
bool RemoveSharedFile(const std::string& path);

// Names of the plain files (not folders or links) directly inside `folder`
// whose content was last written more than `age` ago. Empty when the folder
// cannot be listed.
std::vector<std::string> FilesOlderThan(const std::string& folder, std::chrono::seconds age);

}  // namespace firebase

#endif  // FIREBASE_APP_SHARED_FILE_H_
