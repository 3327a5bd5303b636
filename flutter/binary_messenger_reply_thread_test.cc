// Replies called on threads other than the platform thread, where the engine
// messenger's lock is all that keeps the check and the send together.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "flutter/binary_messenger.h"
#include "flutter/engine_project.h"
#include "flutter/flutter_engine.h"
#include "stand_in_engine/dart_side.h"

namespace flutter {
namespace {

using namespace std::chrono_literals;

class ReplyThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stand_in::ResetDartSide();
    engine_ = std::make_unique<FlutterEngine>(EngineProject(L"data"));
    engine_->messenger()->SetHandler(
        "work", [this](const uint8_t*, size_t, ByteReply reply) { replies_.push_back(reply); });
  }
  void TearDown() override {
    replies_.clear();
    engine_.reset();
    stand_in::ResetDartSide();
  }

  std::unique_ptr<FlutterEngine> engine_;
  std::vector<ByteReply> replies_;
};

TEST_F(ReplyThreadTest, AnswerFromAWorkerThreadArrives) {
  auto response = stand_in::DeliverMessage("work", {1});
  ASSERT_EQ(replies_.size(), 1u);

  std::thread worker([reply = replies_[0]] {
    const uint8_t answer[] = {42};
    reply(answer, 1);
  });
  EXPECT_TRUE(response->WaitFor(5s));
  worker.join();

  EXPECT_EQ(response->bytes(), std::vector<uint8_t>{42});
}

// Two threads answer every message, each through its own copy of the reply:
// each message is answered exactly once and the loser is told so.
TEST_F(ReplyThreadTest, RacingCopiesAnswerEachMessageOnce) {
  constexpr int kMessages = 64;
  std::vector<std::shared_ptr<const stand_in::Response>> responses;
  for (int i = 0; i < kMessages; ++i) {
    responses.push_back(stand_in::DeliverMessage("work", {static_cast<uint8_t>(i)}));
  }
  ASSERT_EQ(replies_.size(), static_cast<size_t>(kMessages));

  ::testing::internal::CaptureStderr();
  std::atomic<bool> go{false};
  auto answer_all = [&](std::vector<ByteReply> copies, uint8_t mark) {
    while (!go) std::this_thread::yield();
    for (const ByteReply& reply : copies) reply(&mark, 1);
  };
  std::thread first(answer_all, replies_, uint8_t{1});
  std::thread second(answer_all, replies_, uint8_t{2});
  go = true;
  first.join();
  second.join();
  std::string errors = ::testing::internal::GetCapturedStderr();

  for (const auto& response : responses) EXPECT_TRUE(response->answered());
  stand_in::Counters counters = stand_in::GetCounters();
  EXPECT_EQ(counters.responses_sent, kMessages);
  EXPECT_EQ(counters.duplicate_responses, 0);
  size_t duplicate_lines = 0;
  for (size_t at = errors.find("Response can be set only once"); at != std::string::npos;
       at = errors.find("Response can be set only once", at + 1)) {
    ++duplicate_lines;
  }
  EXPECT_EQ(duplicate_lines, static_cast<size_t>(kMessages));
}

// The engine shuts down while workers are answering: every answer is either
// sent before the shutdown or dropped after it, and every reference taken is
// given back once the replies are gone.
TEST_F(ReplyThreadTest, ShutdownWhileWorkersAnswer) {
  constexpr int kMessages = 64;
  for (int i = 0; i < kMessages; ++i) stand_in::DeliverMessage("work", {0});
  std::vector<ByteReply> replies = std::move(replies_);
  replies_.clear();

  std::atomic<bool> go{false};
  std::thread worker([&go, replies = std::move(replies)]() mutable {
    while (!go) std::this_thread::yield();
    for (ByteReply& reply : replies) {
      reply(nullptr, 0);
      reply = nullptr;
    }
  });
  go = true;
  engine_.reset();
  worker.join();

  stand_in::Counters counters = stand_in::GetCounters();
  EXPECT_LE(counters.responses_sent, kMessages);
  EXPECT_EQ(counters.responses_after_shutdown, 0);
  EXPECT_EQ(counters.stale_handle_calls, 0);
  EXPECT_EQ(counters.messenger_add_refs, kMessages);
  EXPECT_EQ(counters.messenger_releases, kMessages);
}

}  // namespace
}  // namespace flutter
