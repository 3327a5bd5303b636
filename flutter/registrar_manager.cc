#include "flutter/registrar_manager.h"

#include <utility>

namespace flutter {

RegistrarManager* RegistrarManager::GetInstance() {
  static base::NoDestructor<RegistrarManager> instance;
  return instance.get();
}

PluginRegistrarWindows* RegistrarManager::GetWindowsRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  // A registrar is made on every call, as the engine's own registrars are;
  // when the handle has one already, the new one goes and the first is kept.
  auto candidate = std::make_unique<PluginRegistrarWindows>(registrar);
  auto entry = registrars_.find(registrar);
  if (entry == registrars_.end()) {
    entry = registrars_.emplace(registrar, std::move(candidate)).first;
  } else {
    candidate.reset();
  }
  FlutterDesktopPluginRegistrarSetDestructionHandler(registrar, ForgetRegistrar);
  return entry->second.get();
}

void RegistrarManager::ForgetRegistrar(FlutterDesktopPluginRegistrarRef registrar) {
  RegistrarManager* manager = GetInstance();
  auto entry = manager->registrars_.find(registrar);
  if (entry == manager->registrars_.end()) {
    return;
  }
  // Taken out of the table before it is destroyed, so that its plugins'
  // destructors see a consistent table.
  std::unique_ptr<PluginRegistrarWindows> forgotten = std::move(entry->second);
  manager->registrars_.erase(entry);
}

}  // namespace flutter
