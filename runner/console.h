// Console set-up for a GUI program: output goes to the console of the process
// that started the program; without one, and only under a debugger, the
// program opens a console of its own and points its standard streams (and the
// engine's) at it. Call once, at start-up, on the main thread.
#ifndef RUNNER_CONSOLE_H_
#define RUNNER_CONSOLE_H_

void AttachToParentOrDebuggerConsole();

#endif  // RUNNER_CONSOLE_H_
