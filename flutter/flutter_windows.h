// The engine's C interface: the only way the program reaches the engine
// (flutter_windows.dll). Handles are opaque; every function is called on the
// platform thread, except the messenger functions that a channel reply uses
// (add-ref, release, lock, unlock, is-available, send-response), which any
// thread may call.
#ifndef FLUTTER_FLUTTER_WINDOWS_H_
#define FLUTTER_FLUTTER_WINDOWS_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "flutter_platform_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Each handle points to its own struct type that is only declared here, so passing one kind of
// handle where another is expected does not compile in C++.
typedef struct FlutterDesktopEngine* FlutterDesktopEngineRef;
typedef struct FlutterDesktopViewController* FlutterDesktopViewControllerRef;
typedef struct FlutterDesktopView* FlutterDesktopViewRef;
typedef struct FlutterDesktopPluginRegistrar* FlutterDesktopPluginRegistrarRef;
typedef struct FlutterDesktopMessenger* FlutterDesktopMessengerRef;
typedef struct FlutterDesktopTextureRegistrar* FlutterDesktopTextureRegistrarRef;
// Unlike the handles above, this names the struct itself, so it is used through an explicit
// pointer.
typedef struct FlutterDesktopMessageResponseHandle FlutterDesktopMessageResponseHandle;

// What the engine is started with. The strings are borrowed for the duration
// of FlutterDesktopEngineCreate only.
typedef struct {
  const wchar_t* assets_path;       // folder of the application's assets
  const wchar_t* icu_data_path;     // ICU data file
  const wchar_t* aot_library_path;  // compiled Dart code
  const char* dart_entrypoint;      // UTF-8; "" for the default entry point
  // Counts the entries of dart_entrypoint_argv; the array carries no terminating null, so this is
  // its only bound.
  int32_t dart_entrypoint_argc;
  const char** dart_entrypoint_argv;  // argc UTF-8 strings; null when argc is 0
  int32_t project_settings[3];        // passed through to the engine unchanged
} FlutterDesktopEngineProperties;

// One message from the Dart side, valid for the duration of the callback.
typedef struct {
  // Size of this record in bytes: five 8-byte members make 40 on a 64-bit target.
  size_t struct_size;
  const char* channel;
  // Raw bytes whose length is message_size; they are not a terminated string.
  const uint8_t* message;
  size_t message_size;
  // Names the message to be answered; it goes back through FlutterDesktopMessengerSendResponse.
  const FlutterDesktopMessageResponseHandle* response_handle;
} FlutterDesktopMessage;

// The bytes come as pointer and length; user_data is the pointer that was given along with the
// callback.
typedef void (*FlutterDesktopBinaryReply)(const uint8_t* data, size_t data_size, void* user_data);
typedef void (*FlutterDesktopMessageCallback)(FlutterDesktopMessengerRef messenger,
                                              const FlutterDesktopMessage* message,
                                              void* user_data);
typedef void (*FlutterDesktopOnPluginRegistrarDestroyed)(
    FlutterDesktopPluginRegistrarRef registrar);
// FlutterEngine::OnNextFrame has this signature and gets the wrapper's address back as user_data.
typedef void (*FlutterDesktopOnNextFrameCallback)(void* user_data);
typedef void (*FlutterDesktopOnTextureUnregistered)(void* user_data);

// Textures.
typedef enum {
  // The values are written out because they cross a binary boundary: both sides have to agree on
  // the numbers.
  kFlutterDesktopPixelBufferTexture = 0,
  kFlutterDesktopGpuSurfaceTexture = 1,
} FlutterDesktopTextureType;

typedef struct {
  // There is no stride field, so rows follow one another without gaps: 640 by 480 pixels take
  // 1,228,800 bytes.
  const uint8_t* buffer;  // RGBA, width * height * 4 bytes
  size_t width;
  size_t height;
} FlutterDesktopPixelBuffer;

typedef struct {
  size_t struct_size;
  void* handle;
  size_t width;
  size_t height;
} FlutterDesktopGpuSurfaceDescriptor;

// The callback returns a pointer, so the record must outlive the call; a local variable of the
// callback would be gone before the engine reads it.
typedef const FlutterDesktopPixelBuffer* (*FlutterDesktopPixelBufferTextureCallback)(
    size_t width, size_t height, void* user_data);
typedef const FlutterDesktopGpuSurfaceDescriptor* (*FlutterDesktopGpuSurfaceTextureCallback)(
    size_t width, size_t height, void* user_data);

typedef struct {
  FlutterDesktopPixelBufferTextureCallback callback;
  void* user_data;
} FlutterDesktopPixelBufferTextureConfig;

typedef struct {
  // On a 64-bit target: 8 for this field, 4 for type, 4 of padding, then two pointers of 8 each,
  // 32 in all.
  size_t struct_size;  // sizeof(FlutterDesktopGpuSurfaceTextureConfig), 32
  int32_t type;        // the surface type
  FlutterDesktopGpuSurfaceTextureCallback callback;
  void* user_data;
} FlutterDesktopGpuSurfaceTextureConfig;

