#ifndef FIREBASE_APP_LIBRARY_REGISTRY_H_
#define FIREBASE_APP_LIBRARY_REGISTRY_H_

// The libraries (name and version) that make up the process's user agent.
// The process-wide instance sits behind App::RegisterLibrary and
// App::GetUserAgent (app.h), which guard it with the app registry lock; this
// class itself is not synchronised.

#include <map>
#include <string>

namespace firebase {

class LibraryRegistry {
 public:
  // Stores `version` under `name`. Replacing a different non-empty version
  // logs "Library %s is already registered with version %s. This will be
  // overridden with version %s." at Warning level; replacing an empty version
  // or adding a new name is silent; the same pair again changes nothing.
  void Register(const std::string& name, const std::string& version);

  // "name/version" for every library in byte-wise order of the names,
  // separated by single spaces; empty when nothing is registered.
  const std::string& user_agent() const { return user_agent_; }

  // Whether the app core's own entries (App::Create) are in.
  bool common_registered() const { return common_registered_; }
  void set_common_registered() { common_registered_ = true; }

 private:
  void RebuildUserAgent();

  std::map<std::string, std::string> libraries_;
  std::string user_agent_;
  bool common_registered_ = false;
};

}  // namespace firebase

#endif  // FIREBASE_APP_LIBRARY_REGISTRY_H_
