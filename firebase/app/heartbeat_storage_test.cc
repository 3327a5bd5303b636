/*
 * Exercises HeartbeatStorage against real files: a test gets a storage from the fixture, writes
 * through it or plants bytes at its path, then checks the record read back, the files on disk and
 * the log. Records passed to ReadHeartbeats are often filled beforehand, so that a successful read
 * that keeps old content, or a failed one that touches it, shows up. TakeMessages empties the
 * shared logger, so a check sees only what was logged since the previous one. The fixture deletes
 * the stores and their temporary files after each test.
 */
#include "firebase/app/heartbeat_storage.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "firebase/app/file_that_reads_short.h"
#include "firebase/app/heartbeat_store_generated.h"
#include "firebase/app/heartbeat_test_support.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace firebase {
namespace heartbeat {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::ReadWholeFile;
using testing_support::TemporaryFilesOf;
using testing_support::UniqueAppKey;
using testing_support::WriteWholeFile;

namespace fs = std::filesystem;

// One agent with two dates and one with none, so both list shapes are covered. The byte table and
// the expected JSON below spell out this same record and must change along with it.
StoredHeartbeats TwoAgents() {
  StoredHeartbeats record;
  record.last_logged_date = "2024-03-01";
  record.heartbeats["agent/1"] = {"2024-02-29", "2024-03-01"};
  record.heartbeats["b/2"] = {};
  return record;
}

using HeartbeatStorageTest = testing_support::StorageTest;

TEST_F(HeartbeatStorageTest, FileNameDropsCharactersUnsafeInFileNames) {
  const std::string unique = UniqueAppKey("");  // "com.example.<digits>-<n>.app"
  HeartbeatStorage storage = MakeStorage(unique + "/\\?%*:|\"<>.,;=");
  // The dot is the only character of the unique part that gets dropped; hyphen and digits stay.
  // For instance "com.example.12-0.app" becomes "comexample12-0app", and the punctuation appended
  // to the key must add nothing.
  std::string sanitised;
  for (char c : unique) {
    if (c != '.') sanitised += c;
  }
  const std::string suffix = "/firebase-heartbeat/heartbeats-" + sanitised;
  // Stops the test before the subtraction below could wrap around on a path shorter than the
  // suffix. Only the end is compared, as the folder in front differs between machines.
  ASSERT_GE(storage.path().size(), suffix.size());
  EXPECT_EQ(storage.path().substr(storage.path().size() - suffix.size()), suffix);
  EXPECT_TRUE(fs::exists(fs::u8path(storage.path())));
}

TEST_F(HeartbeatStorageTest, PackageAndAppNameJoinWithoutTheDot) {
  // The controller passes package name "." app name; for com.example and a.b
  // the file is heartbeats-comexampleab. Removed afterwards: the key is fixed.
  HeartbeatStorage storage = MakeStorage("com.example.a.b");
  const std::string name = fs::u8path(storage.path()).filename().u8string();
  EXPECT_EQ(name, "heartbeats-comexampleab");
}

TEST_F(HeartbeatStorageTest, MissingFileIsCreatedEmptyAndReadsAsEmptyRecord) {
  HeartbeatStorage storage = MakeStorage(UniqueAppKey("missing"));
  ASSERT_TRUE(fs::exists(fs::u8path(storage.path())));
  EXPECT_EQ(fs::file_size(fs::u8path(storage.path())), 0u);

  // Filled first, so that equality with an empty record proves the read cleared both the date and
  // the agents.
  StoredHeartbeats read = TwoAgents();
  EXPECT_TRUE(storage.ReadHeartbeats(&read));
  EXPECT_EQ(read, StoredHeartbeats{});
  EXPECT_THAT(logger_.TakeMessages(), IsEmpty());
}

TEST_F(HeartbeatStorageTest, ConstructionKeepsAnExistingStore) {
  const std::string key = UniqueAppKey("keep");
  // This storage lives only for the one statement; the second one gets the same path from the same
  // key, and its constructor must not truncate what is there.
  ASSERT_TRUE(MakeStorage(key).WriteHeartbeats(TwoAgents()));
  HeartbeatStorage reopened = MakeStorage(key);
  StoredHeartbeats read;
  EXPECT_TRUE(reopened.ReadHeartbeats(&read));
  EXPECT_EQ(read, TwoAgents());
}

TEST_F(HeartbeatStorageTest, RecordsRoundTrip) {
  // An empty user agent that does have a date: the empty name must survive as a key and not be
  // taken for a missing entry.
  StoredHeartbeats empty_agent;
  empty_agent.heartbeats[""] = {"2024-01-01"};
  const StoredHeartbeats records[] = {StoredHeartbeats{}, TwoAgents(), empty_agent};
  HeartbeatStorage storage = MakeStorage(UniqueAppKey("roundtrip"));
  // One storage takes all the records in turn, so each write must replace the whole of the
  // previous content, whatever its size.
  for (const StoredHeartbeats& record : records) {
    ASSERT_TRUE(storage.WriteHeartbeats(record));
    // Even the empty record is a real buffer, not an empty file.
    EXPECT_GT(fs::file_size(fs::u8path(storage.path())), 4u);
    // The stale date and the two agents must both vanish; anything merged into the old record
    // fails the comparison.
    StoredHeartbeats read = TwoAgents();
    read.last_logged_date = "stale";
    ASSERT_TRUE(storage.ReadHeartbeats(&read));
    EXPECT_EQ(read, record);
  }
  EXPECT_THAT(TemporaryFilesOf(storage.path()), IsEmpty());
  EXPECT_THAT(logger_.TakeMessages(), IsEmpty());
}

// The bytes of TwoAgents() as the store writes them: the builder order fixes
// them, and stores written by earlier runs must keep reading.
const unsigned char kTwoAgentsBuffer[] = {
    0x04, 0x00, 0x00, 0x00, 0xd0, 0xff, 0xff, 0xff, 0x78, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0xe8, 0xff, 0xff, 0xff,
    0x0c, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
    0x62, 0x2f, 0x32, 0x00, 0x08, 0x00, 0x0c, 0x00, 0x04, 0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0x00,
    0x34, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x32, 0x30, 0x32, 0x34, 0x2d, 0x30, 0x33, 0x2d,
    0x30, 0x31, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x32, 0x30, 0x32, 0x34, 0x2d, 0x30, 0x32, 0x2d,
    0x32, 0x39, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x61, 0x67, 0x65, 0x6e, 0x74, 0x2f, 0x31, 0x00,
    0x0a, 0x00, 0x00, 0x00, 0x32, 0x30, 0x32, 0x34, 0x2d, 0x30, 0x33, 0x2d, 0x30, 0x31, 0x00, 0x00};

TEST_F(HeartbeatStorageTest, WritesTheFixedByteLayout) {
  HeartbeatStorage storage = MakeStorage(UniqueAppKey("layout"));
  ASSERT_TRUE(storage.WriteHeartbeats(TwoAgents()));
  // The length is passed explicitly because the table contains zero bytes, which would otherwise
  // end the string early. A changed build order could still round-trip, but it fails here.
  EXPECT_EQ(ReadWholeFile(storage.path()),
            std::string(reinterpret_cast<const char*>(kTwoAgentsBuffer), sizeof kTwoAgentsBuffer));
}

// The schema compiler decodes the written file independently of our reader;
// every field appears, empty ones included.
TEST_F(HeartbeatStorageTest, SchemaCompilerDecodesTheStore) {
  const std::string flatc = CORVANE_TEST_FLATC;
  if (flatc.empty()) GTEST_SKIP() << "the schema compiler runs only in the native build";

  // The expected JSON is written without whitespace, to match the stripping done in the loop.
  const struct {
    StoredHeartbeats record;
    std::string json;
  } cases[] = {
      {StoredHeartbeats{}, R"({"last_logged_date":"","heartbeats":[]})"},
      {TwoAgents(), R"({"last_logged_date":"2024-03-01","heartbeats":[)"
                    R"({"user_agent":"agent/1","dates":["2024-02-29","2024-03-01"]},)"
                    R"({"user_agent":"b/2","dates":[]}]})"},
  };
  const fs::path out = fs::temp_directory_path() / UniqueAppKey("flatc");
  fs::create_directories(out);
  HeartbeatStorage storage = MakeStorage(UniqueAppKey("flatc"));
  for (const auto& c : cases) {
    ASSERT_TRUE(storage.WriteHeartbeats(c.record));
    // The compiler names its output after its input, so store.bin yields the store.json read
    // below. The second case finds the first one's copy still there, and without overwriting the
    // copy would throw.
    fs::copy_file(fs::u8path(storage.path()), out / "store.bin",
                  fs::copy_options::overwrite_existing);
    // A raw binary is accepted without a file identifier in it, strict JSON puts the field names
    // in quotes, and what follows the bare dashes is data to decode rather than a schema.
    const std::string command = flatc + " --json --strict-json --raw-binary -o " + out.string() +
                                " " + CORVANE_TEST_HEARTBEAT_SCHEMA + " -- " +
                                (out / "store.bin").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string json;
    // Dropping whitespace makes the comparison independent of the layout of the output; no
    // expected value contains any.
    for (char ch : ReadWholeFile((out / "store.json").u8string())) {
      if (ch != ' ' && ch != '\n' && ch != '\r') json += ch;
    }
    EXPECT_EQ(json, c.json);
  }
  fs::remove_all(out);
}

TEST_F(HeartbeatStorageTest, SizeLimit) {
  HeartbeatStorage storage = MakeStorage(UniqueAppKey("size"));
  // The limit is inclusive: 512000 bytes are still read, one more is refused.
  const struct {
    std::size_t size;
    bool readable;
  } cases[] = {{512000, true}, {512001, false}};
  for (const auto& c : cases) {
    // These bytes are no store: the first four, read as a little-endian root offset, give
    // 0x01010101 or 16843009, far past the end. The accepted size therefore reads as an empty
    // record, which tells it apart from a refusal.
    WriteWholeFile(storage.path(), std::string(c.size, '\x01'));
    StoredHeartbeats read = TwoAgents();
    EXPECT_EQ(storage.ReadHeartbeats(&read), c.readable) << c.size;
    if (c.readable) {
      EXPECT_EQ(read, StoredHeartbeats{});
      EXPECT_THAT(logger_.TakeMessages(), IsEmpty());
    } else {
      EXPECT_EQ(read, TwoAgents());  // untouched
      EXPECT_THAT(logger_.TakeMessages(),
                  ElementsAre("ERROR: '" + storage.path() + "' is too large to read."));
    }
  }
}

TEST_F(HeartbeatStorageTest, DamagedContentReadsEmptyAndIsReplacedByTheNextWrite) {
  HeartbeatStorage storage = MakeStorage(UniqueAppKey("garbage"));
  // Inside a lambda that returns a string only EXPECT can be used, since a failing ASSERT returns
  // without a value.
  const std::string valid = [&] {
    EXPECT_TRUE(storage.WriteHeartbeats(TwoAgents()));
    return ReadWholeFile(storage.path());
  }();
  // The two offset cases carry explicit lengths because their zero bytes would cut a plain literal
  // short. An offset of 4 in a file of 4 bytes leaves nothing to read at the root.
  const std::string damaged[] = {
      "garbage bytes that are no store",
      std::string("\x04\x00\x00\x00", 4),          // root offset pointing at the end
      std::string("\xff\xff\xff\x7f\0\0\0\0", 8),  // root offset far outside
      valid.substr(0, valid.size() - 3),           // a store cut short
  };
  for (const std::string& bytes : damaged) {
    WriteWholeFile(storage.path(), bytes);
    StoredHeartbeats read = TwoAgents();
    // Damage counts as having no heartbeats: the read succeeds, empties the record and logs
    // nothing. Only a file that is too large or cannot be opened makes a read fail in these tests.
    EXPECT_TRUE(storage.ReadHeartbeats(&read));
    EXPECT_EQ(read, StoredHeartbeats{}) << testing::PrintToString(bytes);
  }
  EXPECT_THAT(logger_.TakeMessages(), IsEmpty());

  ASSERT_TRUE(storage.WriteHeartbeats(TwoAgents()));
  StoredHeartbeats read;
  ASSERT_TRUE(storage.ReadHeartbeats(&read));
  EXPECT_EQ(read, TwoAgents());
}

TEST_F(HeartbeatStorageTest, AStoreThatReadsShortIsJudgedByWhatCouldBeRead) {
  const std::string short_file = FileThatReadsShort();
  if (short_file.empty()) GTEST_SKIP() << "no file here reads short";
  HeartbeatStorage storage = MakeStorage(UniqueAppKey("short"));
  // Constructing the storage created a regular file at this path, and a link cannot be made over
  // it.
  fs::remove(fs::u8path(storage.path()));
  std::error_code error;
  // With an error code, a system that does not permit links skips the test instead of throwing.
  // The fixture's cleanup later removes the link itself, not the file it points to.
  fs::create_symlink(short_file, fs::u8path(storage.path()), error);
  if (error) GTEST_SKIP() << "no link to " << short_file << ": " << error.message();
  StoredHeartbeats read = TwoAgents();
  EXPECT_TRUE(storage.ReadHeartbeats(&read));
  EXPECT_EQ(read, StoredHeartbeats{});  // the few bytes read are no store
  EXPECT_THAT(logger_.TakeMessages(), IsEmpty());
}

// Builds a store by hand, since a record keyed by user agent cannot hold the same agent twice. The
// reader must append the dates of a repeated agent instead of replacing them.
TEST_F(HeartbeatStorageTest, EntriesOfOneUserAgentMergeInFileOrder) {
  flatbuffers::FlatBufferBuilder builder;
  const auto entry = [&](const char* user_agent, std::vector<std::string> dates) {
    // The string and the list must be complete before the entry is begun, because FlatBuffers does
    // not allow building them inside an open table.
    const auto agent = builder.CreateString(user_agent);
    const auto list = builder.CreateVectorOfStrings(dates);
    return CreateHeartbeatAgentEntry(builder, agent, list);
  };
  std::vector<flatbuffers::Offset<HeartbeatAgentEntry>> entries = {
      entry("ua", {"2024-01-01", "2024-01-02"}), entry("other", {"2024-01-03"}),
      entry("ua", {"2024-01-04"}),
      HeartbeatAgentEntryBuilder(builder).Finish(),  // neither field present
  };
  // Built before the root table is opened, for the same nesting reason.
  const auto list = builder.CreateVector(entries);
  HeartbeatStoreRootBuilder root(builder);  // no last_logged_date
  root.add_heartbeats(list);
  builder.Finish(root.Finish());

  HeartbeatStorage storage = MakeStorage(UniqueAppKey("merge"));
  WriteWholeFile(
      storage.path(),
      std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize()));
  StoredHeartbeats read;
  ASSERT_TRUE(storage.ReadHeartbeats(&read));
  EXPECT_EQ(read.last_logged_date, "");
  // The first and third entries combine here: two dates and then one, in the order of the file.
  EXPECT_THAT(read.heartbeats["ua"], ElementsAre("2024-01-01", "2024-01-02", "2024-01-04"));
  EXPECT_THAT(read.heartbeats["other"], ElementsAre("2024-01-03"));
  // Counted before the lookup below, because indexing would itself insert a missing key and hide
  // its absence.
  EXPECT_EQ(read.heartbeats.count(""), 1u);
  EXPECT_THAT(read.heartbeats[""], IsEmpty());
  // Four entries give three keys, as the two for "ua" share one.
  EXPECT_EQ(read.heartbeats.size(), 3u);
}

