/*
 * Forwards the text unchanged to the debugger through the Win32 call.
 */
#include <windows.h>

#include "firebase/app/debugger_output.h"

namespace firebase {

void WriteDebuggerString(const char* text) { OutputDebugStringA(text); }

}  // namespace firebase
