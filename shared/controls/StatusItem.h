#pragma once

#include "Control.h"

#include <string>

namespace vpn {

/// An item in the system's status area: a title in a colour, optionally a picture,
/// and a menu. It exists only once the program has created it.
class StatusItem : public Observable
{
public:
    bool exists() const { return m_exists; }
    /// Creates the item with its menu attached and highlighting on.
    void create()
    {
        m_exists = true;
        m_highlightMode = true;
        notify();
    }

    const std::string &title() const { return m_title; }
    /// Colour as a name the window layer understands ("green", "red", "" for the default).
    const std::string &titleColor() const { return m_titleColor; }
    void setTitle(const std::string &title, const std::string &color = {})
    {
        if (title == m_title && color == m_titleColor)
            return;
        m_title = title;
        m_titleColor = color;
        notify();
    }

    const std::string &imageName() const { return m_imageName; }
    void setImageName(const std::string &name)
    {
        if (name == m_imageName)
            return;
        m_imageName = name;
        notify();
    }

    bool highlightMode() const { return m_highlightMode; }

private:
    bool m_exists = false;
    bool m_highlightMode = false;
    std::string m_title;
    std::string m_titleColor;
    std::string m_imageName;
};

/// A window as the logic sees it: shown or not, and how often it was brought forward.
class WindowHolder : public Observable
{
public:
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible)
    {
        if (visible == m_visible)
            return;
        m_visible = visible;
        notify();
    }

    /// Shows the window in front of all others and makes it take the keyboard.
    void makeKeyAndOrderFront()
    {
        m_visible = true;
        ++m_frontRequests;
        notify();
    }
    int frontRequests() const { return m_frontRequests; }

private:
    bool m_visible = false;
    int m_frontRequests = 0;
};

} // namespace vpn
