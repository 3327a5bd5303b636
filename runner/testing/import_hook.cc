/*
 * Finds a function's slot in the running executable's import address table and swaps the pointer
 * held there. The constructor looks up the slot, saves the old pointer and writes the replacement;
 * the destructor writes the saved one back.
 */
#include "runner/testing/import_hook.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Import tables can sit on read-only pages, so the page is made writable for the store and then
// gets its former protection back.
void WriteSlot(void** slot, void* value) {
  DWORD old_protection = 0;
  VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &old_protection);
  *slot = value;
  VirtualProtect(slot, sizeof(*slot), old_protection, &old_protection);
}

// The import address table entry of `function` from `library` in the
// executable, or null.
void** FindImportSlot(const char* library, const char* function) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
  for (; descriptor->Name != 0; ++descriptor) {
    if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), library) != 0) {
      continue;
    }
    // Two parallel arrays: the first still holds the import names, the second the addresses the
    // loader filled in, so a name's index also finds its slot.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
        continue;
      }
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0) {
        return reinterpret_cast<void**>(&addresses->u1.Function);
      }
    }
  }
  return nullptr;
}

}  // namespace

ImportHook::ImportHook(const char* library, const char* function, void* replacement)
    : slot_(FindImportSlot(library, function)), original_(nullptr) {
  if (slot_ == nullptr) {
    std::fprintf(stderr, "ImportHook: the executable does not import %s from %s\n", function,
                 library);
    std::abort();
  }
  original_ = *slot_;
  WriteSlot(slot_, replacement);
}

// Hooks on the same function must end in reverse order: a later hook saved the earlier one's
// replacement and would put it back.
ImportHook::~ImportHook() { WriteSlot(slot_, original_); }
