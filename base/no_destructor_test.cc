#include "base/no_destructor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "gtest/gtest.h"

namespace base {
namespace {

// Ends the process with exit code 3 if it is ever destroyed.
struct MustNotBeDestroyed {
  MustNotBeDestroyed(int number_in, std::string text_in)
      : number(number_in), text(std::move(text_in)) {}
  ~MustNotBeDestroyed() {
    std::fputs("a NoDestructor object was destroyed\n", stderr);
    std::_Exit(3);
  }
  int number;
  std::string text;
};

struct alignas(64) WidelyAligned {
  char byte = 0;
};

TEST(NoDestructorTest, HoldsTheObjectMadeFromItsArgumentsAndNeverDestroysIt) {
  {
    // A short text, so the object owns no memory that leaving it would leak.
    NoDestructor<MustNotBeDestroyed> held(7, "seven");
    EXPECT_EQ(held->number, 7);
    EXPECT_EQ((*held).text, "seven");
    const NoDestructor<MustNotBeDestroyed>& read_only = held;
    EXPECT_EQ(read_only.get(), held.get());
  }
  // Leaving the scope destroyed the holder only, or the process is gone.

  NoDestructor<WidelyAligned> aligned;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned.get()) % alignof(WidelyAligned), 0u);
}

const MustNotBeDestroyed& ProcessWide() {
  static const NoDestructor<MustNotBeDestroyed> instance(1, "one");
  return *instance;
}

TEST(NoDestructorTest, AFunctionLocalObjectOutlivesTheProcessExit) {
  EXPECT_EXIT(
      {
        if (ProcessWide().text != "one") std::_Exit(4);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace base
