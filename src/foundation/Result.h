#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace orvane {

/// What went wrong, coarse enough for a caller to act on.
enum class Errc { badData, unsupported, ioFailed, notFound, deviceLost, cancelled, outOfRange };

/// A failure: its code and the message already written to the area's log.
struct Error {
    Errc code = Errc::badData;
    std::string message;
};

/// A T or an Error: the part of std::expected we need (GCC 12 has none).
/// Functions other areas call return this instead of throwing.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : myState(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : myState(std::in_place_index<1>, std::move(error)) {}

    bool hasValue() const noexcept { return myState.index() == 0; }
    explicit operator bool() const noexcept { return hasValue(); }

    T& value() &
    {
        assert(hasValue());
        return std::get<0>(myState);
    }
    const T& value() const&
    {
        assert(hasValue());
        return std::get<0>(myState);
    }
    T&& value() &&
    {
        assert(hasValue());
        return std::get<0>(std::move(myState));
    }
    T valueOr(T fallback) const { return hasValue() ? std::get<0>(myState) : std::move(fallback); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const
    {
        assert(!hasValue());
        return std::get<1>(myState);
    }

private:
    std::variant<T, Error> myState;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : myError(std::move(error)), myFailed(true) {}

    bool hasValue() const noexcept { return !myFailed; }
    explicit operator bool() const noexcept { return hasValue(); }

    const Error& error() const
    {
        assert(myFailed);
        return myError;
    }

private:
    Error myError;
    bool myFailed = false;
};

} // namespace orvane
