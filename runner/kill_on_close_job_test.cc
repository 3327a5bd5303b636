/*
 * Checks from outside that ending the job also ends a child started within it: a helper process
 * does the work, and the child's id is read from its output.
 */
#include "runner/kill_on_close_job.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "runner/testing/child_process.h"

namespace {

bool ProcessHasEnded(DWORD process_id, DWORD wait_ms) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_id);
  if (process == nullptr) {
    return true;  // no such process any more
  }
  // A process handle is signalled once the process ends; a timed-out wait therefore means it still
  // runs.
  bool ended = WaitForSingleObject(process, wait_ms) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// job_host (testing/job_host.cc) joins the job, starts a sleeping child and
// ends the job.
TEST(KillOnCloseJobTest, ClosingTheJobEndsTheProcessAndItsChildren) {
  ChildResult host = RunAndCapture(L"\"" + TestExecutableFolder() + L"job_host.exe\"", L"", 30000);
  ASSERT_TRUE(host.started);
  ASSERT_TRUE(host.finished) << host.output;
  // The helper prints this word only when it outlives the end of its own job.
  EXPECT_EQ(host.output.find("survived"), std::string::npos) << host.output;

  unsigned long child_id = 0;
  ASSERT_EQ(std::sscanf(host.output.c_str(), "child %lu", &child_id), 1) << host.output;
  EXPECT_TRUE(ProcessHasEnded(child_id, 10000)) << "child " << child_id << " still runs";
  std::printf("exit code of a process ended by its job: %lu\n", host.exit_code);
}

}  // namespace
