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
// (an unpaired surrogate) gives "". Strict, unlike the replacing conversions
// of file names and messages (unicode/utf_conversion.h): an argument that is
// not valid text reaches the Dart entry point as "", in its place in the
// list, rather than as an altered argument that might name another file.
std::string Utf8FromUtf16(const wchar_t* utf16_string);

#endif  // RUNNER_COMMAND_LINE_ARGUMENTS_H_
