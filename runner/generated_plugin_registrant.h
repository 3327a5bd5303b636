// The application's native plugins, registered on an engine in a fixed order:
// the core plugin, then the sharing plugin, then the URL launcher. Each gets the
// registrar the engine makes for its name (null from an engine that is not
// running, passed on unchanged). Platform thread only.
#ifndef RUNNER_GENERATED_PLUGIN_REGISTRANT_H_
#define RUNNER_GENERATED_PLUGIN_REGISTRANT_H_

#include "flutter/flutter_engine.h"

void RegisterGeneratedPlugins(flutter::PluginRegistry* registry);

#endif  // RUNNER_GENERATED_PLUGIN_REGISTRANT_H_
