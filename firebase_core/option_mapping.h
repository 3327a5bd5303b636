// How the plugin maps between the Dart side's records and the app core.
// Plain functions; any thread.
#ifndef FIREBASE_CORE_OPTION_MAPPING_H_
#define FIREBASE_CORE_OPTION_MAPPING_H_

#include "firebase/app/app.h"
#include "firebase/app/app_options.h"
#include "firebase_core/core_firebase_options.h"
#include "firebase_core/core_initialize_response.h"

namespace firebase_core_windows {

// The app core's options for a request: api_key, app_id,
// messaging_sender_id and project_id from the required fields; database_url,
// tracking_id and storage_bucket from the optional ones when present. Every
// other AppOptions field stays empty; the extra option entries are dropped.
firebase::AppOptions MakeAppOptions(const CoreFirebaseOptions& options);

// The Dart side's view of an app core's options: the four required fields,
// and databaseUrl and storageBucket present only when not empty. Every other
// field, trackingId included, is absent.
CoreFirebaseOptions MakeCoreFirebaseOptions(const firebase::AppOptions& options);

// The description of `app`: its name, MakeCoreFirebaseOptions of its
// options, no automaticDataCollectionEnabled and empty extras.
CoreInitializeResponse MakeResponse(const firebase::App& app);

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_OPTION_MAPPING_H_
