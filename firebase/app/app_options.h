#ifndef FIREBASE_APP_APP_OPTIONS_H_
#define FIREBASE_APP_APP_OPTIONS_H_

#include <string>

namespace firebase {

// The options of one Firebase app: the identifiers of its cloud project and of
// the client app. A plain copyable value; every field is UTF-8 text and empty
// when not set. The three required fields are app_id, api_key and project_id.
// Not synchronised: each thread works on its own copy.
class AppOptions {
 public:
  const std::string& package_name() const { return package_name_; }
  void set_package_name(std::string value) { package_name_ = std::move(value); }

  const std::string& api_key() const { return api_key_; }
  void set_api_key(std::string value) { api_key_ = std::move(value); }

  const std::string& app_id() const { return app_id_; }
  void set_app_id(std::string value) { app_id_ = std::move(value); }

  const std::string& database_url() const { return database_url_; }
  void set_database_url(std::string value) { database_url_ = std::move(value); }

  const std::string& tracking_id() const { return tracking_id_; }
  void set_tracking_id(std::string value) { tracking_id_ = std::move(value); }

  const std::string& messaging_sender_id() const { return messaging_sender_id_; }
  void set_messaging_sender_id(std::string value) { messaging_sender_id_ = std::move(value); }

  const std::string& storage_bucket() const { return storage_bucket_; }
  void set_storage_bucket(std::string value) { storage_bucket_ = std::move(value); }

  const std::string& project_id() const { return project_id_; }
  void set_project_id(std::string value) { project_id_ = std::move(value); }

  // Fills app_id, api_key and project_id, where they are empty, from the
  // default configuration file (LoadDefaultOptions in config_file.h); no
  // other field is touched, and no file is read when all three are set.
  // Returns true when all three are non-empty afterwards; otherwise logs
  // "App ID, API key, and Project ID must be specified in App options." at
  // Error level and returns false.
  bool PopulateMissingFromDefaults();

 private:
  std::string package_name_;
  std::string api_key_;
  std::string app_id_;
  std::string database_url_;
  std::string tracking_id_;
  std::string messaging_sender_id_;
  std::string storage_bucket_;
  std::string project_id_;
};

}  // namespace firebase

#endif  // FIREBASE_APP_APP_OPTIONS_H_
