// Test support: replaces, for the life of the object, the address through
// which the test executable calls one function imported from a system library,
// so a test can watch or fake a Windows call that Wine cannot show otherwise.
// Only calls made by code linked into the executable itself are redirected.
#ifndef RUNNER_TESTING_IMPORT_HOOK_H_
#define RUNNER_TESTING_IMPORT_HOOK_H_

class ImportHook {
 public:
  // `library` is matched without regard to case, e.g. "dwmapi.dll". Aborts the
  // test program when the executable does not import `function` from it.
  ImportHook(const char* library, const char* function, void* replacement);
  ~ImportHook();

  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;

  // The address the executable called before the hook was put in.
  void* original() const { return original_; }

 private:
  void** slot_;
  void* original_;
};

#endif  // RUNNER_TESTING_IMPORT_HOOK_H_
