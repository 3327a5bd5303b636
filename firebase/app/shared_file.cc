// The parts of the shared file access that both platforms share: what sits on
// top of the open streams that shared_file_<platform>.cc makes.

#include "firebase/app/shared_file.h"

#include <cstddef>
#include <cstdio>

namespace firebase {

WholeFileRead ReadWholeSharedFile(const std::string& path, std::string* contents) {
  contents->clear();
  SharedFile file = OpenSharedFile(path, SharedFileMode::kRead);
  if (!file) return WholeFileRead::kCannotOpen;
  const long size = std::fseek(file.get(), 0, SEEK_END) == 0 ? std::ftell(file.get()) : -1L;
  if (size < 0) return WholeFileRead::kSizeUnknown;
  if (size > kMaxWholeFileSize) return WholeFileRead::kTooLarge;
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) return WholeFileRead::kSizeUnknown;

  contents->resize(static_cast<std::size_t>(size));
  const std::size_t read = std::fread(contents->data(), 1, contents->size(), file.get());
  if (read == contents->size()) return WholeFileRead::kRead;
  contents->resize(read);
  return WholeFileRead::kShortRead;
}

}  // namespace firebase