TEST_F(HeartbeatStorageTest, MissingFileFailsToRead) {
  HeartbeatStorage storage = MakeStorage(UniqueAppKey("vanished"));
  // Removed after construction, which would have created it again. Unlike damaged content, a file
  // that is gone makes the read fail and leaves the caller's record alone.
  fs::remove(fs::u8path(storage.path()));
  StoredHeartbeats read = TwoAgents();
  EXPECT_FALSE(storage.ReadHeartbeats(&read));
  EXPECT_EQ(read, TwoAgents());
  EXPECT_THAT(logger_.TakeMessages(),
              ElementsAre("ERROR: Unable to open '" + storage.path() + "' for reading."));
}

TEST_F(HeartbeatStorageTest, FailedReplaceLeavesNoTemporaryFile) {
  HeartbeatStorage storage = MakeStorage(UniqueAppKey("failreplace"));
  // A non-empty folder in place of the store cannot be replaced by a file.
  fs::remove(fs::u8path(storage.path()));
  fs::create_directories(fs::u8path(storage.path()) / "occupied");
  // The failure is reported at the replacing step, so the new content has already been written
  // beside the store and has to be cleaned up on this path.
  EXPECT_FALSE(storage.WriteHeartbeats(TwoAgents()));
  EXPECT_THAT(logger_.TakeMessages(), ElementsAre("ERROR: Unable to replace '" + storage.path() +
                                                  "'; the stored heartbeats are unchanged."));
  EXPECT_THAT(TemporaryFilesOf(storage.path()), IsEmpty());
  EXPECT_TRUE(fs::is_directory(fs::u8path(storage.path()) / "occupied"));
}

