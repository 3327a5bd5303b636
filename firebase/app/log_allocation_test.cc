// Logging must not touch the heap once the process-wide log state exists.
// This executable replaces the global allocation functions to count calls
// (malloc itself stays the sanitizer's, so C-level allocations are not
// counted; the formatting used here does not need any).
#include <atomic>
#include <cstdlib>
#include <new>

#include "firebase/app/log.h"
#include "firebase/app/logger.h"
#include "gtest/gtest.h"

namespace {
std::atomic<long> g_allocations{0};

void* CountedAllocate(std::size_t size) {
  ++g_allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace firebase {
namespace {

TEST(LogAllocationTest, LoggingAfterTheFirstMessageDoesNotAllocate) {
  Logger app_logger(&GetSystemLogger(), LogLevel::Verbose);
  LogWarning("first message sets up standard output");

  long before = g_allocations.load();
  delete new int(1);
  ASSERT_EQ(g_allocations.load(), before + 1) << "the counting allocator is not in use";

  before = g_allocations.load();
  LogWarning("%s %d %llu", "warning", 42, 7ull);
  LogError("error %s", "text");
  LogDebug("filtered %s", "debug");
  app_logger.LogError("app %s", "error");
  long during = g_allocations.load() - before;
  EXPECT_EQ(during, 0);
}

}  // namespace
}  // namespace firebase
