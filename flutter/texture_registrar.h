// External textures: native sources of pixels that the engine draws. Platform
// thread, except the source functions, which the engine calls on its raster
// thread.
#ifndef FLUTTER_TEXTURE_REGISTRAR_H_
#define FLUTTER_TEXTURE_REGISTRAR_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <variant>

#include "flutter/flutter_windows.h"

namespace flutter {

// A texture whose frames come as pixel buffers.
struct PixelBufferSource {
  // The buffer for a frame of about (width, height) pixels, or null for none.
  std::function<const FlutterDesktopPixelBuffer*(size_t width, size_t height)> copy_pixel_buffer;
};

// A texture whose frames come as GPU surfaces of one type.
struct SurfaceSource {
  int32_t surface_type = 0;
  // The surface for a frame of about (width, height) pixels, or null for none.
  std::function<const FlutterDesktopGpuSurfaceDescriptor*(size_t width, size_t height)>
      obtain_descriptor;
};

using TextureSource = std::variant<PixelBufferSource, SurfaceSource>;

class TextureRegistrar {
 public:
  virtual ~TextureRegistrar() = default;

  // The id of the new texture, or -1 for a null source or one that holds
  // neither kind. The source is not copied: it must outlive the registration.
  virtual int64_t RegisterTexture(TextureSource* source) = 0;

  // Whether the engine knows the texture and will fetch a new frame.
  virtual bool MarkTextureFrameAvailable(int64_t texture_id) = 0;

  // Unregisters the texture; always true.
  virtual bool UnregisterTexture(int64_t texture_id) = 0;

  // Unregisters the texture; a non-empty `callback` is called once when the
  // engine no longer uses the source, which may then go.
  virtual void UnregisterTexture(int64_t texture_id, std::function<void()> callback) = 0;
};

// TextureRegistrar over the engine's texture registrar of one plugin
// registrar (not owned).
class TextureRegistrarImpl : public TextureRegistrar {
 public:
  explicit TextureRegistrarImpl(FlutterDesktopTextureRegistrarRef texture_registrar);
  ~TextureRegistrarImpl() override;

  TextureRegistrarImpl(const TextureRegistrarImpl&) = delete;
  TextureRegistrarImpl& operator=(const TextureRegistrarImpl&) = delete;

  // Reports "Attempting to register unknown texture variant." on standard
  // error when it returns -1.
  int64_t RegisterTexture(TextureSource* source) override;
  bool MarkTextureFrameAvailable(int64_t texture_id) override;
  bool UnregisterTexture(int64_t texture_id) override;
  void UnregisterTexture(int64_t texture_id, std::function<void()> callback) override;

 private:
  FlutterDesktopTextureRegistrarRef texture_registrar_;
};

}  // namespace flutter

#endif  // FLUTTER_TEXTURE_REGISTRAR_H_
