#ifndef FIREBASE_APP_CONFIG_FILE_H_
#define FIREBASE_APP_CONFIG_FILE_H_

#include <string>

#include "firebase/app/app_options.h"

namespace firebase {

// Reading app options from a JSON configuration file in the format of the
// cloud console's "virore-services.json" download. The JSON is parsed against
// the configuration schema compiled into the program (virore_services.fbs);
// keys the schema does not name are ignored. Every failure is reported
// through the log (log.h); nothing throws. No shared state: any thread may
// call these, each call uses its own parser.

// The default configuration files, tried in this order, relative to the
// current working directory.
inline constexpr const char* kDefaultConfigFileNames[] = {
    "virore-services-desktop.json",
    "virore-services.json",
};

// Parses the NUL-terminated JSON text and sets the fields of *options that
// the text provides; the others keep their values. The project fields come
// from "project_info", the client fields from the first "client" entry that
// has client_info.android_client_info.package_name. Logs an Error and returns
// false when the text does not parse, fails verification, or lacks
// "project_info" or a usable client; in every case after a successful parse it
// logs a Warning for each of database_url, storage_bucket, project_id, api_key
// and app_id that is still empty.
//
// The text is JSON and nothing else: schema syntax in it (an include, a
// declaration) is a parse error, and the text never makes the parser open a
// file. A parse error is logged with the line, the column and one of a fixed
// set of kinds ("line 3, column 13: expected '['"), never with text from the
// configuration, which may hold secrets.
bool ParseJsonConfig(const char* json_text, AppOptions* options);

// Reads the whole file at `utf8_path` (at most kMaxWholeFileSize bytes,
// opened with sharing allowed to other readers and writers; shared_file.h)
// and parses it with ParseJsonConfig into *options. False when the file
// cannot be opened or read whole, is too large, or does not parse. Logs
// nothing itself beyond what ParseJsonConfig logs.
bool ReadJsonConfigFile(const std::string& utf8_path, AppOptions* options);

// Loads the first default configuration file that reads and parses
// successfully into *options; a file that fails leaves *options as it was.
// When neither loads, logs "Unable to load Firebase app options ([...] are
// missing or malformed)" naming both files in search order, and returns false.
bool LoadDefaultOptions(AppOptions* options);

}  // namespace firebase

#endif  // FIREBASE_APP_CONFIG_FILE_H_
