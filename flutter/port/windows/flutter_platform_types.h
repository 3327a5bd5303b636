// Windows side of the platform seam for the engine's C interface: the window
// types come from the Windows headers, and plugin entry points are exported
// from the module that defines them.
#ifndef FLUTTER_PORT_WINDOWS_FLUTTER_PLATFORM_TYPES_H_
#define FLUTTER_PORT_WINDOWS_FLUTTER_PLATFORM_TYPES_H_

#include <windows.h>

#define FLUTTER_PLUGIN_EXPORT __declspec(dllexport)

#endif  // FLUTTER_PORT_WINDOWS_FLUTTER_PLATFORM_TYPES_H_
