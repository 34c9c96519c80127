// The interface libraries fetched against the local HTTPS server: nothing is asked for when all six
// are present; only the missing ones are fetched, each with the run's one time stamp and progress
// texts; a 404, a cut body or a wrong digest leave no file and the library is named missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/http_test_fixture.h"
#include "core/code_page.h"
#include "panes/settings/login/interface_library_check.h"
#include "platform/os/file_digest.h"

using test_http::Reply;
using test_http::Request;

namespace {

namespace fs = std::filesystem;

// A test prepares the files under root and the replies of the server, calls run(), and compares
// the libraries returned as missing with the requests received and the files left behind. Each
// library has a route that answers with a good body unless replies holds another one. The routes
// and the tests share targets and replies, and both lists are touched only under mutex. The order
// here matters: tests pick libraries by index and expect the requests in the same order.
const std::vector<std::string> kAll = {
    "Interfaces/CTP/libthostmduserapi_se.so",    "Interfaces/CTP/libthosttraderapi_se.so",
    "Interfaces/TTS/libthostmduserapi_se.so",    "Interfaces/TTS/libthosttraderapi_se.so",
    "Interfaces/SOPT/libsoptthostmduserapi_se.so", "Interfaces/SOPT/libsoptthosttraderapi_se.so"};

// The path at the end makes each body, and so each digest, different; a library stored under
// another's name would not pass.
std::string bodyOf(const std::string& path) { return std::string(6000, 'b') + path; }

class InterfaceLibraryCheckTest : public HttpTest {
 protected:
  void SetUp() override {
    HttpTest::SetUp();
    // A directory of its own keeps the sample file out of the search for stray files.
    root = fs::path(dir.str()) / "root";
    fs::create_directories(root);
    for (const std::string& path : kAll) {
      // The digest the program ships: that of the body the service sends.
      const fs::path sample = fs::path(dir.str()) / "sample";
      // The temporary stream is closed at the end of this statement, before the digest is read
      // from the file.
      std::ofstream(sample, std::ios::binary) << bodyOf(path);
      digests[path] = platform::os::sha256FileHex(sample.string());
      server->route("/download/" + path, [this, path](const Request& r) {
        std::lock_guard<std::mutex> lock(mutex);
        // The target includes the query, so tests can check the time stamp as well as the path.
        targets.push_back(r.target);
        const auto it = replies.find(path);
        return it != replies.end() ? it->second : Reply::text(200, bodyOf(path), "application/octet-stream");
      });
    }
  }
  void place(const std::string& path) {
    fs::create_directories((root / path).parent_path());
    // This text does not match the library's digest, and still nothing is fetched for it: a file
    // that exists is accepted without checking its content.
    std::ofstream(root / path, std::ios::binary) << "present";
  }
  std::vector<std::string> run(std::vector<std::string>* statuses = nullptr) {
    InterfaceLibraryCheck check{root, server->base(), digests, 1718000000};
    return ensureInterfaceLibraries(check, [&](const std::string& s) {
      if (statuses) statuses->push_back(s);
    });
  }
  std::vector<std::string> asked() {
    std::lock_guard<std::mutex> lock(mutex);
    return targets;
  }
  // Looks for the names of unfinished downloads, which must be gone after success and failure
  // alike.
  bool strayFiles() const {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".part") != std::string::npos || name.find(".fetched") != std::string::npos) return true;
    }
    return false;
  }

  fs::path root;
  std::map<std::string, std::string> digests;
  std::mutex mutex;
  std::vector<std::string> targets;
  // Replies for single libraries, by path; a path without an entry gets the good body.
  std::map<std::string, Reply> replies;
};

TEST_F(InterfaceLibraryCheckTest, AllPresentAsksForNothing) {
  for (const std::string& path : kAll) place(path);
  std::vector<std::string> statuses;
  EXPECT_TRUE(run(&statuses).empty());
  EXPECT_TRUE(asked().empty());
  EXPECT_TRUE(statuses.empty());
}

