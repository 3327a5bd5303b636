/*
 * Exercises the messenger through the public C functions, with stand_in's functions playing the
 * Dart side. Each test gets a fresh engine and its messenger; messages go in through
 * DeliverMessage, a C callback records or echoes them, and the answer is read from the returned
 * response. The other direction sends natively and pumps the run loop to get the reply. Tests on
 * shutdown take a reference of their own before they destroy the engine, because the fixture's
 * pointer does not keep the messenger alive. Many checks compare exact counter values, so an extra
 * call in a test changes what it must expect.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "flutter/flutter_windows.h"
#include "gtest/gtest.h"
#include "stand_in_engine/dart_side.h"

namespace {

using std::chrono::milliseconds;

// Owns one engine without a view controller, so FlutterDesktopEngineDestroy is the right way to
// end it.
class MessengerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first, so that counters and settings changed by an earlier test do not reach this one.
    stand_in::ResetDartSide();
    FlutterDesktopEngineProperties properties{};
    properties.assets_path = L"assets";
    properties.dart_entrypoint = "";
    engine_ = FlutterDesktopEngineCreate(&properties);
    ASSERT_NE(engine_, nullptr);
    messenger_ = FlutterDesktopEngineGetMessenger(engine_);
    ASSERT_NE(messenger_, nullptr);
  }
  void TearDown() override {
    if (engine_ != nullptr) FlutterDesktopEngineDestroy(engine_);
    // Runs tasks the test left queued, so they do not run in the middle of the next test.
    stand_in::PumpRunLoop();
  }

  // For tests that end the engine themselves. Clearing engine_ keeps TearDown from destroying it a
  // second time, which would count as a stale handle.
  void DestroyEngine() {
    ASSERT_TRUE(FlutterDesktopEngineDestroy(engine_));
    engine_ = nullptr;
  }

  FlutterDesktopEngineRef engine_ = nullptr;
  // Borrowed from the engine: after DestroyEngine it may be used only if the test took a reference
  // with AddRef.
  FlutterDesktopMessengerRef messenger_ = nullptr;
};

// What a callback saw, and the handle it keeps for answering later.
struct Received {
  std::vector<std::string> channels;
  std::vector<std::vector<uint8_t>> messages;
  // Kept apart from messages, where a null message and an empty one look the same.
  std::vector<bool> null_message;
  // Holds the latest message's handle only, so a test with several messages must save it after
  // each delivery.
  const FlutterDesktopMessageResponseHandle* handle = nullptr;
  FlutterDesktopMessengerRef messenger = nullptr;
};

// Copies what it needs, as the message is valid only during the call, and does not answer.
void Record(FlutterDesktopMessengerRef messenger, const FlutterDesktopMessage* message,
            void* data) {
  auto* received = static_cast<Received*>(data);
  received->channels.push_back(message->channel);
  received->null_message.push_back(message->message == nullptr);
  received->messages.emplace_back(message->message, message->message + message->message_size);
  received->handle = message->response_handle;
  received->messenger = messenger;
}

// Answers from inside the callback, so the response is complete by the time DeliverMessage
// returns.
void Echo(FlutterDesktopMessengerRef messenger, const FlutterDesktopMessage* message, void*) {
  FlutterDesktopMessengerSendResponse(messenger, message->response_handle, message->message,
                                      message->message_size);
}

TEST_F(MessengerTest, DeliversToTheRegisteredCallbackUntilItIsRemoved) {
  Received received;
  // Only its address matters: it tells the first registration's user_data from the second's.
  int other = 0;
  FlutterDesktopMessengerSetCallback(messenger_, "a", Record, &other);
  FlutterDesktopMessengerSetCallback(messenger_, "a", Record, &received);  // replaces
  EXPECT_TRUE(stand_in::CallbackOn("a").registered);
  EXPECT_EQ(stand_in::CallbackOn("a").user_data, &received);
  EXPECT_FALSE(stand_in::CallbackOn("b").registered);

  ASSERT_NE(stand_in::DeliverMessage("a", {1, 2, 3}), nullptr);
  ASSERT_NE(stand_in::DeliverMessage("a", {}), nullptr);
  ASSERT_EQ(received.channels, (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(received.messages[0], (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(received.null_message[1]) << "an empty message arrives as (null, 0)";
  EXPECT_EQ(received.messenger, messenger_);

  FlutterDesktopMessengerSetCallback(messenger_, "a", nullptr, nullptr);
  FlutterDesktopMessengerSetCallback(messenger_, "never-set", nullptr, nullptr);
  EXPECT_FALSE(stand_in::CallbackOn("a").registered);
  EXPECT_EQ(stand_in::DeliverMessage("a", {1}), nullptr);
  // Two registrations and two removals; removing the channel that was never set counts as well.
  EXPECT_EQ(stand_in::GetCounters().set_callback_calls, 4);
}

TEST_F(MessengerTest, ResponsesReachTheDartSideOnceAndBadHandlesAreCounted) {
  FlutterDesktopMessengerSetCallback(messenger_, "echo", Echo, nullptr);
  auto echoed = stand_in::DeliverMessage("echo", {7, 8});
  ASSERT_NE(echoed, nullptr);
  EXPECT_TRUE(echoed->answered());
  EXPECT_EQ(echoed->bytes(), (std::vector<uint8_t>{7, 8}));

  Received received;
  FlutterDesktopMessengerSetCallback(messenger_, "later", Record, &received);
  auto later = stand_in::DeliverMessage("later", {1});
  EXPECT_FALSE(later->answered());
  const uint8_t first[] = {5};
  const uint8_t second[] = {6};
  FlutterDesktopMessengerSendResponse(messenger_, received.handle, first, 1);
  FlutterDesktopMessengerSendResponse(messenger_, received.handle, second, 1);
  auto* never_given =
      reinterpret_cast<const FlutterDesktopMessageResponseHandle*>(uintptr_t{999999});
  FlutterDesktopMessengerSendResponse(messenger_, never_given, first, 1);
  FlutterDesktopMessengerSendResponse(messenger_, nullptr, first, 1);

  EXPECT_EQ(later->bytes(), (std::vector<uint8_t>{5}))
      << "the second answer must not replace the first";
  stand_in::Counters counters = stand_in::GetCounters();
  // The echo and the first late answer were sent. The repeated answer is the duplicate, and the
  // made-up handle and the null one are the two unknown.
  EXPECT_EQ(counters.responses_sent, 2);
  EXPECT_EQ(counters.duplicate_responses, 1);
  EXPECT_EQ(counters.unknown_responses, 2);
}

// An answer of no bytes must be told apart from no answer at all, so answered() has to be true
// while bytes() is empty.
TEST_F(MessengerTest, AnEmptyResponseIsAnAnswer) {
  Received received;
  FlutterDesktopMessengerSetCallback(messenger_, "c", Record, &received);
  auto response = stand_in::DeliverMessage("c", {1});
  FlutterDesktopMessengerSendResponse(messenger_, received.handle, nullptr, 0);
  EXPECT_TRUE(response->answered());
  EXPECT_TRUE(response->bytes().empty());
}

// The way a channel reply answers from another thread: lock, check, send, unlock.
void AnswerLikeAReply(FlutterDesktopMessengerRef messenger,
                      const FlutterDesktopMessageResponseHandle* handle, uint8_t byte) {
  // The lock spans both the check and the send, so shutdown cannot come between them. The calls
  // inside take the same lock again, which works because it is recursive.
  FlutterDesktopMessengerRef token = FlutterDesktopMessengerLock(messenger);
  if (FlutterDesktopMessengerIsAvailable(messenger)) {
    FlutterDesktopMessengerSendResponse(messenger, handle, &byte, 1);
  }
  FlutterDesktopMessengerUnlock(token);
}

TEST_F(MessengerTest, RepliesMayComeFromOtherThreads) {
  Received received;
  FlutterDesktopMessengerSetCallback(messenger_, "c", Record, &received);
  std::vector<std::shared_ptr<const stand_in::Response>> responses;
  std::vector<const FlutterDesktopMessageResponseHandle*> handles;
  for (uint8_t i = 0; i < 8; ++i) {
    responses.push_back(stand_in::DeliverMessage("c", {i}));
    // Record has already run when DeliverMessage returns, so received.handle belongs to message i
    // here.
    handles.push_back(received.handle);
  }
  FlutterDesktopMessengerRef held = FlutterDesktopMessengerAddRef(messenger_);
  std::vector<std::thread> repliers;
  for (uint8_t i = 0; i < 8; ++i) {
    repliers.emplace_back(
        [&, i] { AnswerLikeAReply(held, handles[i], static_cast<uint8_t>(i + 100)); });
  }
  for (auto& replier : repliers) replier.join();
  FlutterDesktopMessengerRelease(held);
  for (uint8_t i = 0; i < 8; ++i) {
    // The time limit turns a lost answer into a failure instead of a hang.
    ASSERT_TRUE(responses[i]->WaitFor(milliseconds(5000)));
    EXPECT_EQ(responses[i]->bytes(), (std::vector<uint8_t>{static_cast<uint8_t>(i + 100)}));
  }
  EXPECT_EQ(stand_in::GetCounters().responses_sent, 8);
}

TEST_F(MessengerTest, ACountedMessengerOutlivesItsEngineButIsNoLongerAvailable) {
  Received received;
  FlutterDesktopMessengerSetCallback(messenger_, "c", Record, &received);
  auto response = stand_in::DeliverMessage("c", {1});
  FlutterDesktopMessengerRef held = FlutterDesktopMessengerAddRef(messenger_);
  EXPECT_TRUE(FlutterDesktopMessengerIsAvailable(held));
  DestroyEngine();

  EXPECT_FALSE(FlutterDesktopMessengerIsAvailable(held));
  // Finds the messenger unavailable and never calls SendResponse, so only the direct call below
  // adds to responses_after_shutdown, making it 1.
  AnswerLikeAReply(held, received.handle, 1);  // sends nothing
  const uint8_t byte = 2;
  FlutterDesktopMessengerSendResponse(held, received.handle, &byte, 1);  // a careless caller
  EXPECT_FALSE(FlutterDesktopMessengerSend(held, "c", &byte, 1));
  EXPECT_FALSE(response->answered());
  FlutterDesktopMessengerRelease(held);

  stand_in::Counters counters = stand_in::GetCounters();
  EXPECT_EQ(counters.responses_after_shutdown, 1);
  // Compares one with one: the engine's own reference is given up internally and does not pass
  // through the counted functions.
  EXPECT_EQ(counters.messenger_add_refs, counters.messenger_releases);
  EXPECT_EQ(counters.stale_handle_calls, 0);
  // Freed now: using it again is caught, not followed.
  EXPECT_FALSE(FlutterDesktopMessengerIsAvailable(held));
  EXPECT_EQ(stand_in::GetCounters().stale_handle_calls, 1);
}

// The replier holds the lock while this thread destroys the engine. If shutdown did not wait, the
// messenger would very likely be unavailable by the time the replier looks, some 50 ms later.
TEST_F(MessengerTest, EngineShutdownWaitsForAHeldLock) {
  FlutterDesktopMessengerRef held = FlutterDesktopMessengerAddRef(messenger_);
  std::atomic<bool> locked{false};
  std::atomic<bool> release{false};
  std::atomic<bool> available_while_locked{false};
  std::thread replier([&] {
    FlutterDesktopMessengerRef token = FlutterDesktopMessengerLock(held);
    locked = true;
    while (!release) std::this_thread::yield();
    available_while_locked = FlutterDesktopMessengerIsAvailable(held);
    FlutterDesktopMessengerUnlock(token);
  });
  while (!locked) std::this_thread::yield();
  // A third thread has to let the replier go, because this one is blocked inside DestroyEngine.
  std::thread releaser([&] {
    std::this_thread::sleep_for(milliseconds(50));
    release = true;
  });
  DestroyEngine();  // blocks until the replier unlocks
  releaser.join();
  replier.join();
  EXPECT_TRUE(available_while_locked) << "shutdown went ahead while the messenger was locked";
  EXPECT_FALSE(FlutterDesktopMessengerIsAvailable(held));
  FlutterDesktopMessengerRelease(held);
}

struct ReplyRecord {
  int calls = 0;
  std::vector<uint8_t> bytes;
};

// Counts calls separately from bytes, so a reply with no data can be told from a reply that never
// came.
void RecordReply(const uint8_t* data, size_t size, void* user_data) {
  auto* record = static_cast<ReplyRecord*>(user_data);
  ++record->calls;
  if (data != nullptr) record->bytes.assign(data, data + size);
}

TEST_F(MessengerTest, NativeSendsReachTheDartSideAndItsAnswerComesFromTheRunLoop) {
  // Answers with the channel name followed by the message, so channel "ab" with byte 9 gives 'a',
  // 'b', 9 and shows that both reached the responder.
  stand_in::SetDartResponder([](const std::string& channel, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> answer(channel.begin(), channel.end());
    answer.insert(answer.end(), bytes.begin(), bytes.end());
    return answer;
  });
  const uint8_t message[] = {9};
  ReplyRecord reply;
  EXPECT_TRUE(FlutterDesktopMessengerSend(messenger_, "plain", message, 1));
  EXPECT_TRUE(
      FlutterDesktopMessengerSendWithReply(messenger_, "ab", message, 1, RecordReply, &reply));
  EXPECT_EQ(reply.calls, 0) << "the answer comes later, not inside the send";
  stand_in::PumpRunLoop();
  EXPECT_EQ(reply.calls, 1);
  EXPECT_EQ(reply.bytes, (std::vector<uint8_t>{'a', 'b', 9}));

  std::vector<stand_in::NativeSend> sends = stand_in::NativeSends();
  // Both sends are recorded in the order they were made, with or without a reply.
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[0].channel, "plain");
  EXPECT_FALSE(sends[0].with_reply);
  EXPECT_EQ(sends[1].bytes, (std::vector<uint8_t>{9}));
  EXPECT_TRUE(sends[1].with_reply);
}

TEST_F(MessengerTest, RefusedSendsNeverCallTheReply) {
  stand_in::SetRefuseSends(true);
  ReplyRecord reply;
  const uint8_t message[] = {1};
  EXPECT_FALSE(FlutterDesktopMessengerSend(messenger_, "c", message, 1));
  EXPECT_FALSE(
      FlutterDesktopMessengerSendWithReply(messenger_, "c", message, 1, RecordReply, &reply));
  // Pumping gives a wrongly queued reply the chance to run, so the zero below means that none was
  // posted.
  stand_in::PumpRunLoop();
  EXPECT_EQ(reply.calls, 0);
  EXPECT_TRUE(stand_in::NativeSends().empty());
}

TEST_F(MessengerTest, UnansweredMessagesAreDroppedAtShutdown) {
  Received received;
  FlutterDesktopMessengerSetCallback(messenger_, "c", Record, &received);
  // Weak, so the test itself does not keep the response alive. It expires once shutdown has
  // dropped the stored sink.
  std::weak_ptr<const stand_in::Response> response = stand_in::DeliverMessage("c", {1});
  DestroyEngine();
  EXPECT_TRUE(response.expired()) << "the engine still holds the Dart side's pending answer";
}

}  // namespace
