// The job object that ties every process the program starts to the program's
// own life: closing its last handle ends every process in it, this one
// included.
#ifndef RUNNER_KILL_ON_CLOSE_JOB_H_
#define RUNNER_KILL_ON_CLOSE_JOB_H_

#include <windows.h>

// Creates an unnamed job with the kill-on-close limit and puts the current
// process into it; processes started afterwards belong to it too. Returns the
// job's handle (the caller owns it), or null when no job could be created.
// Setting the limit and the assignment are not checked: the program runs on
// without them.
HANDLE CreateKillOnCloseJob();

// Ends every process in `job` with `exit_code`, this one included when it is
// in the job (the call then does not return), and closes the handle. The same
// as closing the last handle, made explicit: closing a kill-on-close job from
// inside a process that has more than one thread brings down the Wine server
// (Wine 8), ending the job first does not.
void EndKillOnCloseJob(HANDLE job, UINT exit_code);

#endif  // RUNNER_KILL_ON_CLOSE_JOB_H_
