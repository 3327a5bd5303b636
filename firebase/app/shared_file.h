#ifndef FIREBASE_APP_SHARED_FILE_H_
#define FIREBASE_APP_SHARED_FILE_H_

// File access that other processes may share: the app core's files (the
// configuration file, the heartbeat stores) are opened so that other readers
// and writers can open them at the same time. Paths are UTF-8; on Windows they
// are converted to UTF-16 for the file calls. All functions are reentrant and
// may be called from any thread.

#include <cstdio>
#include <memory>
#include <string>

namespace firebase {

enum class SharedFileMode {
  kRead,      // binary reading; the file must exist
  kAppend,    // binary appending; created if missing, never truncated
  kTruncate,  // binary writing; created if missing, emptied if present
};

struct SharedFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// An open stream; closing happens when the owner drops it.
using SharedFile = std::unique_ptr<std::FILE, SharedFileCloser>;

// Opens `path` in `mode`, with full sharing for other readers and writers on
// Windows. Returns null when the file cannot be opened.
SharedFile OpenSharedFile(const std::string& path, SharedFileMode mode);

// Flushes the stream's buffers and asks the system to put the written data on
// the disk. Returns false when either step fails.
bool FlushSharedFileToDisk(std::FILE* file);

// Replaces the file at `to` by the file at `from` in one step: afterwards
// `to` holds either its old or its new content, never a mix. Returns false
// (and changes nothing) when the replacement cannot be made.
bool RenameReplacing(const std::string& from, const std::string& to);

// Removes the file at `path`. Returns false when it cannot be removed.
bool RemoveSharedFile(const std::string& path);

}  // namespace firebase

#endif  // FIREBASE_APP_SHARED_FILE_H_
