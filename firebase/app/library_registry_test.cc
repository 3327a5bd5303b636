#include "firebase/app/library_registry.h"

#include <gtest/gtest.h>

#include <string>

namespace firebase {
namespace {

// One registration after another on a fresh registry: the user agent after
// each step and the exact log it produced.
TEST(LibraryRegistryTest, UserAgentFollowsRegistrations) {
  struct Step {
    const char* name;
    const char* version;
    const char* expected_user_agent;
    const char* expected_log;
  };
  const Step steps[] = {
      {"fire-cpp-os", "windows", "fire-cpp-os/windows", ""},
      {"fire-cpp-os", "windows", "fire-cpp-os/windows", ""},  // same pair: nothing
      // Byte-wise order, not registration order.
      {"fire-cpp-arch", "x86_64", "fire-cpp-arch/x86_64 fire-cpp-os/windows", ""},
      {"Zeta", "1", "Zeta/1 fire-cpp-arch/x86_64 fire-cpp-os/windows", ""},
      {"fire-cpp-os", "linux", "Zeta/1 fire-cpp-arch/x86_64 fire-cpp-os/linux",
       "WARNING: Library fire-cpp-os is already registered with version windows. This will be "
       "overridden with version linux.\n"},
      {"blank", "", "Zeta/1 blank/ fire-cpp-arch/x86_64 fire-cpp-os/linux", ""},
      // An empty stored version is replaced silently.
      {"blank", "2", "Zeta/1 blank/2 fire-cpp-arch/x86_64 fire-cpp-os/linux", ""},
      // Going back to an empty version is an override like any other.
      {"blank", "", "Zeta/1 blank/ fire-cpp-arch/x86_64 fire-cpp-os/linux",
       "WARNING: Library blank is already registered with version 2. This will be overridden "
       "with version .\n"},
  };
  LibraryRegistry registry;
  EXPECT_EQ(registry.user_agent(), "");
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.name) + "/" + step.version);
    testing::internal::CaptureStdout();
    registry.Register(step.name, step.version);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), step.expected_log);
    EXPECT_EQ(registry.user_agent(), step.expected_user_agent);
  }
}

}  // namespace
}  // namespace firebase
