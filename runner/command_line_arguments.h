// The program's command-line arguments, for the Dart entry point.
#ifndef RUNNER_COMMAND_LINE_ARGUMENTS_H_
#define RUNNER_COMMAND_LINE_ARGUMENTS_H_

#include <string>
#include <vector>

// Every argument after the program path, in order, split by the system's rules
// and converted with Utf8FromUtf16. Empty when the command line cannot be
// split.
std::vector<std::string> GetCommandLineArguments();

// Strict UTF-16 to UTF-8 conversion of one argument: null gives "", text past
// the first 32767 UTF-16 units is dropped, and text that is not valid UTF-16
// (an unpaired surrogate) gives "".
std::string Utf8FromUtf16(const wchar_t* utf16_string);

#endif  // RUNNER_COMMAND_LINE_ARGUMENTS_H_
