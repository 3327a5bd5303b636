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

#endif  // RUNNER_KILL_ON_CLOSE_JOB_H_
