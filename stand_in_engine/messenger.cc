// The engine's messenger: channel callbacks, delivery of Dart-side messages
// with response handles, native sends to the Dart side, and the counted,
// lockable messenger object that replies on any thread rely on.
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include "base/no_destructor.h"
#include "stand_in_engine/engine_state.h"
#include "stand_in_engine/run_loop.h"

namespace stand_in {
namespace {

// Process-lifetime registry of messenger objects not yet released for the
// last time, so that a call on a freed messenger is caught, not followed.
struct MessengerRegistry {
  // Guards only the set. It is separate from each messenger's own lock, which cannot be taken
  // before the messenger is known to exist.
  std::mutex mutex;
  std::set<const FlutterDesktopMessenger*> live;
};
// Made on first use and never destroyed, so a thread that still releases a messenger while the
// process exits finds it intact.
MessengerRegistry& Registry() {
  static base::NoDestructor<MessengerRegistry> registry;
  return *registry;
}

// Looks the address up without reading through it. The registry's mutex is free again on return,
// so a caller that goes on to use the messenger relies on a reference that keeps it alive
// meanwhile.
bool IsLive(FlutterDesktopMessengerRef messenger, const char* function) {
  MessengerRegistry& registry = Registry();
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.live.count(messenger) != 0) return true;
  }
  ReportStaleHandle(messenger, function);
  return false;
}

void DropReference(FlutterDesktopMessenger* messenger) {
  // fetch_sub returns the count before the subtraction: from 2 it gives 2 and the object stays,
  // from 1 it gives 1 and this thread frees it.
  if (messenger->references.fetch_sub(1) != 1) return;
  {
    MessengerRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Removed before the delete. Afterwards the same address could be given to a new messenger,
    // and this erase would strike that one from the registry.
    registry.live.erase(messenger);
  }
  delete messenger;
}

// Carries the id itself as the pointer value, so id 3 becomes a handle of value 3, and IdOf turns
// it back. Ids start at 1, so a null handle belongs to no message.
const FlutterDesktopMessageResponseHandle* HandleFor(uint64_t id) {
  return reinterpret_cast<const FlutterDesktopMessageResponseHandle*>(static_cast<uintptr_t>(id));
}

uint64_t IdOf(const FlutterDesktopMessageResponseHandle* handle) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
}

void ReplyFromDartSide(FlutterDesktopBinaryReply reply, void* user_data, const std::string& channel,
                       const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> answer;
  // The responder is looked up when the answer is due, not when the message was sent. Without one
  // the reply still runs, with (null, 0).
  if (Settings().responder) answer = Settings().responder(channel, bytes);
  reply(answer.empty() ? nullptr : answer.data(), answer.size(), user_data);
}

// Shared by both public sends, which pass their own name for the stale-handle report. False means
// that nothing was recorded and the reply will not be called, so the caller keeps responsibility
// for user_data.
bool SendToDartSide(FlutterDesktopMessengerRef messenger, const char* channel,
                    const uint8_t* message, size_t message_size, FlutterDesktopBinaryReply reply,
                    void* user_data, const char* function) {
  if (!IsLive(messenger, function)) return false;
  if (channel == nullptr || Settings().refuse_sends) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(messenger->lock);
    if (!messenger->available) return false;
  }
  NativeSend send;
  send.channel = channel;
  // Copies the bytes, because the record and the posted task outlive the caller's buffer. A null
  // message is recorded as empty whatever its size says.
  if (message != nullptr) send.bytes.assign(message, message + message_size);
  send.with_reply = reply != nullptr;
  {
    std::lock_guard<std::mutex> lock(Settings().native_sends_mutex);
    Settings().native_sends.push_back(send);
  }
  // The Dart side answers later, from the run loop, as the engine does.
  if (reply != nullptr) {
    // The task carries its own copies and does not touch the messenger, so the reply does not
    // depend on the engine still being there.
    PostTask([reply, user_data, send] {
      ReplyFromDartSide(reply, user_data, send.channel, send.bytes);
    });
  }
  return true;
}

}  // namespace

FlutterDesktopMessenger* NewMessenger() {
  auto* messenger = new FlutterDesktopMessenger;
  MessengerRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.live.insert(messenger);
  return messenger;
}

bool DeliverToCallback(FlutterDesktopMessenger* messenger, const std::string& channel,
                       const uint8_t* data, size_t size,
                       FlutterDesktopMessenger::ResponseSink sink) {
  FlutterDesktopMessenger::Callback callback;
  uint64_t id = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(messenger->lock);
    auto found = messenger->callbacks.find(channel);
    if (!messenger->available || found == messenger->callbacks.end()) return false;
    // Copied under the lock, so the call below uses a matching function and user_data even if
    // another thread replaces the registration.
    callback = found->second;
    id = messenger->next_response_id++;
    // Stored before the callback is called, since the callback may answer from inside and
    // SendResponse must then find the id.
    messenger->awaiting_response.emplace(id, std::move(sink));
  }
  // The message lives on this stack frame and points at the caller's channel and bytes. A callback
  // that wants them later must copy them; only the response handle stays good.
  FlutterDesktopMessage message{};
  message.struct_size = sizeof(message);
  message.channel = channel.c_str();
  message.message = size == 0 ? nullptr : data;
  message.message_size = size;
  message.response_handle = HandleFor(id);
  // Called without the lock: the callback may answer at once, or hand the
  // answer to another thread that needs the lock.
  callback.function(messenger, &message, callback.user_data);
  return true;
}

