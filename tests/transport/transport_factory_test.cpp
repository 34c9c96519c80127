// The transport factory and the endpoint file: the loopback set-up in one call, the file a local
// client reads, the order of the tear-down, and the account slot operations that bind workers to the
// event bridge.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/account_slot_table.h"
#include "backend/backend_config.h"
#include "shared/runtime/backend_flags.h"
#include "backend/transport_hooks.h"
#include "platform/os/process.h"
#include "transport/endpoint_file.h"
#include "transport/event_bridge.h"
#include "transport/stream_server.h"
#include "transport/command_server.h"
#include "transport/transport_factory.h"
#include "transport/transport_timings.h"
#include "transport_test_support.h"

namespace {

using namespace transport_test;
namespace fs = std::filesystem;

fs::path testFolder(const char* name) {
  const char* base = std::getenv("KESTRUNE_TEST_TMP");
  fs::path p = fs::path(base ? base : fs::temp_directory_path().string()) / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(EndpointFileTest, WrittenPrivatelyAndReadBack) {
  const fs::path folder = testFolder("endpoint_write");
  const std::string path = (folder / kEndpointFileName).string();
  ASSERT_TRUE(EndpointDiscovery::write(18443, 18444, "tok", path));
  const std::string text = slurp(path);
  const std::string pid = std::to_string(platform::os::currentProcessId());
  EXPECT_EQ(text, "{\n  \"command_port\" : 18443,\n  \"pid\" : " + pid +
                      ",\n  \"stream_port\" : 18444,\n  \"token\" : \"tok\"\n}\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EndpointInfo info;
  ASSERT_TRUE(EndpointDiscovery::read(info, path));
  EXPECT_EQ(info.commandPort, 18443);
  EXPECT_EQ(info.token, "tok");
  // A link planted where the file goes is replaced, not followed.
  const fs::path victim = folder / "victim";
  { std::ofstream(victim) << "keep"; }
  fs::remove(path);
  fs::create_symlink(victim, path);
  ASSERT_TRUE(EndpointDiscovery::write(1, 2, "t2", path));
  EXPECT_EQ(slurp(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_TRUE(EndpointDiscovery::remove(path));
  EXPECT_FALSE(EndpointDiscovery::remove(path));

  struct Bad {
    const char* what;
    const char* text;
  };
  const Bad bad[] = {{"not json", "{"}, {"no token", R"({"command_port":1,"stream_port":2})"},
                     {"port out of range", R"({"command_port":70000,"stream_port":2,"token":"x"})"},
                     {"port as text", R"({"command_port":"1","stream_port":2,"token":"x"})"}};
  for (const Bad& b : bad) {
    { std::ofstream(path) << b.text; }
    std::string error;
    EXPECT_FALSE(EndpointDiscovery::read(info, path, &error)) << b.what;
    EXPECT_FALSE(error.empty()) << b.what;
  }
}

TEST(EndpointFileTest, DefaultFolderIsPrivateUnderTheRuntimeFolder) {
  const fs::path runtime = testFolder("endpoint_runtime");
  fs::permissions(runtime, fs::perms::owner_all);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string path = endpointFilePath();
  EXPECT_EQ(path, (runtime / "kestrune" / kEndpointFileName).string());
  struct stat st {};
  ASSERT_EQ(::stat((runtime / "kestrune").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  if (saved)
    setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

class TransportFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TransportTimings t;
    t.housekeepingTickMs = 20;
    setTransportTimings(t);
    gateReopen(commandGate);  // an earlier back-end shut-down in this process closed it
    resetTransportSlots();
    // ctest runs each test in a process of its own, in parallel: one folder per test, so one test's
    // set-up never deletes another's endpoint file.
    folder = testFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    TransportFactory::shutdownLoopback();
    resetTransportSlots();
    setTransportTimings(TransportTimings{});
  }
  // The loopback mode on the given base ports, with the endpoint file in the test's folder.
  TransportOptions loopbackOptions(int commandPort, int streamPort) const {
    TransportOptions options;
    options.mode = kTransportModeLoopback;
    options.commandPort = commandPort;
    options.streamPort = streamPort;
    options.endpointPath = (folder / kEndpointFileName).string();
    return options;
  }
  fs::path folder;
};

TEST_F(TransportFactoryTest, NoModeNoRemoteAndTheWholeLoopbackInOneCall) {
  EXPECT_FALSE(TransportFactory::create(TransportOptions{}));
  TransportOptions remote;
  remote.mode = 5;
  remote.host = "10.0.0.1";
  EXPECT_FALSE(TransportFactory::create(remote));
  EXPECT_EQ(TransportFactory::commandServer(), nullptr);

  CommandPoolScope pool;
  TransportOptions options;
  options.mode = kTransportModeLoopback;
  options.commandPort = 27000;
  options.streamPort = 27000;  // the stream server probes past the command server's port
  options.endpointPath = (folder / kEndpointFileName).string();
  TransportClients clients = TransportFactory::create(options);
  ASSERT_TRUE(clients);
  const int commandPort = TransportFactory::commandServer()->port();
  const int streamPort = TransportFactory::streamServer()->port();
  EXPECT_GE(commandPort, 27000);
  EXPECT_GT(streamPort, commandPort);
  EndpointInfo info;
  ASSERT_TRUE(EndpointDiscovery::read(info, options.endpointPath));
  EXPECT_EQ(info.commandPort, commandPort);
  EXPECT_EQ(info.streamPort, streamPort);
  EXPECT_EQ(info.token, TransportFactory::channelToken());
  EXPECT_EQ(info.token.size(), 64u);
  ASSERT_TRUE(waitUntil([&] { return clients.command->isConnected() && clients.stream->isConnected(); }));

  // A registered worker is bound to the bridge; its commands come back through the channel.
  auto ownWorker = std::make_unique<AnsweringWorker>();  // workers live on the heap only
  AnsweringWorker& worker = *ownWorker;
  worker.go();
  ASSERT_TRUE(TransportFactory::register_worker("FACT-A", &worker));
  EXPECT_TRUE(worker.eventSinkAttached());
  EXPECT_EQ(TransportFactory::eventBridge()->workerCount(), 1u);
  EXPECT_STREQ(clients.command->sendCommand(*command(302, 0, "FACT-A")).get().message, "done 302");
  // Registering a second worker for the account detaches the first.
  auto ownReplacement = std::make_unique<AnsweringWorker>();
  AnsweringWorker& replacement = *ownReplacement;
  replacement.go();
  ASSERT_TRUE(TransportFactory::register_worker("FACT-A", &replacement));
  EXPECT_FALSE(worker.eventSinkAttached());
  EXPECT_EQ(worker.identity(), 0u);
  EXPECT_TRUE(replacement.eventSinkAttached());
  TransportFactory::clear_all_workers();
  EXPECT_EQ(TransportFactory::findAccountSlot("FACT-A"), -1);
  EXPECT_EQ(replacement.identity(), 0u);
  EXPECT_FALSE(replacement.eventSinkAttached());
  EXPECT_EQ(TransportFactory::eventBridge()->workerCount(), 0u);

  clients = TransportClients{};
  TransportFactory::shutdownLoopback();
  EXPECT_EQ(TransportFactory::commandServer(), nullptr);
  EXPECT_EQ(TransportFactory::streamServer(), nullptr);
  EXPECT_FALSE(fs::exists(options.endpointPath));
  EXPECT_FALSE(hasStreamPublisher());
}

TEST_F(TransportFactoryTest, RemoteModeIsPlainOnlyToALoopbackHostAndNothingListensRemotelyUnconfigured) {
  // Plain WebSocket carries the token in the clear: only to a loopback address (a tunnel's end).
  struct Case {
    const char* host;
    bool built;
  };
  for (const Case& c : {Case{"10.0.0.1", false}, Case{"example.com", false}, Case{"127.0.0.1", true},
                        Case{"127.8.9.10", true}, Case{"::1", true}}) {
    TransportOptions remote;
    remote.mode = kTransportModeRemote;
    remote.host = c.host;
    remote.commandPort = 1;
    remote.streamPort = 2;
    remote.token = "t";
    EXPECT_EQ(static_cast<bool>(TransportFactory::create(remote)), c.built) << c.host;
  }
  EXPECT_EQ(TransportFactory::commandServer(), nullptr) << "the remote mode builds no server";

  // Without a remote_listen block only the loopback pair listens.
  CommandPoolScope pool;
  TransportClients clients = TransportFactory::create(loopbackOptions(27500, 27520));
  ASSERT_TRUE(clients);
  EXPECT_NE(TransportFactory::commandServer(), nullptr);
  EXPECT_EQ(TransportFactory::remoteCommandServer(), nullptr);
  EXPECT_EQ(TransportFactory::remoteStreamServer(), nullptr);
}

TEST_F(TransportFactoryTest, RemoteModeListenerWhoseCertificateDoesNotLoadLeavesTheLoopbackServing) {
  fs::create_directories(folder / "conf");
  std::ofstream(folder / "conf" / "backend.json")
      << R"({"remote_listen": {"address": "127.0.0.1", "command_port": 27541, "stream_port": 27542,
             "cert_file": "absent.pem", "key_file": "absent_key.pem", "token_sha256": ")"
      << std::string(64, 'a') << R"("}})";
  loadBackendConfig(folder.c_str());
  ASSERT_EQ(backendConfig().remoteListen, 1);

  CommandPoolScope pool;
  TransportClients clients = TransportFactory::create(loopbackOptions(27560, 27580));
  resetBackendConfigForTest();
  ASSERT_TRUE(clients) << "the loopback pair serves the program's own front end";
  EXPECT_EQ(TransportFactory::remoteCommandServer(), nullptr);
  EXPECT_EQ(TransportFactory::remoteStreamServer(), nullptr);
  EXPECT_TRUE(waitUntil([&] { return clients.command->isConnected() && clients.stream->isConnected(); }));
}

TEST_F(TransportFactoryTest, AStreamServerWithoutAPortUndoesTheCommandServer) {
  // Eleven stream ports held by other servers.
  std::vector<std::unique_ptr<WebSocketStreamServer>> holders;
  int base = 0;
  for (int i = 0; i < 11; ++i) {
    holders.push_back(std::make_unique<WebSocketStreamServer>("x"));
    const int p = holders.back()->start(i == 0 ? 27300 : base + i);
    ASSERT_GT(p, 0);
    if (i == 0) base = p;
    ASSERT_EQ(p, base + i);
  }
  TransportOptions options;
  options.mode = kTransportModeLoopback;
  options.commandPort = 27400;
  options.streamPort = base;
  options.endpointPath = (folder / kEndpointFileName).string();
  EXPECT_FALSE(TransportFactory::create(options));
  EXPECT_EQ(TransportFactory::commandServer(), nullptr);
  EXPECT_FALSE(fs::exists(options.endpointPath));
}

// A process that ends with the loopback still up (no shut-down before the exit, as the exit after
// the paper CTP's settlement) ends cleanly: nothing of the loopback is destroyed under its threads.
TEST_F(TransportFactoryTest, AProcessEndsCleanlyWithTheLoopbackStillUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TransportOptions options = loopbackOptions(27600, 27620);
  EXPECT_EXIT(
      {
        TransportClients clients = TransportFactory::create(options);
        const bool up = clients && waitUntil([&] { return clients.command->isConnected() && clients.stream->isConnected(); }) &&
                        TransportFactory::eventBridge()->running();
        std::exit(up ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
