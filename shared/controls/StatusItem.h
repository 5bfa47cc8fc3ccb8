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

    /// The title's font family and size in points; empty family: the default font.
    const std::string &titleFontFamily() const { return m_titleFontFamily; }
    double titleFontSize() const { return m_titleFontSize; }
    void setTitleFont(const std::string &family, double points)
    {
        if (family == m_titleFontFamily && points == m_titleFontSize)
            return;
        m_titleFontFamily = family;
        m_titleFontSize = points;
        notify();
    }

    /// The item's state in words, for the pointer's tip and screen readers.
    const std::string &toolTip() const { return m_toolTip; }
    void setToolTip(const std::string &text)
    {
        if (text == m_toolTip)
            return;
        m_toolTip = text;
        notify();
    }

    /// The picture's file (a path); empty for none.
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
    std::string m_titleFontFamily;
    double m_titleFontSize = 0;
    std::string m_toolTip;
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
