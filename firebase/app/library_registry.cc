/*
 * Holds versions by library name and rebuilds the whole user agent string after a registration, so
 * that reading it costs nothing.
 */
#include "firebase/app/library_registry.h"

#include "firebase/app/log.h"

namespace firebase {

void LibraryRegistry::Register(const std::string& name, const std::string& version) {
  auto found = libraries_.find(name);
  // An empty stored version skips this block, so it is replaced without a warning.
  if (found != libraries_.end() && !found->second.empty()) {
    if (found->second == version) return;
    LogWarning(
        "Library %s is already registered with version %s. This will be overridden "
        "with version %s.",
        name.c_str(), found->second.c_str(), version.c_str());
  }
  libraries_[name] = version;
  RebuildUserAgent();
}

void LibraryRegistry::RebuildUserAgent() {
  user_agent_.clear();
  for (const auto& [name, version] : libraries_) {
    // Still empty only before the first library, so no space leads.
    if (!user_agent_.empty()) user_agent_ += ' ';
    user_agent_ += name;
    user_agent_ += '/';
    user_agent_ += version;
  }
}

}  // namespace firebase
