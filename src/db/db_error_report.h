#pragma once
// The one report format of the database layer: "[DB异常] <operation>: <message>".
//
// The text (at most 511 bytes) goes to the back end's total log at level 3 (错误) for the given
// account ("-" when null or empty) and to the debug trace as one line. Operations of the logged
// style call these helpers in their catch blocks and then return their failure value.

class CppSQLite3Exception;

#include <string>

// "[DB异常] %s: %s", "(无信息)" for a null or empty message, cut to 511 bytes (UTF-8).
std::string formatDbError(const char* operation, const char* message);

void reportDbError(const char* operation, const char* message, const char* account = nullptr);
void reportDbError(const char* operation, const CppSQLite3Exception& error, const char* account = nullptr);
// For an exception that is not a database error: the message "unknown exception".
void reportDbUnknownError(const char* operation, const char* account = nullptr);
