#include "flutter/message_channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "flutter/encodable_value.h"
#include "flutter/engine_project.h"
#include "flutter/flutter_engine.h"
#include "flutter/heap_test_support.h"
#include "flutter/standard_message_codec.h"
#include "stand_in_engine/dart_side.h"

namespace flutter {
namespace {

using Bytes = std::vector<uint8_t>;

// A codec that can produce no value: the branch the standard codec never
// takes.
class UndecodableCodec : public MessageCodec<EncodableValue> {
 protected:
  std::unique_ptr<EncodableValue> DecodeMessageInternal(const uint8_t*, size_t) const override {
    return nullptr;
  }
  std::unique_ptr<std::vector<uint8_t>> EncodeMessageInternal(
      const EncodableValue&) const override {
    return std::make_unique<std::vector<uint8_t>>();
  }
};

class MessageChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stand_in::ResetDartSide();
    engine_ = std::make_unique<FlutterEngine>(EngineProject(L"data"));
  }
  void TearDown() override {
    engine_.reset();
    stand_in::ResetDartSide();
  }

  const StandardMessageCodec& codec() { return StandardMessageCodec::GetInstance(nullptr); }

  Bytes Encode(const EncodableValue& value) { return *codec().EncodeMessage(value); }

  std::unique_ptr<FlutterEngine> engine_;
};

TEST_F(MessageChannelTest, DecodesTheMessageAndEncodesTheAnswer) {
  EncodableValue received;
  {
    // The channel object may go: the handler stays with the messenger.
    MessageChannel channel(engine_->messenger(), "typed", &codec());
    channel.SetValueHandler([&](const EncodableValue& message, const ValueReply& reply) {
      received = message;
      reply(EncodableValue(std::string("pong")));
    });
  }
  EncodableValue request(
      ValueList{EncodableValue(int32_t{7}), EncodableValue(std::string("ping"))});

  auto response = stand_in::DeliverMessage("typed", Encode(request));

  ASSERT_NE(response, nullptr);
  EXPECT_EQ(received, request);
  EXPECT_EQ(response->bytes(), Encode(EncodableValue(std::string("pong"))));
}

TEST_F(MessageChannelTest, HandlerMayAnswerAfterItReturns) {
  ValueReply kept;
  MessageChannel channel(engine_->messenger(), "later", &codec());
  channel.SetValueHandler([&](const EncodableValue&, const ValueReply& reply) { kept = reply; });

  auto response = stand_in::DeliverMessage("later", Encode(EncodableValue()));
  ASSERT_FALSE(response->answered());
  kept(EncodableValue(true));

  EXPECT_EQ(response->bytes(), Encode(EncodableValue(true)));
}

TEST_F(MessageChannelTest, UndecodableMessageGetsAnEmptyAnswerAndNoHandlerCall) {
  UndecodableCodec undecodable;
  bool handled = false;
  MessageChannel channel(engine_->messenger(), "garbled", &undecodable);
  channel.SetValueHandler([&](const EncodableValue&, const ValueReply&) { handled = true; });

  ::testing::internal::CaptureStderr();
  auto response = stand_in::DeliverMessage("garbled", {0xFF});
  std::string errors = ::testing::internal::GetCapturedStderr();

  EXPECT_FALSE(handled);
  EXPECT_EQ(errors, "Unable to decode message on channel garbled\n");
  ASSERT_NE(response, nullptr);
  EXPECT_TRUE(response->answered());
  EXPECT_TRUE(response->bytes().empty());
}

