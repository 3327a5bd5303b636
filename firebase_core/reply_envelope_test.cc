#include "firebase_core/reply_envelope.h"

#include <gtest/gtest.h>

#include <utility>
#include <variant>

#include "flutter/encodable_value.h"

namespace firebase_core_windows {
namespace {

using flutter::CustomValue;
using flutter::EncodableValue;
using flutter::ValueList;

// A record that counts its copies: a reply holding it shows whether building
// the envelope copied the result (for initializeCore, every app's record).
struct Counted {
  static int copies;
  Counted() = default;
  Counted(const Counted&) { ++copies; }
  Counted(Counted&&) noexcept = default;
};
int Counted::copies = 0;

TEST(ReplyEnvelopeTest, TheResultIsMovedIntoTheEnvelopeNotCopied) {
  ValueList results;
  for (int i = 0; i < 3; ++i) results.emplace_back(CustomValue(Counted()));
  Counted::copies = 0;
  const EncodableValue envelope = SuccessEnvelope(EncodableValue(std::move(results)));
  EXPECT_EQ(Counted::copies, 0);
  const auto& entries = std::get<ValueList>(envelope);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(std::get<ValueList>(entries[0]).size(), 3u);
}

}  // namespace
}  // namespace firebase_core_windows