// Writers that crashed left their new content beside the store. A write
// removes those of its own store once they are old enough that no writer can
// still be at work on them, and nothing else.
TEST_F(HeartbeatStorageTest, AWriteRemovesOnlyItsStoresStaleTemporaryFiles) {
  HeartbeatStorage storage = MakeStorage(UniqueAppKey("stale"));
  HeartbeatStorage other = MakeStorage(UniqueAppKey("other"));
  const std::string store = storage.path();
  // Just one entry may go: a regular file, old enough, named after this store plus ".tmp-" and
  // exactly 16 lowercase hexadecimal digits. The others each break one of those conditions.
  const struct {
    std::string path;
    bool folder;
    bool old;
    bool removed;
  } entries[] = {
      {store + ".tmp-0123456789abcdef", false, true, true},
      {store + ".tmp-fedcba9876543210", false, false, false},  // a write that may be at work
      {store + ".tmp-ffffffffffffffff", true, true, false},    // a folder
      {store + ".tmp-0123456789abcde", false, true, false},    // one digit short
      {store + ".tmp-0123456789abcdef0", false, true, false},  // one digit more
      {store + ".tmp-0123456789abcdeg", false, true, false},   // not a hexadecimal digit
      {store + ".tmp-AAAAAAAAAAAAAAAA", false, true, false},   // not as a write names it
      {store + ".tmp-0011223344556677.bak", false, true, false},
      {store + ".tmp", false, true, false},
      {store + "x.tmp-0123456789abcdef", false, true, false},  // another store's
      {other.path() + ".tmp-0123456789abcdef", false, true, false},
  };
  // Two minutes must lie beyond the age at which a write removes leftovers, while a file made
  // moments ago must lie within it.
  const auto two_minutes_ago = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  for (const auto& entry : entries) {
    const fs::path path = fs::u8path(entry.path);
    if (entry.folder) {
      ASSERT_TRUE(fs::create_directory(path)) << entry.path;
    } else {
      WriteWholeFile(entry.path, "left behind");
    }
    // Dating comes after the content is written, because writing would set the time back to now.
    if (entry.old) {
      // Windows does not let a test date a folder back this way; natively it does.
      std::error_code error;
      fs::last_write_time(path, two_minutes_ago, error);
      ASSERT_TRUE(entry.folder || !error) << entry.path << ": " << error.message();
    }
  }
  // The store is as old as the leftovers, so age without a matching name must not cost it
  // anything.
  fs::last_write_time(fs::u8path(store), two_minutes_ago);

  EXPECT_TRUE(storage.WriteHeartbeats(TwoAgents()));
  for (const auto& entry : entries) {
    // Existing and expected to be removed must differ: an entry is either still there or was meant
    // to go.
    EXPECT_NE(fs::exists(fs::u8path(entry.path)), entry.removed) << entry.path;
  }
  StoredHeartbeats read;
  ASSERT_TRUE(storage.ReadHeartbeats(&read));
  EXPECT_EQ(read, TwoAgents());
  EXPECT_THAT(logger_.TakeMessages(), IsEmpty());

  // The fixture looks only for names that start with the store's name and ".tmp", which misses the
  // one with an "x" in between. Removing an entry that is already gone does no harm.
  for (const auto& entry : entries) fs::remove(fs::u8path(entry.path));
}

}  // namespace
}  // namespace heartbeat
}  // namespace firebase
