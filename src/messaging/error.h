#pragma once
// Failures travel as values carrying their message text; "no error" is an empty optional.

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace voxmere {

class Error {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

using MaybeError = std::optional<Error>;

template <class... Args>
Error makeError(fmt::format_string<Args...> format, Args&&... args) {
    return Error(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace voxmere

// An error prints as its message, as with Go's %v.
template <>
struct fmt::formatter<voxmere::Error> : fmt::formatter<std::string_view> {
    template <class Context>
    auto format(const voxmere::Error& error, Context& context) const {
        return fmt::formatter<std::string_view>::format(error.message(), context);
    }
};
