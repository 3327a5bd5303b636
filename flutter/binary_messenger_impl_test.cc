#include "flutter/binary_messenger_impl.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "flutter/engine_project.h"
#include "flutter/flutter_engine.h"
#include "stand_in_engine/dart_side.h"

namespace flutter {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kDuplicateLine[] =
    "Error: Response can be set only once. Ignoring duplicate response.\n";

// One running stand-in engine per test, with the messenger the engine
// wrapper made over it.
class BinaryMessengerImplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stand_in::ResetDartSide();
    engine_ = std::make_unique<FlutterEngine>(EngineProject(L"data"));
  }
  void TearDown() override {
    engine_.reset();
    stand_in::ResetDartSide();
  }

  BinaryMessenger& messenger() { return *engine_->messenger(); }

  // Installs a handler on "test" that keeps the reply it is given.
  void KeepReplyOn(const std::string& channel) {
    messenger().SetHandler(channel, [this](const uint8_t*, size_t, ByteReply reply) {
      kept_reply_ = std::move(reply);
    });
  }

  std::unique_ptr<FlutterEngine> engine_;
  ByteReply kept_reply_;
};

TEST_F(BinaryMessengerImplTest, HandlerReceivesTheMessageAndItsAnswerGoesBack) {
  Bytes received;
  messenger().SetHandler("echo", [&](const uint8_t* message, size_t size, ByteReply reply) {
    received.assign(message, message + size);
    const uint8_t answer[] = {9, 8};
    reply(answer, sizeof(answer));
  });

  auto response = stand_in::DeliverMessage("echo", {1, 2, 3});

  ASSERT_NE(response, nullptr);
  EXPECT_EQ(received, (Bytes{1, 2, 3}));
  EXPECT_TRUE(response->answered());
  EXPECT_EQ(response->bytes(), (Bytes{9, 8}));
  EXPECT_EQ(stand_in::GetCounters().responses_sent, 1);
}

TEST_F(BinaryMessengerImplTest, EmptyMessageAndEmptyAnswerAreValid) {
  bool saw_null = false;
  messenger().SetHandler("empty", [&](const uint8_t* message, size_t size, ByteReply reply) {
    saw_null = message == nullptr && size == 0;
    reply(nullptr, 0);
  });

  auto response = stand_in::DeliverMessage("empty", {});

  ASSERT_NE(response, nullptr);
  EXPECT_TRUE(saw_null);
  EXPECT_TRUE(response->answered());
  EXPECT_TRUE(response->bytes().empty());
}

TEST_F(BinaryMessengerImplTest, ReplacingAHandlerReusesItsEntry) {
  int first_calls = 0;
  int second_calls = 0;
  messenger().SetHandler("c", [&](const uint8_t*, size_t, ByteReply) { ++first_calls; });
  void* first_data = stand_in::CallbackOn("c").user_data;
  messenger().SetHandler("c", [&](const uint8_t*, size_t, ByteReply) { ++second_calls; });

  stand_in::DeliverMessage("c", {0});

  EXPECT_EQ(first_calls, 0);
  EXPECT_EQ(second_calls, 1);
  EXPECT_EQ(stand_in::CallbackOn("c").user_data, first_data);
  EXPECT_EQ(stand_in::GetCounters().set_callback_calls, 2);
}

TEST_F(BinaryMessengerImplTest, RemovingAHandlerUnregistersTheChannel) {
  messenger().SetHandler("c", [](const uint8_t*, size_t, ByteReply) {});
  messenger().SetHandler("c", nullptr);

  EXPECT_FALSE(stand_in::CallbackOn("c").registered);
  EXPECT_EQ(stand_in::DeliverMessage("c", {0}), nullptr);
}

TEST_F(BinaryMessengerImplTest, RemovingFromAChannelWithoutHandlerStillTellsTheEngine) {
  messenger().SetHandler("never-set", nullptr);

  EXPECT_EQ(stand_in::GetCounters().set_callback_calls, 1);
  EXPECT_FALSE(stand_in::CallbackOn("never-set").registered);
}

TEST_F(BinaryMessengerImplTest, OtherChannelsKeepTheirHandlers) {
  int calls = 0;
  messenger().SetHandler("a", [&](const uint8_t*, size_t, ByteReply) { ++calls; });
  messenger().SetHandler("b", [](const uint8_t*, size_t, ByteReply) {});
  messenger().SetHandler("b", nullptr);

  stand_in::DeliverMessage("a", {0});

  EXPECT_EQ(calls, 1);
}

// Set when the captures of a handler holding a CaptureToken() are destroyed:
// whether an answer had been sent by then. Empty while they live.
std::optional<bool> answered_before_captures_died;

std::shared_ptr<int> CaptureToken() {
  return std::shared_ptr<int>(new int(0), [](int* token) {
    delete token;
    answered_before_captures_died = stand_in::GetCounters().responses_sent > 0;
  });
}

