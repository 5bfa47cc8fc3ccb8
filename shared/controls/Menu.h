#pragma once

#include "Observable.h"

#include <string>
#include <vector>

namespace vpn {

/// A menu item as the logic sees it: its title.
class MenuItem : public Observable
{
public:
    explicit MenuItem(std::string title = {}) : m_title(std::move(title)) {}

    const std::string &title() const { return m_title; }
    void setTitle(const std::string &title)
    {
        if (title == m_title)
            return;
        m_title = title;
        notify();
    }

private:
    std::string m_title;
};

/// A menu whose items the logic fills: a list of titles (items without action).
class Menu : public Observable
{
public:
    const std::vector<std::string> &itemTitles() const { return m_titles; }

    void removeAllItems()
    {
        if (m_titles.empty())
            return;
        m_titles.clear();
        notify();
    }
    /// Replaces every item at once, with one notice.
    void setItemTitles(std::vector<std::string> titles)
    {
        if (titles == m_titles)
            return;
        m_titles = std::move(titles);
        notify();
    }

private:
    std::vector<std::string> m_titles;
};

} // namespace vpn
