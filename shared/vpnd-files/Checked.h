/*
 * Holds either a value or a failure reason; ok is true only when a value is held.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vpn::vpnd {

/// A value, or the reason there is none, worded for the daemon's log.
template <typename T> class Checked
{
public:
    Checked(T &&value) : m_value(std::move(value)) {}
    Checked(const T &value) : m_value(value) {}
    static Checked failure(std::string reason)
    {
        Checked result;
        result.m_error = std::move(reason);
        return result;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // value, operator* and operator-> dereference without checking, so call them only after ok is
    // true.
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    const std::string &error() const { return m_error; }

private:
    // The default constructor is private, so a valueless Checked comes only from failure, which
    // always carries a reason.
    Checked() = default;
    std::optional<T> m_value;
    std::string m_error;
};

} // namespace vpn::vpnd