// A handler may remove or replace handlers, its own included, while it runs
// (a one-shot handler removes itself). It finishes with what it captured, used
// here after the change, and its captures live until it has returned; the
// next message goes to whatever is installed then. Replacing keeps the entry
// the engine was handed.
TEST_F(BinaryMessengerImplTest, HandlerMayChangeHandlersWhileItRuns) {
  struct Case {
    const char* name;
    const char* changed;  // "running" is the running handler's own channel
    bool replace;         // replace the handler, or remove it
  };
  const Case cases[] = {
      {"removes its own", "running", false},
      {"replaces its own", "running", true},
      {"removes another channel's", "other", false},
      {"replaces another channel's", "other", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stand_in::ResetDartSide();
    const auto answer_with = [](std::string text) {
      return [text](const uint8_t*, size_t, ByteReply reply) {
        reply(reinterpret_cast<const uint8_t*>(text.data()), text.size());
      };
    };
    messenger().SetHandler("other", answer_with("other's first"));
    // Captures enough to live on the heap, as most handlers do.
    messenger().SetHandler(
        "running", [this, c, answer_with, answer = std::string(64, 'a'), token = CaptureToken()](
                       const uint8_t*, size_t, ByteReply reply) {
          if (c.replace) {
            messenger().SetHandler(c.changed, answer_with(std::string(c.changed) + "'s second"));
          } else {
            messenger().SetHandler(c.changed, nullptr);
          }
          reply(reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
        });
    void* changed_data = stand_in::CallbackOn(c.changed).user_data;
    answered_before_captures_died.reset();  // the previous case's handler is gone

    auto response = stand_in::DeliverMessage("running", {1});

    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->bytes(), Bytes(64, 'a'));
    EXPECT_EQ(stand_in::GetCounters().responses_sent, 1);
    if (std::string(c.changed) == "running") {
      // Gone once the delivery is over, and not before it answered.
      ASSERT_TRUE(answered_before_captures_died.has_value());
      EXPECT_TRUE(*answered_before_captures_died);
    } else {
      EXPECT_FALSE(answered_before_captures_died.has_value());
    }
    auto next = stand_in::DeliverMessage(c.changed, {2});
    if (c.replace) {
      ASSERT_NE(next, nullptr);
      const std::string expected = std::string(c.changed) + "'s second";
      EXPECT_EQ(next->bytes(), Bytes(expected.begin(), expected.end()));
      EXPECT_EQ(stand_in::CallbackOn(c.changed).user_data, changed_data);
    } else {
      EXPECT_EQ(next, nullptr);
      EXPECT_FALSE(stand_in::CallbackOn(c.changed).registered);
    }
    if (std::string(c.changed) != "running") {
      EXPECT_TRUE(stand_in::CallbackOn("running").registered);
    }
  }
}

// The answer of one message is shared by every copy of its reply: only the
// first call through any copy reaches the engine.
TEST_F(BinaryMessengerImplTest, SecondAnswerIsIgnoredThroughAnyCopy) {
  struct Case {
    const char* name;
    bool through_copy;
  };
  for (const Case& c : {Case{"same copy", false}, Case{"another copy", true}}) {
    SCOPED_TRACE(c.name);
    stand_in::ResetDartSide();
    KeepReplyOn("twice");
    auto response = stand_in::DeliverMessage("twice", {1});
    ASSERT_TRUE(kept_reply_);
    ByteReply copy = kept_reply_;  // made before the first answer

    const uint8_t first[] = {1};
    const uint8_t second[] = {2};
    ::testing::internal::CaptureStderr();
    kept_reply_(first, 1);
    std::string after_first = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    (c.through_copy ? copy : kept_reply_)(second, 1);
    std::string after_second = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(after_first, "");
    EXPECT_EQ(after_second, kDuplicateLine);
    EXPECT_EQ(response->bytes(), (Bytes{1}));
    stand_in::Counters counters = stand_in::GetCounters();
    EXPECT_EQ(counters.responses_sent, 1);
    EXPECT_EQ(counters.duplicate_responses, 0);
    kept_reply_ = nullptr;
  }
}

TEST_F(BinaryMessengerImplTest, AnswerAfterEngineShutdownIsDroppedSilently) {
  KeepReplyOn("late");
  auto response = stand_in::DeliverMessage("late", {1});
  engine_.reset();

  const uint8_t answer[] = {7};
  ::testing::internal::CaptureStderr();
  kept_reply_(answer, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  stand_in::Counters counters = stand_in::GetCounters();
  EXPECT_EQ(counters.responses_sent, 0);
  EXPECT_EQ(counters.responses_after_shutdown, 0);
  EXPECT_EQ(counters.stale_handle_calls, 0);
  EXPECT_EQ(counters.messenger_add_refs, 1);
  EXPECT_EQ(counters.messenger_releases, 0);  // the reply still holds it

  kept_reply_ = nullptr;
  EXPECT_EQ(stand_in::GetCounters().messenger_releases, 1);
}

TEST_F(BinaryMessengerImplTest, UnansweredReplyReleasesTheMessengerWhenTheLastCopyGoes) {
  KeepReplyOn("unanswered");
  auto response = stand_in::DeliverMessage("unanswered", {1});
  ByteReply copy = kept_reply_;

  kept_reply_ = nullptr;
  EXPECT_EQ(stand_in::GetCounters().messenger_releases, 0);
  copy = nullptr;

  EXPECT_FALSE(response->answered());
  stand_in::Counters counters = stand_in::GetCounters();
  EXPECT_EQ(counters.messenger_add_refs, 1);
  EXPECT_EQ(counters.messenger_releases, 1);
  EXPECT_EQ(counters.responses_sent, 0);
}

TEST_F(BinaryMessengerImplTest, SendWithoutReplyUsesThePlainSend) {
  const uint8_t message[] = {4, 5};
  messenger().Send("out", message, sizeof(message), nullptr);

  std::vector<stand_in::NativeSend> sends = stand_in::NativeSends();
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].channel, "out");
  EXPECT_EQ(sends[0].bytes, (Bytes{4, 5}));
  EXPECT_FALSE(sends[0].with_reply);
}

