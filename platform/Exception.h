// The one base of every failure the program raises: an exception carrying its message text.
#pragma once

#include <stdexcept>
#include <string>

namespace qv {

// Message texts are UTF-8 for texts meant for people, or the 8-bit text a Part quotes
// (the XML library's messages stay in their own code page, as stored).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message)
        : std::runtime_error(message)
    {
    }
    const std::string& Message() const { return m_message = what(), m_message; }

private:
    mutable std::string m_message;
};

}
