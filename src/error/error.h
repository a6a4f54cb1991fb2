#pragma once
// Failures travel as values carrying their message text. A call that gives nothing back answers
// a MaybeError ("no error" is an empty optional); a call that gives a value back answers a
// Result holding either the value or the Error.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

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

// The value of a call that worked, or the Error of one that did not. Tests as true when it holds
// a value, as std::optional does.
template <class T>
class Result {
    static_assert(!std::is_same_v<T, Error>, "a Result holds a value or an Error, not both kinds");

public:
    // Anything that converts to the value, as with std::optional: a Result of a base-class
    // pointer takes a derived one, a Result of a string takes a literal.
    template <class U = T>
        requires(std::is_convertible_v<U &&, T> && !std::is_same_v<std::remove_cvref_t<U>, Error> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Result>)
    Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(state_); }
    // The error as a MaybeError, for a caller that passes it on without the value.
    MaybeError maybeError() const { return ok() ? MaybeError{} : MaybeError{error()}; }

private:
    std::variant<T, Error> state_;
};

}  // namespace voxmere

// An error prints as its message, as with Go's %v.
template <>
struct fmt::formatter<voxmere::Error> : fmt::formatter<std::string_view> {
    template <class Context>
    auto format(const voxmere::Error& error, Context& context) const {
        return fmt::formatter<std::string_view>::format(error.message(), context);
    }
};
