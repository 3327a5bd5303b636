// The process's recorder as the messenger reaches it, and the hook through
// which tests and benchmarks put a recorder of their own in its place.
// Internal to flutter/ and its tests.
#ifndef FLUTTER_SESSION_RECORDER_INTERNAL_H_
#define FLUTTER_SESSION_RECORDER_INTERNAL_H_

#include <memory>

#include "flutter/session_recorder.h"

namespace flutter {
namespace internal {

// The environment variable that switches recording on; its value is the
// file. An empty value leaves recording off.
inline constexpr char kRecordSessionVariable[] = "CORVANE_RECORD_SESSION";

// Reads and removes the setting and makes the process's recorder, once per
// process; later calls do nothing. Called by every BinaryMessengerImpl
// constructor. Platform thread.
void SetUpProcessSessionRecorder();

// The process's recorder, shared with the replies that record into it; null
// when recording is off. Platform thread.
const std::shared_ptr<SessionRecorder>& ProcessSessionRecorderHolder();

// Makes `recorder` (null: none) the process's recorder, after the setting
// has been read as for the first messenger. Replies already given out keep
// recording into the recorder they were made with. Platform thread.
void TEST_SetProcessSessionRecorder(std::shared_ptr<SessionRecorder> recorder);

}  // namespace internal
}  // namespace flutter

#endif  // FLUTTER_SESSION_RECORDER_INTERNAL_H_
