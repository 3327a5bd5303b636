#include "flutter/binary_messenger_impl.h"

#include <exception>
#include <iostream>
#include <memory>
#include <utility>

#include "flutter/session_recorder_internal.h"

namespace flutter {

namespace {

// The answer to one incoming message, shared by every copy of its ByteReply.
// It holds a counted reference to the engine messenger, so that a reply kept
// past the engine's shutdown can still ask whether the messenger is there.
class ResponseState {
 public:
  ResponseState(FlutterDesktopMessengerRef messenger,
                const FlutterDesktopMessageResponseHandle* response_handle)
      : messenger_(FlutterDesktopMessengerAddRef(messenger)), response_handle_(response_handle) {}
  ~ResponseState() { FlutterDesktopMessengerRelease(messenger_); }

  ResponseState(const ResponseState&) = delete;
  ResponseState& operator=(const ResponseState&) = delete;

  // The message is message `number` of `recorder`, which records the reply.
  void RecordInto(std::shared_ptr<SessionRecorder> recorder, uint64_t number) {
    recorder_ = std::move(recorder);
    message_number_ = number;
  }

  // Sends the response once; a second one, through any copy, is reported.
  void Respond(const uint8_t* reply, size_t reply_size) {
    if (!SendOnce(reply, reply_size)) {
      std::cerr << "Error: Response can be set only once. Ignoring duplicate response."
                << std::endl;
    }
  }

  // An empty response, unless the message has been answered already.
  void RespondEmptyIfUnanswered() { SendOnce(nullptr, 0); }

 private:
  // Sends the response unless it has been sent (then returns false). The
  // engine's lock covers the availability check, the used-handle check and
  // the send: a reply may run on any thread, and the engine frees the handle
  // once it is answered, so a second send on it would be a use after free.
  // Only a response really sent is recorded, and outside the lock: the file
  // may be slow.
  bool SendOnce(const uint8_t* reply, size_t reply_size) {
    bool first = true;
    bool sent = false;
    uint64_t numbered = 0;
    FlutterDesktopMessengerRef lock = FlutterDesktopMessengerLock(messenger_);
    if (!FlutterDesktopMessengerIsAvailable(messenger_)) {
      // The engine has shut down; nobody is waiting for the answer.
    } else if (response_handle_ == nullptr) {
      first = false;
    } else {
      FlutterDesktopMessengerSendResponse(messenger_, response_handle_, reply, reply_size);
      response_handle_ = nullptr;
      sent = true;
      if (recorder_ != nullptr) numbered = recorder_->messages_numbered();
    }
    if (lock != nullptr) {
      FlutterDesktopMessengerUnlock(lock);
    }
    if (sent && recorder_ != nullptr) {
      recorder_->RecordReply(message_number_, numbered, reply, reply_size);
    }
    return first;
  }

  FlutterDesktopMessengerRef messenger_;
  // Null once the response has been sent. Read and written under the lock.
  const FlutterDesktopMessageResponseHandle* response_handle_;
  // Set before the handler runs, read-only afterwards; null when the message
  // is not recorded.
  std::shared_ptr<SessionRecorder> recorder_;
  uint64_t message_number_ = 0;
};

// What the engine's callbacks say about an exception they stop: nothing may
// unwind into the engine.
void ReportException(const char* where) {
  std::cerr << "Error: Exception in " << where << ": ";
  try {
    throw;
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << std::endl;
  } catch (...) {
    std::cerr << "unknown exception" << std::endl;
  }
}

// Called by the engine with the answer to a message sent with a reply; owns
// the heap copy of that reply.
void DeliverReply(const uint8_t* reply, size_t reply_size, void* user_data) {
  std::unique_ptr<ByteReply> byte_reply(static_cast<ByteReply*>(user_data));
  try {
    (*byte_reply)(reply, reply_size);
  } catch (...) {
    ReportException("the reply to a platform message");
  }
}

}  // namespace

BinaryMessengerImpl::BinaryMessengerImpl(FlutterDesktopMessengerRef messenger)
    : messenger_(messenger) {
  internal::SetUpProcessSessionRecorder();
}

BinaryMessengerImpl::~BinaryMessengerImpl() = default;

void BinaryMessengerImpl::Send(const std::string& channel, const uint8_t* message,
                               size_t message_size, ByteReply reply) const {
  if (!reply) {
    FlutterDesktopMessengerSend(messenger_, channel.c_str(), message, message_size);
    return;
  }
  auto heap_reply = std::make_unique<ByteReply>(std::move(reply));
  if (FlutterDesktopMessengerSendWithReply(messenger_, channel.c_str(), message, message_size,
                                           DeliverReply, heap_reply.get())) {
    heap_reply.release();  // DeliverReply owns it now.
  }
}

void BinaryMessengerImpl::SetHandler(const std::string& channel, ByteHandler handler) {
  if (!handler) {
    handlers_.erase(channel);
    FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(), nullptr, nullptr);
    return;
  }
  auto shared = std::make_shared<const ByteHandler>(std::move(handler));
  HandlerEntry& entry = handlers_[channel];
  entry.channel = channel;
  entry.handler = std::move(shared);  // a running old handler lives on in its delivery
  FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(), DispatchIncoming, &entry);
}

void BinaryMessengerImpl::DispatchIncoming(FlutterDesktopMessengerRef messenger,
                                           const FlutterDesktopMessage* message, void* user_data) {
  // A handler that throws (memory that ran out included) is reported, and its
  // message answered with an empty response unless it was answered already:
  // the Dart side must not wait for ever.
  const auto* entry = static_cast<const HandlerEntry*>(user_data);
  std::shared_ptr<ResponseState> state;
  try {
    state = std::make_shared<ResponseState>(messenger, message->response_handle);
    if (const std::shared_ptr<SessionRecorder>& recorder =
            internal::ProcessSessionRecorderHolder()) {
      if (uint64_t number =
              recorder->RecordMessage(entry->channel, message->message, message->message_size)) {
        state->RecordInto(recorder, number);
      }
    }
    ByteReply reply = [state](const uint8_t* bytes, size_t size) { state->Respond(bytes, size); };
    // A copy of the holder, not a reference into the entry: the handler may
    // replace or remove itself (erasing the entry) while it runs.
    const std::shared_ptr<const ByteHandler> handler = entry->handler;
    (*handler)(message->message, message->message_size, std::move(reply));
  } catch (...) {
    ReportException("a platform message handler");
    if (state != nullptr) {
      state->RespondEmptyIfUnanswered();
    } else {
      ResponseState(messenger, message->response_handle).RespondEmptyIfUnanswered();
    }
  }
}

}  // namespace flutter
