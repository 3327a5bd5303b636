// Recording while replies come from other threads, in any order, with many
// messages in flight: every reply line is whole and pairs with its own
// message.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "flutter/engine_project.h"
#include "flutter/flutter_engine.h"
#include "flutter/recording_format.h"
#include "flutter/session_recorder.h"
#include "flutter/session_recorder_internal.h"
#include "stand_in_engine/dart_side.h"
#include "stand_in_engine/session_script.h"

namespace flutter {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Replies handed from the handler to the worker threads.
struct PendingReplies {
  // Guards both members below. The handler adds replies, the two workers take them out, and the
  // test body sets the flag at the end.
  std::mutex mutex;
  std::condition_variable changed;
  // The message's first byte travels with its reply, so that a worker can build an answer that
  // names the message.
  std::vector<std::pair<uint8_t, ByteReply>> replies;
  bool done = false;
};

TEST(BinaryMessengerRecordingTest, RepliesFromOtherThreadsPairWithTheirMessages) {
  constexpr int kMessages = 64;
  std::random_device random_device;
  // The seed drives the workers' picks and makes the file name differ between runs. The trace
  // prints it on failure, though thread timing still varies under the same seed.
  const unsigned seed = random_device();
  SCOPED_TRACE("seed " + std::to_string(seed));
  const fs::path path = fs::temp_directory_path() /
                        ("corvane-recording-threads-" + std::to_string(seed) + ".recording");
  fs::remove(path);

  stand_in::ResetDartSide();
  auto recorder = std::make_shared<SessionRecorder>(path.u8string());
  // DispatchIncoming looks the process recorder up at each delivery, so it has to be in place
  // before the first message.
  internal::TEST_SetProcessSessionRecorder(recorder);
  auto engine = std::make_unique<FlutterEngine>(EngineProject(L"data"));
  PendingReplies pending;
  engine->messenger()->SetHandler("work",
                                  [&pending](const uint8_t* message, size_t, ByteReply reply) {
                                    std::lock_guard<std::mutex> lock(pending.mutex);
                                    // Moving the reply out lets the handler return with the
                                    // message unanswered, which keeps many messages in flight.
                                    pending.replies.emplace_back(message[0], std::move(reply));
                                    pending.changed.notify_all();
                                  });

  // Two workers answer whatever is pending, in a random order, while more
  // messages arrive; each answer names its message.
  auto work = [&pending](unsigned worker_seed) {
    std::mt19937 random(worker_seed);
    for (;;) {
      std::pair<uint8_t, ByteReply> taken;
      {
        std::unique_lock<std::mutex> lock(pending.mutex);
        pending.changed.wait(lock, [&] { return pending.done || !pending.replies.empty(); });
        // Reached with an empty list only once `done` is set. Replies still pending at that point
        // are answered before the worker leaves.
        if (pending.replies.empty()) return;
        size_t pick = std::uniform_int_distribution<size_t>(0, pending.replies.size() - 1)(random);
        taken = std::move(pending.replies[pick]);
        // The reply is called after this scope has released the mutex, so both workers can be
        // answering at once and neither blocks the handler.
        pending.replies.erase(pending.replies.begin() + static_cast<std::ptrdiff_t>(pick));
      }
      // Message 5 is answered with a0 05 0a. The last byte is also the newline character, in a
      // file read back line by line below.
      const uint8_t answer[] = {0xa0, taken.first, 0x0a};
      taken.second(answer, sizeof(answer));
    }
  };
  std::thread first(work, seed + 1);
  std::thread second(work, seed + 2);
  std::vector<std::shared_ptr<const stand_in::Response>> responses;
  for (int i = 0; i < kMessages; ++i) {
    responses.push_back(stand_in::DeliverMessage("work", {static_cast<uint8_t>(i), 0x55}));
    if (i % 8 == 0) std::this_thread::yield();
  }
  for (const auto& response : responses) ASSERT_TRUE(response->WaitFor(10s));
  {
    std::lock_guard<std::mutex> lock(pending.mutex);
    pending.done = true;
  }
  pending.changed.notify_all();
  // SendOnce records a reply only after the engine has sent it, so an answered response may not be
  // in the file yet. Joining waits for those last writes.
  first.join();
  second.join();
  engine.reset();
  // The process holder shares ownership of the recorder, so it must let go before the local reset
  // can be the last release.
  internal::TEST_SetProcessSessionRecorder(nullptr);
  recorder.reset();  // closes the file

  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  file.close();
  fs::remove(path);
  stand_in::SessionScript script;
  std::string error;
  ASSERT_TRUE(
      stand_in::ParseSessionScript(text, &script, &error, stand_in::RecordingLines::kChecked))
      << error;
  EXPECT_TRUE(script.warnings.empty());
  // Waits appear wherever the messages came 10 ms or more apart; only the
  // sends are checked.
  std::vector<stand_in::SessionStep> sends;
  for (stand_in::SessionStep& step : script.steps) {
    if (step.kind == stand_in::SessionStep::Kind::kSend) sends.push_back(std::move(step));
  }
  ASSERT_EQ(sends.size(), static_cast<size_t>(kMessages));
  for (const stand_in::SessionStep& step : sends) {
    SCOPED_TRACE("message " + std::to_string(step.message_number));
    ASSERT_EQ(step.message.size(), 2u);
    // The message sent at i = 0 carries byte 0 and gets number 1. DispatchIncoming takes number 0
    // to mean that the message was not recorded.
    EXPECT_EQ(step.message_number, step.message[0] + 1u) << "numbered in the order of arrival";
    ASSERT_TRUE(step.recorded_reply.has_value());
    EXPECT_EQ(*step.recorded_reply, (std::vector<uint8_t>{0xa0, step.message[0], 0x0a}));
  }
  // Each "after M" names a message that had arrived by then.
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    recording::RecordingComment comment;
    size_t error_at = 0;
    std::string what;
    // With a start position of 0, rfind matches only at the beginning of the line.
    if (line.rfind("# reply ", 0) != 0) continue;
    ASSERT_TRUE(recording::ReadComment(line, &comment, &error_at, &what)) << line;
    // The count is read under the engine's lock as the reply is sent. A reply to message 3 may
    // thus name 4 to 64, while zero is not checked.
    if (comment.after != 0) {
      EXPECT_GT(comment.after, comment.number);
      EXPECT_LE(comment.after, static_cast<uint64_t>(kMessages));
    }
  }
}

}  // namespace
}  // namespace flutter
