/*
 * Gives each test its own database, a zeroed command to fill in, a send() that also checks the
 * echoed request id, and headerWord() to read integers out of the raw reply body.
 */
#pragma once
// A program database in a private folder, installed as the node handlers' database, and commands
// sent through the node command router.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "backend/backend_config.h"
#include "backend/node_command_router.h"
#include "backend/node_command_support.h"
#include "backend_test_dirs.h"
#include "db/database_open.h"
#include "db/program_database.h"

class NodeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    openBackendDatabase(pdb, (dir.path() / "tamsilk.db").string(), "Test1234");
    setNodeCommandDatabase(&pdb);
    resetBackendConfigForTest();
  }
  void TearDown() override {
    // The handlers were given the address of pdb, so it is withdrawn before that member is
    // destroyed.
    setNodeCommandDatabase(nullptr);
    clearNodeCommandGroupHandlers();
    resetBackendConfigForTest();
  }

  static std::unique_ptr<QKCommand> command(int code, const char* account = "", int requestId = 77) {
    auto c = std::make_unique<QKCommand>();
    std::memset(c.get(), 0, sizeof(QKCommand));
    c->header = 24;
    c->code = static_cast<uint16_t>(code);
    c->requestId = requestId;
    copyFixedText(c->accountId, account);
    return c;
  }
  template <class T>
  static void setPayload(QKCommand& c, const T& record, int length = sizeof(T)) {
    // The whole record is copied whatever length says; length changes only the announced size.
    std::memcpy(c.payload, &record, sizeof(T));
    c.payloadLength = length;
  }
  static std::unique_ptr<QKResponse> send(const QKCommand& c) {
    auto r = std::make_unique<QKResponse>(handleLoopbackDbCommand(c));
    EXPECT_EQ(r->requestId, c.requestId);
    return r;
  }
  static int32_t headerWord(const QKResponse& r, int index) {
    int32_t v = 0;
    // index counts 4-byte words, so 2 reads bytes 8 to 11 of the body.
    std::memcpy(&v, r.body + 4 * index, 4);
    return v;
  }

  // Members are destroyed in reverse order, so pdb goes before its folder object.
  TestDir dir;
  ProgramDatabase pdb;
};
