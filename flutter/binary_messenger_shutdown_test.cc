// Typed replies answered from worker threads while the engine shuts down and
// destroys the plugin registrar whose channel received the messages. Every
// message gets at most one response, and only its own; nothing reaches the
// engine after its messenger is gone; every messenger reference taken for a
// reply is given back, whichever thread drops the last copy.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "flutter/encodable_value.h"
#include "flutter/engine_project.h"
#include "flutter/flutter_engine.h"
#include "flutter/message_channel.h"
#include "flutter/registrar_manager.h"
#include "flutter/standard_message_codec.h"
#include "stand_in_engine/dart_side.h"

namespace flutter {
namespace {

// Answers handed from the platform thread to the workers, held back until
// Start so that the workers' answers and the shutdown overlap.
class AnswerQueue {
 public:
  struct Item {
    int32_t number;
    ValueReply reply;
  };

  void Push(Item item) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
    changed_.notify_one();
  }

  void Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = true;
    changed_.notify_all();
  }

  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  // Waits for Start; false once the queue is closed and empty.
  bool Pop(Item* item) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return started_ && (closed_ || !items_.empty()); });
    if (items_.empty()) return false;
    *item = std::move(items_.front());
    items_.pop_front();
    ++popped_;
    changed_.notify_all();
    return true;
  }

  void WaitUntilPopped(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return popped_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> items_;
  bool started_ = false;
  bool closed_ = false;
  int popped_ = 0;
};

EncodableValue AnswerTo(int32_t number) { return EncodableValue(std::to_string(number) + " done"); }

TEST(BinaryMessengerShutdownTest, TypedRepliesFromWorkersWhileTheRegistrarGoesAway) {
  constexpr int kRounds = 10;
  constexpr int kMessages = 200;
  constexpr int kWorkers = 4;
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance();

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    stand_in::ResetDartSide();
    auto engine = std::make_unique<FlutterEngine>(EngineProject(L"data"));
    PluginRegistrarWindows* registrar = RegistrarManager::GetInstance()->GetWindowsRegistrar(
        engine->GetPluginRegistrar("ShutdownTestPlugin"));
    ASSERT_NE(registrar, nullptr);

    // Each message goes to two workers, through two copies of its reply: the
    // copies race each other as well as the shutdown.
    AnswerQueue queue;
    MessageChannel channel(registrar->GetMessenger(), "shutdown-test", &codec);
    channel.SetValueHandler([&queue](const EncodableValue& message, const ValueReply& reply) {
      const int32_t number = std::get<int32_t>(message);
      queue.Push({number, reply});
      queue.Push({number, reply});
    });

    testing::internal::CaptureStderr();  // the losers' duplicate-response lines
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
      workers.emplace_back([&queue] {
        AnswerQueue::Item item;
        while (queue.Pop(&item)) {
          item.reply(AnswerTo(item.number));
          item.reply = nullptr;  // the last copy may go here, after the engine
        }
      });
    }
    std::vector<std::shared_ptr<const stand_in::Response>> responses;
    for (int32_t i = 0; i < kMessages; ++i) {
      responses.push_back(
          stand_in::DeliverMessage("shutdown-test", *codec.EncodeMessage(EncodableValue(i))));
      ASSERT_NE(responses.back(), nullptr);
    }
    // Each round shuts down at another point of the answering.
    queue.Start();
    queue.WaitUntilPopped(2 * kMessages * round / kRounds);
    engine.reset();  // destroys the registrar, its messenger and the handler
    queue.Close();
    for (std::thread& worker : workers) worker.join();
    testing::internal::GetCapturedStderr();

    int64_t answered = 0;
    for (int32_t i = 0; i < kMessages; ++i) {
      if (!responses[i]->answered()) continue;
      ++answered;
      const std::vector<uint8_t> bytes = responses[i]->bytes();
      std::unique_ptr<EncodableValue> value = codec.DecodeMessage(bytes.data(), bytes.size());
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(*value, AnswerTo(i)) << "message " << i;
    }
    const stand_in::Counters counters = stand_in::GetCounters();
    EXPECT_EQ(counters.responses_sent, answered);
    EXPECT_EQ(counters.duplicate_responses, 0);
    EXPECT_EQ(counters.unknown_responses, 0);
    EXPECT_EQ(counters.responses_after_shutdown, 0);
    EXPECT_EQ(counters.stale_handle_calls, 0);
    EXPECT_EQ(counters.messenger_add_refs, kMessages);
    EXPECT_EQ(counters.messenger_releases, kMessages);
  }
  stand_in::ResetDartSide();
}

}  // namespace
}  // namespace flutter
