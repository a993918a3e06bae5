// Turning any loggable value into log text: strings as they are, numbers in their usual form, null as "".
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace Vantor::Utilities {

inline std::string ToLogText(std::nullptr_t)
{
    return {};
}
inline std::string ToLogText(const char* text)
{
    return text ? std::string(text) : std::string();
}
inline std::string ToLogText(std::string_view text)
{
    return std::string(text);
}
inline std::string ToLogText(const std::string& text)
{
    return text;
}

template <class T>
std::string ToLogText(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace Vantor::Utilities
