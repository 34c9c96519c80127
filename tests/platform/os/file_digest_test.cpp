/*
 * Hashes the same bytes twice, once from memory and once from a scratch file, and expects one
 * lowercase hex SHA-256 for both. Cases with a known digest are also compared with it.
 */
#include "platform/os/file_digest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "os_test_dir.h"

namespace {

// The standard's own test vectors; a file and the same bytes in memory give one digest.
TEST(FileDigest, BytesAndFilesGiveTheSha256OfTheirContents) {
  OsTestDir dir;
  struct Case {
    std::string bytes;
    const char* hex;
  } cases[] = {{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
               {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
               {std::string("a\0b", 3), nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    const std::string inMemory = platform::os::sha256Hex(c.bytes);
    if (c.hex != nullptr) {
      EXPECT_EQ(inMemory, c.hex);
    }
    const std::string path = dir.str() + "/digest.bin";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the file is hashed.
    std::ofstream(path, std::ios::binary) << c.bytes;
    EXPECT_EQ(platform::os::sha256FileHex(path), inMemory);
  }
  // Hashing that stopped at the NUL would make these two equal.
  EXPECT_NE(platform::os::sha256Hex(std::string("a\0b", 3)), platform::os::sha256Hex("a"));
  EXPECT_EQ(platform::os::sha256FileHex(dir.str() + "/missing.bin"), "");
}

}  // namespace
