/*
 * Holds the one out-of-line piece of the byte streams, their invalid-read report.
 */
#include "flutter/byte_streams.h"

#include <iostream>

namespace flutter {

namespace internal {
void PrintInvalidRead() {
  std::cerr << "Invalid read in StandardCodecByteStreamReader" << std::endl;
}
}  // namespace internal

}  // namespace flutter
