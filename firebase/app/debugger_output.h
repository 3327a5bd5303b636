#ifndef FIREBASE_APP_DEBUGGER_OUTPUT_H_
#define FIREBASE_APP_DEBUGGER_OUTPUT_H_

// Hands one NUL-terminated string to an attached debugger (OutputDebugStringA
// on Windows). Platforms without such a channel discard it. Never allocates;
// any thread.

namespace firebase {

void WriteDebuggerString(const char* text);

}  // namespace firebase

#endif  // FIREBASE_APP_DEBUGGER_OUTPUT_H_
