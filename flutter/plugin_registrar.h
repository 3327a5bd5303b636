// What a plugin is registered with: the engine's registrar for it, a
// messenger and a texture registrar over that registrar, and the plugin
// objects themselves, which it owns. Platform thread only.
#ifndef FLUTTER_PLUGIN_REGISTRAR_H_
#define FLUTTER_PLUGIN_REGISTRAR_H_

#include <memory>
#include <set>

#include "flutter/binary_messenger.h"
#include "flutter/binary_messenger_impl.h"
#include "flutter/flutter_windows.h"
#include "flutter/texture_registrar.h"

namespace flutter {

// A plugin object, owned by the registrar it is added to.
class Plugin {
 public:
  virtual ~Plugin() = default;
};

class PluginRegistrar {
 public:
  // `registrar` belongs to the engine and must outlive this object.
  explicit PluginRegistrar(FlutterDesktopPluginRegistrarRef registrar);
  // Destroys the plugins first, while the messenger and texture registrar
  // they used still exist, then the messenger, then the texture registrar.
  virtual ~PluginRegistrar();

  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  FlutterDesktopPluginRegistrarRef registrar() const { return registrar_; }

  // Valid as long as the registrar.
  BinaryMessenger* GetMessenger() const { return messenger_.get(); }
  TextureRegistrar* GetTextureRegistrar() const { return texture_registrar_.get(); }

  // Takes ownership of `plugin`.
  void AddPlugin(std::unique_ptr<Plugin> plugin);

  // Destroys every plugin added so far.
  void ClearPlugins();

 private:
  FlutterDesktopPluginRegistrarRef registrar_;
  std::unique_ptr<BinaryMessengerImpl> messenger_;
  std::unique_ptr<TextureRegistrarImpl> texture_registrar_;
  std::set<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace flutter

#endif  // FLUTTER_PLUGIN_REGISTRAR_H_
