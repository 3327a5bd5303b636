#include "flutter/binary_messenger_impl.h"

#include <exception>
#include <iostream>
#include <memory>
#include <utility>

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
  bool SendOnce(const uint8_t* reply, size_t reply_size) {
    bool first = true;
    FlutterDesktopMessengerRef lock = FlutterDesktopMessengerLock(messenger_);
    if (!FlutterDesktopMessengerIsAvailable(messenger_)) {
      // The engine has shut down; nobody is waiting for the answer.
    } else if (response_handle_ == nullptr) {
      first = false;
    } else {
      FlutterDesktopMessengerSendResponse(messenger_, response_handle_, reply, reply_size);
      response_handle_ = nullptr;
    }
    if (lock != nullptr) {
      FlutterDesktopMessengerUnlock(lock);
    }
    return first;
  }

  FlutterDesktopMessengerRef messenger_;
  // Null once the response has been sent. Read and written under the lock.
  const FlutterDesktopMessageResponseHandle* response_handle_;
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
    : messenger_(messenger) {}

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
  entry.handler = std::move(shared);  // a running old handler lives on in its delivery
  FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(), DispatchIncoming, &entry);
}

void BinaryMessengerImpl::DispatchIncoming(FlutterDesktopMessengerRef messenger,
                                           const FlutterDesktopMessage* message,
                                           void* user_data) {
  // A handler that throws (memory that ran out included) is reported, and its
  // message answered with an empty response unless it was answered already:
  // the Dart side must not wait for ever.
  std::shared_ptr<ResponseState> state;
  try {
    state = std::make_shared<ResponseState>(messenger, message->response_handle);
    ByteReply reply = [state](const uint8_t* bytes, size_t size) { state->Respond(bytes, size); };
    // A copy of the holder, not a reference into the entry: the handler may
    // replace or remove itself (erasing the entry) while it runs.
    const std::shared_ptr<const ByteHandler> handler =
        static_cast<const HandlerEntry*>(user_data)->handler;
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
