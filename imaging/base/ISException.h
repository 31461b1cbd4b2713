// ISException: carries a failure (message and library code) out of a decoder
// library's callback to the reader that drives the decoder, which turns it into its
// operation's error code; it never leaves an img_ function.
#pragma once

#include <exception>
#include <string>

namespace VevArevoz {

class ISException : public std::exception {
public:
    ISException(const char* message, int code) : m_code(code), m_message(message ? message : "") {}
    explicit ISException(const char* message) : ISException(message, 0) {}

    const char* what() const noexcept override { return m_message.c_str(); }
    int Code() const { return m_code; }

private:
    int m_code;
    std::string m_message;
};

} // namespace VevArevoz
