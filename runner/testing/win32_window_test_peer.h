// Test support: what Win32Window's tests see of it beyond its public
// interface. Product code never includes this header.
#ifndef RUNNER_TESTING_WIN32_WINDOW_TEST_PEER_H_
#define RUNNER_TESTING_WIN32_WINDOW_TEST_PEER_H_

#include "runner/win32_window.h"

class Win32WindowTestPeer {
 public:
  // Name of the window class every Win32Window registers.
  static const wchar_t* ClassName() { return Win32Window::ClassName(); }
};

#endif  // RUNNER_TESTING_WIN32_WINDOW_TEST_PEER_H_