// After shutdown the map is empty, so every channel then reads as unregistered.
ChannelCallback CallbackOf(FlutterDesktopMessenger* messenger, const std::string& channel) {
  std::lock_guard<std::recursive_mutex> lock(messenger->lock);
  auto found = messenger->callbacks.find(channel);
  if (found == messenger->callbacks.end()) return ChannelCallback{};
  return ChannelCallback{true, found->second.user_data};
}

void ShutDownMessenger(FlutterDesktopMessenger* messenger) {
  // Takes the sinks out of the messenger under the lock, so they can be destroyed once it is
  // released.
  std::map<uint64_t, FlutterDesktopMessenger::ResponseSink> unanswered;
  {
    std::lock_guard<std::recursive_mutex> lock(messenger->lock);
    messenger->available = false;
    messenger->callbacks.clear();
    unanswered.swap(messenger->awaiting_response);
  }
  unanswered.clear();  // outside the lock: sinks may own anything
  // Comes last, after the lock guard's scope has closed: this may free the messenger, and its
  // mutex with it.
  DropReference(messenger);
}

}  // namespace stand_in

using stand_in::Count;
using stand_in::Counters;

// Registering a channel again replaces its callback and user_data; null removes it, and removing
// one that was never set does nothing. The channel name is copied into the map.
void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger, const char* channel,
                                        FlutterDesktopMessageCallback callback, void* user_data) {
  if (!stand_in::IsLive(messenger, __func__)) return;
  Count(&Counters::set_callback_calls);
  if (channel == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(messenger->lock);
  if (!messenger->available) return;
  if (callback == nullptr) {
    messenger->callbacks.erase(channel);
  } else {
    messenger->callbacks[channel] = {callback, user_data};
  }
}

bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger, const char* channel,
                                 const uint8_t* message, size_t message_size) {
  return stand_in::SendToDartSide(messenger, channel, message, message_size, nullptr, nullptr,
                                  __func__);
}

bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger, const char* channel,
                                          const uint8_t* message, size_t message_size,
                                          FlutterDesktopBinaryReply reply, void* user_data) {
  return stand_in::SendToDartSide(messenger, channel, message, message_size, reply, user_data,
                                  __func__);
}

// Each handle delivers one answer. The sink is moved out and its entry erased under the lock, so
// of two threads answering the same handle one gets the sink and the other is counted as a
// duplicate.
void FlutterDesktopMessengerSendResponse(FlutterDesktopMessengerRef messenger,
                                         const FlutterDesktopMessageResponseHandle* handle,
                                         const uint8_t* data, size_t data_length) {
  if (!stand_in::IsLive(messenger, __func__)) return;
  FlutterDesktopMessenger::ResponseSink sink;
  {
    std::lock_guard<std::recursive_mutex> lock(messenger->lock);
    if (!messenger->available) {
      Count(&Counters::responses_after_shutdown);
      return;
    }
    uint64_t id = stand_in::IdOf(handle);
    auto found = messenger->awaiting_response.find(id);
    if (found == messenger->awaiting_response.end()) {
      // Every id below next_response_id has been used. With that at 3, handle 2 without an entry
      // is a duplicate, while 7, or 0 from a null handle, was never given out.
      bool given_out = id != 0 && id < messenger->next_response_id;
      Count(given_out ? &Counters::duplicate_responses : &Counters::unknown_responses);
      std::fprintf(stderr, "stand-in engine: response handle %llu %s; response dropped\n",
                   static_cast<unsigned long long>(id),
                   given_out ? "was answered before" : "was never given out");
      return;
    }
    sink = std::move(found->second);
    messenger->awaiting_response.erase(found);
    Count(&Counters::responses_sent);
  }
  // Runs after this function's own lock is released. A caller that took
  // FlutterDesktopMessengerLock still holds it here, because the lock is recursive.
  if (sink) sink(data_length == 0 ? nullptr : data, data_length);
}

FlutterDesktopMessengerRef FlutterDesktopMessengerAddRef(FlutterDesktopMessengerRef messenger) {
  if (!stand_in::IsLive(messenger, __func__)) return messenger;
  messenger->references.fetch_add(1);
  Count(&Counters::messenger_add_refs);
  return messenger;
}

// May free the messenger, so the caller must not use the pointer afterwards unless it holds
// another reference.
void FlutterDesktopMessengerRelease(FlutterDesktopMessengerRef messenger) {
  if (!stand_in::IsLive(messenger, __func__)) return;
  Count(&Counters::messenger_releases);
  stand_in::DropReference(messenger);
}

// The answer may be out of date as soon as it is returned. To act on it, a caller on another
// thread takes FlutterDesktopMessengerLock first and keeps it until it has sent.
bool FlutterDesktopMessengerIsAvailable(FlutterDesktopMessengerRef messenger) {
  if (!stand_in::IsLive(messenger, __func__)) return false;
  std::lock_guard<std::recursive_mutex> lock(messenger->lock);
  return messenger->available;
}

// Returns with the lock held, so each successful call needs one Unlock on the same thread. Until
// then engine shutdown waits in ShutDownMessenger.
FlutterDesktopMessengerRef FlutterDesktopMessengerLock(FlutterDesktopMessengerRef messenger) {
  if (!stand_in::IsLive(messenger, __func__)) return nullptr;
  messenger->lock.lock();
  return messenger;
}

void FlutterDesktopMessengerUnlock(FlutterDesktopMessengerRef messenger) {
  // A null token, as a failed Lock returns, ends here without unlocking anything.
  if (!stand_in::IsLive(messenger, __func__)) return;
  messenger->lock.unlock();
}
