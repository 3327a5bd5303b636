/*
 * Derives the three file paths by appending fixed names to one folder.
 */
#include "flutter/engine_project.h"

EngineProject::EngineProject(const std::wstring& folder)
    : assets_path_(folder + L"\\flutter_assets"),
      icu_data_path_(folder + L"\\icudtl.dat"),
      aot_library_path_(folder + L"\\app.so") {}
