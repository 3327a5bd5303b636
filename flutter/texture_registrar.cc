/*
 * Turns a TextureSource into the C record that the engine takes and routes the engine's later
 * calls back to the source's functions. Registration stores the source's address as user data;
 * CopyPixelBuffer and ObtainDescriptor cast it back and look up the function at each frame.
 * Unregistration with a callback moves the function to the heap, and OnTextureUnregistered runs
 * and frees it.
 */
#include "flutter/texture_registrar.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <utility>

namespace flutter {

namespace {

// The engine's callbacks receive the registered TextureSource. A source that
// no longer holds its kind, or holds no function, yields no frame rather
// than a throw across the engine boundary.
const FlutterDesktopPixelBuffer* CopyPixelBuffer(size_t width, size_t height, void* user_data) {
  // The cast is right only because RegisterTexture stores the address of the variant itself, not
  // of the alternative inside it.
  auto* pixel_buffer = std::get_if<PixelBufferSource>(static_cast<TextureSource*>(user_data));
  if (pixel_buffer == nullptr || !pixel_buffer->copy_pixel_buffer) {
    return nullptr;
  }
  return pixel_buffer->copy_pixel_buffer(width, height);
}

const FlutterDesktopGpuSurfaceDescriptor* ObtainDescriptor(size_t width, size_t height,
                                                           void* user_data) {
  auto* surface = std::get_if<SurfaceSource>(static_cast<TextureSource*>(user_data));
  if (surface == nullptr || !surface->obtain_descriptor) {
    return nullptr;
  }
  return surface->obtain_descriptor(width, height);
}

void OnTextureUnregistered(void* user_data) {
  // Takes back the ownership released in UnregisterTexture, so the function is deleted once it has
  // run; the engine must therefore pass each pointer here only once.
  std::unique_ptr<std::function<void()>> callback(static_cast<std::function<void()>*>(user_data));
  (*callback)();
}

}  // namespace

TextureRegistrarImpl::TextureRegistrarImpl(FlutterDesktopTextureRegistrarRef texture_registrar)
    : texture_registrar_(texture_registrar) {}

TextureRegistrarImpl::~TextureRegistrarImpl() = default;

int64_t TextureRegistrarImpl::RegisterTexture(TextureSource* source) {
  // The record goes to a binary we do not build: zero it whole, padding
  // included, before filling it.
  FlutterDesktopTextureInfo info;
  std::memset(&info, 0, sizeof(info));
  if (source != nullptr && std::holds_alternative<PixelBufferSource>(*source)) {
    info.type = kFlutterDesktopPixelBufferTexture;
    info.pixel_buffer_config.callback = CopyPixelBuffer;
    info.pixel_buffer_config.user_data = source;
  } else if (source != nullptr && std::holds_alternative<SurfaceSource>(*source)) {
    info.type = kFlutterDesktopGpuSurfaceTexture;
    // The size of the nested surface config, not of the whole record.
    info.gpu_surface_config.struct_size = sizeof(FlutterDesktopGpuSurfaceTextureConfig);
    // Copied now, unlike the function: a later change of surface_type in the source does not reach
    // the record.
    info.gpu_surface_config.type = std::get<SurfaceSource>(*source).surface_type;
    info.gpu_surface_config.callback = ObtainDescriptor;
    info.gpu_surface_config.user_data = source;
  } else {
    // Reached for a null source and for a variant left valueless by an exception.
    std::cerr << "Attempting to register unknown texture variant." << std::endl;
    return -1;
  }
  return FlutterDesktopTextureRegistrarRegisterExternalTexture(texture_registrar_, &info);
}

bool TextureRegistrarImpl::MarkTextureFrameAvailable(int64_t texture_id) {
  return FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(texture_registrar_,
                                                                         texture_id);
}

bool TextureRegistrarImpl::UnregisterTexture(int64_t texture_id) {
  // The null becomes an empty function, which selects the path without a callback. The result
  // below does not depend on the engine.
  UnregisterTexture(texture_id, nullptr);
  return true;
}

void TextureRegistrarImpl::UnregisterTexture(int64_t texture_id, std::function<void()> callback) {
  if (!callback) {
    FlutterDesktopTextureRegistrarUnregisterExternalTexture(texture_registrar_, texture_id, nullptr,
                                                            nullptr);
    return;
  }
  // The engine takes a plain function pointer and a void pointer, so the closure needs a heap copy
  // that outlives this call.
  auto heap_callback = std::make_unique<std::function<void()>>(std::move(callback));
  FlutterDesktopTextureRegistrarUnregisterExternalTexture(
      texture_registrar_, texture_id, OnTextureUnregistered, heap_callback.release());
}

}  // namespace flutter