typedef struct {
  // Tells which union member is in use. The two differ from their first field on, a function
  // pointer in one and a size in the other, so a wrong tag would have a size taken for an address
  // to call.
  FlutterDesktopTextureType type;
  union {
    FlutterDesktopPixelBufferTextureConfig pixel_buffer_config;
    FlutterDesktopGpuSurfaceTextureConfig gpu_surface_config;
  };
} FlutterDesktopTextureInfo;

// Engine.
FlutterDesktopEngineRef FlutterDesktopEngineCreate(
    const FlutterDesktopEngineProperties* engine_properties);
// For an engine still owned by its creator. Once a view controller has taken it,
// FlutterDesktopViewControllerDestroy ends it instead.
bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine);
FlutterDesktopMessengerRef FlutterDesktopEngineGetMessenger(FlutterDesktopEngineRef engine);
FlutterDesktopPluginRegistrarRef FlutterDesktopEngineGetPluginRegistrar(
    FlutterDesktopEngineRef engine, const char* plugin_name);
// user_data is held until the frame comes, so what it points to has to stay alive and at the same
// address until then.
void FlutterDesktopEngineSetNextFrameCallback(FlutterDesktopEngineRef engine,
                                              FlutterDesktopOnNextFrameCallback callback,
                                              void* user_data);
void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef engine);

// View controller and view. The controller takes ownership of the engine.
FlutterDesktopViewControllerRef FlutterDesktopViewControllerCreate(int width, int height,
                                                                   FlutterDesktopEngineRef engine);
// Ends the engine that the controller took over as well.
void FlutterDesktopViewControllerDestroy(FlutterDesktopViewControllerRef controller);
FlutterDesktopViewRef FlutterDesktopViewControllerGetView(
    FlutterDesktopViewControllerRef controller);
void FlutterDesktopViewControllerForceRedraw(FlutterDesktopViewControllerRef controller);
// True means the engine consumed the message and *result is the value for the window procedure to
// return; on false the caller must not rely on *result.
bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller, HWND hwnd, UINT message, WPARAM wparam,
    LPARAM lparam, LRESULT* result);
HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view);

// Plugin registrars.
FlutterDesktopMessengerRef FlutterDesktopPluginRegistrarGetMessenger(
    FlutterDesktopPluginRegistrarRef registrar);
// The name lacks the Plugin part of its neighbours. With C linkage the library's symbol is found
// by this exact spelling.
FlutterDesktopTextureRegistrarRef FlutterDesktopRegistrarGetTextureRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);
FlutterDesktopViewRef FlutterDesktopPluginRegistrarGetView(
    FlutterDesktopPluginRegistrarRef registrar);
// The callback gets the registrar and no user_data, so the caller has to find its own state from
// the handle.
void FlutterDesktopPluginRegistrarSetDestructionHandler(
    FlutterDesktopPluginRegistrarRef registrar, FlutterDesktopOnPluginRegistrarDestroyed callback);

// Messenger.
bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger, const char* channel,
                                 const uint8_t* message, size_t message_size);
// The reply arrives later through the callback, so whatever user_data points to must live until it
// has run.
bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger, const char* channel,
                                          const uint8_t* message, size_t message_size,
                                          FlutterDesktopBinaryReply reply, void* user_data);
// To answer after the message callback has returned, keep the response handle itself: the
// FlutterDesktopMessage that carried it is no longer valid by then.
void FlutterDesktopMessengerSendResponse(FlutterDesktopMessengerRef messenger,
                                         const FlutterDesktopMessageResponseHandle* handle,
                                         const uint8_t* data, size_t data_length);
void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger, const char* channel,
                                        FlutterDesktopMessageCallback callback, void* user_data);
// Each added reference needs one release. Holding one keeps the messenger handle usable after the
// engine has gone, though not available for sending.
FlutterDesktopMessengerRef FlutterDesktopMessengerAddRef(FlutterDesktopMessengerRef messenger);
void FlutterDesktopMessengerRelease(FlutterDesktopMessengerRef messenger);
// On another thread the answer holds only under the lock: lock, check, send the response, then
// unlock. Without the lock the engine could shut down between check and send.
bool FlutterDesktopMessengerIsAvailable(FlutterDesktopMessengerRef messenger);
FlutterDesktopMessengerRef FlutterDesktopMessengerLock(FlutterDesktopMessengerRef messenger);
void FlutterDesktopMessengerUnlock(FlutterDesktopMessengerRef messenger);

// Textures.
int64_t FlutterDesktopTextureRegistrarRegisterExternalTexture(
    FlutterDesktopTextureRegistrarRef texture_registrar, const FlutterDesktopTextureInfo* info);
// Completion is reported through the callback, not by the return: memory the texture callback
// hands out has to stay valid until then.
void FlutterDesktopTextureRegistrarUnregisterExternalTexture(
    FlutterDesktopTextureRegistrarRef texture_registrar, int64_t texture_id,
    FlutterDesktopOnTextureUnregistered callback, void* user_data);
// texture_id is the value that registration returned. The call only announces a new frame; the
// pixels are fetched through the texture's callback.
bool FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(
    FlutterDesktopTextureRegistrarRef texture_registrar, int64_t texture_id);

// Process.
UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor);
// In C, void in the parentheses declares a function without parameters; empty ones would leave
// them unspecified before C23.
void FlutterDesktopResyncOutputStreams(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // FLUTTER_FLUTTER_WINDOWS_H_
