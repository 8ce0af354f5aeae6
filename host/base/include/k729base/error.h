// A result or the reason there is none: what every fallible step of the host
// returns, from the file readers up to the commands. Nothing in the host
// throws; where a library does, the call is wrapped and its message becomes
// the Error.
//
//     ErrorOr<Picture> readPicture(const Path& path) {
//         std::string bytes = TRY(readFile(path));   // passes a failure on
//         ...
//     }
#pragma once

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace k729 {

struct Error {
    std::string message;
};

// What a library threw, in words a user reads: "out of memory" for
// std::bad_alloc (which any allocation may throw, and whose own message
// says nothing to a user), the exception's message otherwise.
inline Error errorOf(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return Error{"out of memory"};
    return Error{e.what()};
}

template <class T> class [[nodiscard]] ErrorOr {
public:
    using ValueType = T;

    ErrorOr(T value) : state_(std::move(value)) {}
    ErrorOr(Error error) : state_(std::move(error)) {}

    bool isError() const { return std::holds_alternative<Error>(state_); }
    const Error& error() const { return std::get<Error>(state_); }
    Error releaseError() { return std::move(std::get<Error>(state_)); }
    T& value() { return std::get<T>(state_); }
    const T& value() const { return std::get<T>(state_); }
    T release() { return std::move(std::get<T>(state_)); }

private:
    std::variant<T, Error> state_;
};

template <> class [[nodiscard]] ErrorOr<void> {
public:
    using ValueType = void;

    ErrorOr() = default;
    ErrorOr(Error error) : error_(std::move(error)) {}

    bool isError() const { return error_.has_value(); }
    const Error& error() const { return *error_; }
    Error releaseError() { return std::move(*error_); }
    void release() {}

private:
    std::optional<Error> error_;
};

} // namespace k729

// TRY(expression): the value of an ErrorOr, or return its error from the
// enclosing function (which returns an ErrorOr of any type). A statement
// expression, as GCC and Clang both build it. It stands alone: as a
// statement, an initialiser or the right of an assignment, never after
// another object in the same expression (`T{name, TRY(...)}`), whose
// destruction GCC skips when it returns.
#define TRY(expression)                                                                            \
    ({                                                                                             \
        auto _k729_result = (expression);                                                          \
        if (_k729_result.isError()) return _k729_result.releaseError();                            \
        _k729_result.release();                                                                    \
    })
