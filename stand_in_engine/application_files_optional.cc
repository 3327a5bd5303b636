// Linked into the static stand-in engine that tests use: the application's
// files are not looked at.
#include "stand_in_engine/engine_state.h"

bool stand_in::RequiresApplicationFiles() { return false; }
