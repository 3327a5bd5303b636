// The heartbeat store reader on arbitrary file contents. The bytes become the
// store file of one app; reading it must succeed (the file is small enough),
// with a damaged or foreign file read as an empty record. Whatever was read
// is written back and must read again as the same record, so the reader
// accepts everything the writer produces and loses nothing it accepted.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "base/no_destructor.h"
#include "firebase/app/heartbeat_storage.h"
#include "firebase/app/shared_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_folder.h"

namespace {

using firebase::heartbeat::HeartbeatStorage;
using firebase::heartbeat::StoredHeartbeats;

// The one store, made by LLVMFuzzerInitialize once the scratch data folder
// exists. Messages go to the process-wide log.
HeartbeatStorage& Storage() {
  static base::NoDestructor<HeartbeatStorage> storage("com.example.fuzz.store", nullptr);
  return *storage;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeScratchFolder("corvane-heartbeat-fuzz");
  FUZZ_CHECK(!Storage().path().empty(), "the scratch data folder gives the store a path");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(firebase::kMaxWholeFileSize)) return -1;
  {
    std::ofstream file(Storage().path(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(file.good(), "the fuzz input is written as the store file");
  }
  StoredHeartbeats read;
  FUZZ_CHECK(Storage().ReadHeartbeats(&read), "a store of at most the size limit is read");

  FUZZ_CHECK(Storage().WriteHeartbeats(read), "the record read is written back");
  StoredHeartbeats reread;
  FUZZ_CHECK(Storage().ReadHeartbeats(&reread), "the written store is read");
  FUZZ_CHECK(reread == read, "the written store reads back as the record that was written");
  return 0;
}
