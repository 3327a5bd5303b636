/*
 * Sets up the job and tears it down through Win32 calls.
 */
#include "runner/kill_on_close_job.h"

HANDLE CreateKillOnCloseJob() {
  // Null attributes make the handle non-inheritable, so no child inherits it and keeps the job
  // open.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) {
    return nullptr;
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
  AssignProcessToJobObject(job, GetCurrentProcess());
  return job;
}

void EndKillOnCloseJob(HANDLE job, UINT exit_code) {
  TerminateJobObject(job, exit_code);
  CloseHandle(job);
}
