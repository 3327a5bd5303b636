#include "firebase/app/debugger_output.h"

namespace firebase {

// No debugger string channel here; standard output carries the log alone.
void WriteDebuggerString(const char*) {}

}  // namespace firebase
