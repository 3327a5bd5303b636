// corvane-session: plays, checks or annotates a Dart-side session without a
// window (session_tool.h says how).
#include <string>
#include <vector>

#include "stand_in_engine/session_tool.h"

int main(int argc, char** argv) {
  return stand_in::RunSessionTool(std::vector<std::string>(argv + 1, argv + argc));
}
