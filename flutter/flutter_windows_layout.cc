// The records of the engine's C interface are shared with a binary we do not
// build; their layout is part of the contract.
#include <cstddef>

#include "flutter/flutter_windows.h"

// Checks at compile time that the structs exchanged with the engine binary keep their expected
// offsets and sizes, so that a moved field or different packing stops the build instead of
// misreading memory at run time. The figures assume eight-byte pointers, which the first check
// enforces.
static_assert(sizeof(void*) == 8, "the program is 64-bit only");

static_assert(offsetof(FlutterDesktopEngineProperties, assets_path) == 0);
static_assert(offsetof(FlutterDesktopEngineProperties, icu_data_path) == 8);
static_assert(offsetof(FlutterDesktopEngineProperties, aot_library_path) == 16);
static_assert(offsetof(FlutterDesktopEngineProperties, dart_entrypoint) == 24);
static_assert(offsetof(FlutterDesktopEngineProperties, dart_entrypoint_argc) == 32);
static_assert(offsetof(FlutterDesktopEngineProperties, dart_entrypoint_argv) == 40);
static_assert(offsetof(FlutterDesktopEngineProperties, project_settings) == 48);
// The total catches a change behind the last checked offset: 64 - 48 leaves 16 bytes from
// project_settings on, tail padding included.
static_assert(sizeof(FlutterDesktopEngineProperties) == 64);

static_assert(offsetof(FlutterDesktopMessage, message) == 16);
static_assert(offsetof(FlutterDesktopMessage, message_size) == 24);
static_assert(offsetof(FlutterDesktopMessage, response_handle) == 32);
static_assert(sizeof(FlutterDesktopMessage) == 40);

static_assert(offsetof(FlutterDesktopTextureInfo, type) == 0);
static_assert(sizeof(FlutterDesktopTextureType) == 4);
static_assert(offsetof(FlutterDesktopTextureInfo, pixel_buffer_config) == 8);
// Both configs start at the same offset, so they overlap in storage; the four-byte type ahead of
// them is padded to 8.
static_assert(offsetof(FlutterDesktopTextureInfo, gpu_surface_config) == 8);
static_assert(offsetof(FlutterDesktopPixelBufferTextureConfig, callback) == 0);
static_assert(offsetof(FlutterDesktopPixelBufferTextureConfig, user_data) == 8);
static_assert(offsetof(FlutterDesktopGpuSurfaceTextureConfig, struct_size) == 0);
static_assert(offsetof(FlutterDesktopGpuSurfaceTextureConfig, type) == 8);
static_assert(offsetof(FlutterDesktopGpuSurfaceTextureConfig, callback) == 16);
static_assert(offsetof(FlutterDesktopGpuSurfaceTextureConfig, user_data) == 24);
static_assert(sizeof(FlutterDesktopGpuSurfaceTextureConfig) == 32);
// The padded type takes 8 bytes and the larger config 32, which makes 40.
static_assert(sizeof(FlutterDesktopTextureInfo) == 40);
