/*
 * Builds a plugin's messenger and texture registrar from the engine's registrar, owns the added
 * plugins and controls the order in which all of it is destroyed.
 */
#include "flutter/plugin_registrar.h"

#include <utility>

namespace flutter {

PluginRegistrar::PluginRegistrar(FlutterDesktopPluginRegistrarRef registrar)
    : registrar_(registrar) {
  messenger_ =
      std::make_unique<BinaryMessengerImpl>(FlutterDesktopPluginRegistrarGetMessenger(registrar_));
  texture_registrar_ = std::make_unique<TextureRegistrarImpl>(
      FlutterDesktopRegistrarGetTextureRegistrar(registrar_));
}

PluginRegistrar::~PluginRegistrar() {
  ClearPlugins();
  messenger_.reset();
  texture_registrar_.reset();
}

void PluginRegistrar::AddPlugin(std::unique_ptr<Plugin> plugin) {
  if (plugin) {
    plugins_.insert(std::move(plugin));
  }
}

void PluginRegistrar::ClearPlugins() {
  // Moved out first: a plugin's destructor may still reach the registrar.
  std::set<std::unique_ptr<Plugin>> plugins = std::move(plugins_);
  // A moved-from set has unspecified contents, so it is emptied explicitly; the plugins themselves
  // die when the local set leaves scope.
  plugins_.clear();
}

}  // namespace flutter
