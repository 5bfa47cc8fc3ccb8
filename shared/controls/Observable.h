#pragma once

#include <functional>
#include <map>

namespace vpn {

/// Something whose changes others can follow: every holder is one, and the window
/// layer follows them to keep its widgets in step.
class Observable
{
public:
    using Listener = std::function<void()>;

    Observable() = default;
    Observable(const Observable &) = delete;
    Observable &operator=(const Observable &) = delete;
    virtual ~Observable() = default;

    /// Returns a token for removeListener().
    int addListener(Listener listener)
    {
        m_listeners.emplace(++m_lastToken, std::move(listener));
        return m_lastToken;
    }
    void removeListener(int token) { m_listeners.erase(token); }

protected:
    void notify()
    {
        // A listener may remove itself or others while we call them: walk a copy.
        auto listeners = m_listeners;
        for (auto &[token, listener] : listeners) {
            if (m_listeners.count(token))
                listener();
        }
    }

private:
    std::map<int, Listener> m_listeners;
    int m_lastToken = 0;
};

/// A value with change notification; setting an equal value notifies no one.
template <class T> class Property : public Observable
{
public:
    Property() = default;
    explicit Property(T value) : m_value(std::move(value)) {}

    const T &value() const { return m_value; }
    void setValue(const T &value)
    {
        if (value == m_value)
            return;
        m_value = value;
        notify();
    }

private:
    T m_value{};
};

} // namespace vpn
