// What the engine is started with: the application's files, the Dart entry
// point with its arguments and three settings handed to the engine unchanged.
// A plain copyable value.
#ifndef FLUTTER_ENGINE_PROJECT_H_
#define FLUTTER_ENGINE_PROJECT_H_

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class EngineProject {
 public:
  // The files of the application in `folder`: folder + L"\\flutter_assets",
  // folder + L"\\icudtl.dat" and folder + L"\\app.so", joined as they stand
  // (no normalisation). Default entry point, no arguments, settings 0.
  explicit EngineProject(const std::wstring& folder);

  const std::wstring& assets_path() const { return assets_path_; }
  const std::wstring& icu_data_path() const { return icu_data_path_; }
  const std::wstring& aot_library_path() const { return aot_library_path_; }

  // UTF-8; empty for the default entry point.
  const std::string& dart_entrypoint() const { return dart_entrypoint_; }

  // UTF-8, in order.
  const std::vector<std::string>& dart_entrypoint_arguments() const {
    return dart_entrypoint_arguments_;
  }
  void set_dart_entrypoint_arguments(std::vector<std::string> arguments) {
    dart_entrypoint_arguments_ = std::move(arguments);
  }

  const std::array<int32_t, 3>& project_settings() const { return project_settings_; }

 private:
  std::wstring assets_path_;
  std::wstring icu_data_path_;
  std::wstring aot_library_path_;
  std::string dart_entrypoint_;
  std::vector<std::string> dart_entrypoint_arguments_;
  std::array<int32_t, 3> project_settings_{};
};

#endif  // FLUTTER_ENGINE_PROJECT_H_
