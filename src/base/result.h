#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace kumopad {

// The outcome of an operation that can fail, by default with a short error text (a host
// service, a window operation); requests to VTube Studio carry a VtsError instead.
template <typename T, typename E = QString> class Result {
public:
    static Result success(T value) { return Result(std::move(value)); }
    static Result failure(E error) {
        Result r;
        r.m_error = std::move(error);
        return r;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const T *operator->() const { return &*m_value; }
    const E &error() const { return m_error; }

private:
    Result() = default;
    explicit Result(T value) : m_value(std::move(value)) {}
    std::optional<T> m_value;
    E m_error{};
};

struct Unit {
    bool operator==(const Unit &) const = default;
};

using Status = Result<Unit>;
inline Status succeeded() { return Status::success(Unit{}); }
inline Status failed(QString error) { return Status::failure(std::move(error)); }

} // namespace kumopad