// A value handler may remove or replace handlers through their channels, its
// own included, while it runs: it finishes with what it captured (used here
// after the change), and the next message goes to whatever is installed then.
TEST_F(MessageChannelTest, HandlerMayChangeHandlersWhileItRuns) {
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
      return
          [text](const EncodableValue&, const ValueReply& reply) { reply(EncodableValue(text)); };
    };
    const MessageChannel other(engine_->messenger(), "other", &codec());
    other.SetValueHandler(answer_with("other's first"));
    const MessageChannel running(engine_->messenger(), "running", &codec());
    const EncodableValue answer(ValueList{EncodableValue(std::string(64, 'a'))});
    running.SetValueHandler([&, c, answer](const EncodableValue&, const ValueReply& reply) {
      const MessageChannel changed(engine_->messenger(), c.changed, &codec());
      if (c.replace) {
        changed.SetValueHandler(answer_with(std::string(c.changed) + "'s second"));
      } else {
        changed.SetValueHandler(nullptr);
      }
      reply(answer);
    });

    auto response = stand_in::DeliverMessage("running", Encode(EncodableValue()));

    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->bytes(), Encode(answer));
    auto next = stand_in::DeliverMessage(c.changed, Encode(EncodableValue()));
    if (c.replace) {
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(next->bytes(), Encode(EncodableValue(std::string(c.changed) + "'s second")));
    } else {
      EXPECT_EQ(next, nullptr);
    }
    if (std::string(c.changed) != "running") {
      EXPECT_TRUE(stand_in::CallbackOn("running").registered);
    }
  }
}

TEST_F(MessageChannelTest, EmptyHandlerUninstalls) {
  MessageChannel channel(engine_->messenger(), "gone", &codec());
  channel.SetValueHandler([](const EncodableValue&, const ValueReply&) {});
  channel.SetValueHandler(nullptr);

  EXPECT_FALSE(stand_in::CallbackOn("gone").registered);
}

// Memory that runs out while a message is decoded never throws into the
// engine's callback: the message is answered as an undecodable one.
TEST_F(MessageChannelTest, OutOfMemoryWhileDecodingAnswersAsUndecodable) {
  bool handled = false;
  MessageChannel channel(engine_->messenger(), "large", &codec());
  channel.SetValueHandler([&](const EncodableValue&, const ValueReply&) { handled = true; });
  // A well-formed list of a million nulls, whose elements need 56 MB.
  Bytes message = {0x0C, 0xFF, 0x40, 0x42, 0x0F, 0x00};
  message.resize(message.size() + 1000000, 0x00);

  std::shared_ptr<const stand_in::Response> response;
  ::testing::internal::CaptureStderr();
  {
    heap_test_support::HeapWatch watch(16 << 20);
    EXPECT_NO_THROW(response = stand_in::DeliverMessage("large", message));
    EXPECT_TRUE(watch.LimitReached());
  }
  std::string errors = ::testing::internal::GetCapturedStderr();

  EXPECT_FALSE(handled);
  EXPECT_EQ(errors, "Unable to decode message on channel large\n");
  ASSERT_NE(response, nullptr);
  EXPECT_TRUE(response->answered());
  EXPECT_TRUE(response->bytes().empty());
}

// An answer that cannot be encoded, here on a thread of the handler's own,
// never throws out of the reply: the Dart side gets an empty response rather
// than waiting for ever.
TEST_F(MessageChannelTest, OutOfMemoryWhileEncodingAnAnswerSendsAnEmptyOne) {
  ValueReply kept;
  MessageChannel channel(engine_->messenger(), "answer", &codec());
  channel.SetValueHandler([&](const EncodableValue&, const ValueReply& reply) { kept = reply; });
  auto response = stand_in::DeliverMessage("answer", Encode(EncodableValue()));
  ASSERT_TRUE(kept);
  const EncodableValue answer(std::string(32 << 20, 'x'));

  ::testing::internal::CaptureStderr();
  {
    heap_test_support::HeapWatch watch(8 << 20);
    std::thread worker([&] { kept(answer); });
    worker.join();
    EXPECT_TRUE(watch.LimitReached());
  }
  std::string errors = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(errors,
            "Unable to encode reply message: std::bad_alloc; sent an empty response instead\n");
  EXPECT_TRUE(response->answered());
  EXPECT_TRUE(response->bytes().empty());
}

}  // namespace
}  // namespace flutter
