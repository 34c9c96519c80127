#pragma once
// The one error type of the formula language. Every lexical, syntax and run-time error is thrown as
// it; its text is in the system code page (GBK) and is shown or logged as it stands.

#include <exception>
#include <string>

namespace zrformula {

class ZRFormulaException : public std::exception {
public:
    explicit ZRFormulaException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A message text written in UTF-8 in the source, in the system code page (GBK) as the formula
// language keeps every text. Converted once per literal.
std::string gbk(const char* utf8);

}  // namespace zrformula
