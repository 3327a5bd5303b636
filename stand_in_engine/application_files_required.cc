// Linked into flutter_windows.dll: the engine a program ships with refuses to
// run without the application's files.
#include "stand_in_engine/engine_state.h"

bool stand_in::RequiresApplicationFiles() { return true; }
