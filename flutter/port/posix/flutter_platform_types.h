// POSIX side of the platform seam for the engine's C interface. The native
// build has no Win32 windowing; these stand-ins for the window types keep the
// C interface, the engine wrappers and the headless stand-in engine on one
// code path with the Windows build. A window handle is an opaque pointer.
#ifndef FLUTTER_PORT_POSIX_FLUTTER_PLATFORM_TYPES_H_
#define FLUTTER_PORT_POSIX_FLUTTER_PLATFORM_TYPES_H_

#include <stdint.h>

typedef struct HWND__* HWND;
typedef struct HMONITOR__* HMONITOR;
typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

#define FLUTTER_PLUGIN_EXPORT __attribute__((visibility("default")))

#endif  // FLUTTER_PORT_POSIX_FLUTTER_PLATFORM_TYPES_H_