TEST_F(BinaryMessengerImplTest, SendWithReplyGetsTheDartSideAnswerOnce) {
  stand_in::SetDartResponder([](const std::string&, const Bytes& bytes) {
    Bytes answer = bytes;
    answer.push_back(0xAA);
    return answer;
  });
  int calls = 0;
  Bytes answer;
  const uint8_t message[] = {1};
  messenger().Send("ask", message, 1, [&](const uint8_t* reply, size_t size) {
    ++calls;
    answer.assign(reply, reply + size);
  });
  stand_in::PumpRunLoop();

  EXPECT_EQ(calls, 1);
  EXPECT_EQ(answer, (Bytes{1, 0xAA}));
  ASSERT_EQ(stand_in::NativeSends().size(), 1u);
  EXPECT_TRUE(stand_in::NativeSends()[0].with_reply);
}

// The heap copy of a refused send's reply is freed at once (LeakSanitizer
// would report it otherwise) and the reply is never called.
TEST_F(BinaryMessengerImplTest, RefusedSendDropsTheReplyUncalled) {
  stand_in::SetRefuseSends(true);
  auto alive = std::make_shared<int>(0);
  bool called = false;
  messenger().Send("refused", nullptr, 0,
                   [&called, alive](const uint8_t*, size_t) { called = true; });
  stand_in::PumpRunLoop();

  EXPECT_FALSE(called);
  EXPECT_EQ(alive.use_count(), 1);
}

// Nothing a handler throws unwinds into the engine: one line says what, and a
// message the handler has not answered yet gets an empty response, so that
// the Dart side does not wait for ever.
TEST_F(BinaryMessengerImplTest, HandlerThatThrowsIsReportedAndItsMessageAnswered) {
  const struct {
    const char* name;
    bool answers_first;
    void (*fail)();
    const char* line;
  } cases[] = {
      {"out of memory", false, [] { throw std::bad_alloc(); },
       "Error: Exception in a platform message handler: std::bad_alloc\n"},
      {"out of memory after answering", true, [] { throw std::bad_alloc(); },
       "Error: Exception in a platform message handler: std::bad_alloc\n"},
      {"not a std::exception", false, [] { throw 7; },
       "Error: Exception in a platform message handler: unknown exception\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stand_in::ResetDartSide();
    messenger().SetHandler("throws", [&c](const uint8_t*, size_t, ByteReply reply) {
      const uint8_t answer[] = {5};
      if (c.answers_first) reply(answer, sizeof(answer));
      c.fail();
    });

    std::shared_ptr<const stand_in::Response> response;
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(response = stand_in::DeliverMessage("throws", {1}));
    std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(errors, c.line);
    ASSERT_NE(response, nullptr);
    EXPECT_TRUE(response->answered());
    EXPECT_EQ(response->bytes(), c.answers_first ? Bytes{5} : Bytes{});
    stand_in::Counters counters = stand_in::GetCounters();
    EXPECT_EQ(counters.responses_sent, 1);
    EXPECT_EQ(counters.messenger_add_refs, counters.messenger_releases);
  }
}

// Nor does anything that the reply to a native send throws.
TEST_F(BinaryMessengerImplTest, ReplyToASendThatThrowsIsReported) {
  const uint8_t message[] = {1};
  messenger().Send("ask", message, 1, [](const uint8_t*, size_t) { throw std::bad_alloc(); });

  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(stand_in::PumpRunLoop());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error: Exception in the reply to a platform message: std::bad_alloc\n");
}

}  // namespace
}  // namespace flutter
