/*
 * Formats a failure once and sends that same text to the total log and the trace; the overloads
 * for exceptions and unknown errors end in the one that takes a plain message.
 */
#include "db/db_error_report.h"

#include "core/backend_total_log.h"
#include "core/code_page.h"
#include "db/cppsqlite3.h"
#include "db/db_text.h"
#include "core/trace_print.h"

#include <string>

namespace {

constexpr std::size_t kReportBytes = 511;

}  // namespace

std::string formatDbError(const char* operation, const char* message) {
    std::string text = "[DB异常] ";
    text += operation ? operation : "";
    text += ": ";
    text += message && *message ? message : "(无信息)";
    // The limit covers the prefix and operation too, so a long operation name leaves less room for
    // the message.
    return cutUtf8(std::move(text), kReportBytes);
}

void reportDbError(const char* operation, const char* message, const char* account) {
    const std::string text = formatDbError(operation, message);
    writeBackendTotalLog(account && *account ? account : "-", 0, 0, 0, total_log_level::Error, text.c_str());
    // Passed as an argument, so percent signs in a message are not read as format directives.
    TracePrint("%s\n", utf8ToAcpString(text).c_str());
}

void reportDbError(const char* operation, const CppSQLite3Exception& error, const char* account) {
    reportDbError(operation, error.errorMessage(), account);
}

void reportDbUnknownError(const char* operation, const char* account) {
    reportDbError(operation, "unknown exception", account);
}