TEST_F(InterfaceLibraryCheckTest, OnlyTheMissingStockOptionLibrariesAreFetchedWithOneTimeStamp) {
  for (int i = 0; i < 4; ++i) place(kAll[i]);
  std::vector<std::string> statuses;
  EXPECT_TRUE(run(&statuses).empty());
  EXPECT_EQ(asked(), (std::vector<std::string>{"/download/" + kAll[4] + "?t=1718000000",
                                               "/download/" + kAll[5] + "?t=1718000000"}));
  for (int i = 4; i < 6; ++i) EXPECT_EQ(readFileText((root / kAll[i]).string()), bodyOf(kAll[i]));
  ASSERT_FALSE(statuses.empty());
  // The last progress text belongs to the second library, so the texts follow the order of the
  // downloads.
  EXPECT_EQ(statuses.back(), utf8ToAcpString("下载上期技术 API libsoptthosttraderapi_se.so 100%"));
  EXPECT_FALSE(strayFiles());
}

TEST_F(InterfaceLibraryCheckTest, AFailedFetchLeavesNoFileAndTheNextRowsAreStillFetched) {
  struct Case {
    const char* name;
    Reply reply;
  };
  Reply cut = Reply::text(200, bodyOf(kAll[0]), "application/octet-stream");
  // The body is over 6000 bytes long and stops after 100, so the transfer itself fails. The next
  // reply arrives complete and can be rejected only by its digest.
  cut.truncateAfter = 100;
  Reply wrong = Reply::text(200, "not the shipped library", "application/octet-stream");
  const Case cases[] = {{"404", Reply::text(404, "no")}, {"cut body", cut}, {"wrong digest", wrong}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before left five fetched libraries here; without a fresh root they would count as
    // present and not be asked for.
    fs::remove_all(root);
    fs::create_directories(root);
    {
      std::lock_guard<std::mutex> lock(mutex);
      targets.clear();
      replies = {{kAll[0], c.reply}};
    }
    EXPECT_EQ(run(), std::vector<std::string>{kAll[0]});
    EXPECT_FALSE(fs::exists(root / kAll[0]));
    // Six requests for six libraries: the failed one is neither tried again nor does it stop the
    // others.
    EXPECT_EQ(asked().size(), 6u);
    for (int i = 1; i < 6; ++i) EXPECT_TRUE(fs::exists(root / kAll[i])) << kAll[i];
    EXPECT_FALSE(strayFiles());
  }
  // One library can serve several kinds: without the first CTP library kinds 0 and 2 are both
  // unusable, while a missing SOPT library affects kind 3 alone.
  EXPECT_EQ(kindsWithoutLibraries({kAll[0]}), (std::vector<int>{0, 2}));
  EXPECT_EQ(kindsWithoutLibraries({kAll[5]}), std::vector<int>{3});
}

TEST_F(InterfaceLibraryCheckTest, TheShippedDigestsAreReadAndABadFileGivesNone) {
  const fs::path file = fs::path(dir.str()) / "interface_libraries.json";
  // The entry "x" has a number for its digest and is skipped without losing the valid entry beside
  // it.
  std::ofstream(file) << R"({"sha256": {"Interfaces/CTP/libthostmduserapi_se.so": "ab12", "x": 3}})";
  EXPECT_EQ(readInterfaceLibraryDigests(file),
            (std::map<std::string, std::string>{{"Interfaces/CTP/libthostmduserapi_se.so", "ab12"}}));
  // Opening the stream again empties the file, so only the broken text is read. Broken and absent
  // files both give an empty map.
  std::ofstream(file) << "{ not json";
  EXPECT_TRUE(readInterfaceLibraryDigests(file).empty());
  EXPECT_TRUE(readInterfaceLibraryDigests(fs::path(dir.str()) / "absent.json").empty());
}

}  // namespace
