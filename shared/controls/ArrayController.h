#pragma once

#include "Control.h"
#include "ListEntry.h"

#include <functional>
#include <memory>
#include <vector>

namespace vpn {

/// An ordered list of records with a selection, as a table shows it.
///
/// The base class offers what a table needs without knowing the record type;
/// ArrayController<T> adds typed access for the program's logic. Listeners of the
/// holder hear about every change of content, selection or editability.
class ArrayControllerBase : public Control
{
public:
    static constexpr int NoSelection = -1;

    virtual size_t count() const = 0;
    virtual const ListEntry *entryAt(size_t row) const = 0;

    /// Edits one property of one record, as a table cell does.
    bool setValueAt(size_t row, const std::string &key, const std::string &value);

    /// Makes a new record with its defaults, appends it and selects it: the "+" of
    /// the list, which does nothing while the list is not editable.
    virtual void add() = 0;
    /// Removes the selected record, if any: the "-" of the list, likewise.
    virtual void remove() = 0;
    virtual void removeAtIndex(size_t row) = 0;
    virtual void removeAll() = 0;

    int selectionIndex() const { return m_selection; }
    /// Selects a row; an index outside the list clears the selection. False then.
    bool setSelectionIndex(int row);

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { assign(m_editable, editable); }

protected:
    virtual ListEntry *mutableEntryAt(size_t row) = 0;
    void clampSelection();

    int m_selection = NoSelection;

private:
    bool m_editable = true;
};

template <class T> class ArrayController : public ArrayControllerBase
{
public:
    using Factory = std::function<std::shared_ptr<T>()>;

    explicit ArrayController(Factory factory = [] { return std::make_shared<T>(); })
        : m_factory(std::move(factory))
    {
    }

    void setFactory(Factory factory) { m_factory = std::move(factory); }

    /// A new record with its defaults, not yet in the list.
    std::shared_ptr<T> newObject() const { return m_factory(); }

    void addObject(std::shared_ptr<T> object)
    {
        m_objects.push_back(std::move(object));
        m_selection = static_cast<int>(m_objects.size()) - 1;
        notify();
    }

    void add() override
    {
        if (isEditable())
            addObject(newObject());
    }

    void remove() override
    {
        if (isEditable() && m_selection != NoSelection)
            removeAtIndex(static_cast<size_t>(m_selection));
    }

    void removeAtIndex(size_t row) override
    {
        if (row >= m_objects.size())
            return;
        m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(row));
        clampSelection();
        notify();
    }

    /// Replaces the whole list with one notification, however long it is; the last
    /// record is selected, as when each was added.
    void setObjects(std::vector<std::shared_ptr<T>> objects)
    {
        m_objects = std::move(objects);
        m_selection = static_cast<int>(m_objects.size()) - 1;
        notify();
    }

    void removeAll() override
    {
        if (m_objects.empty() && m_selection == NoSelection)
            return;
        m_objects.clear();
        m_selection = NoSelection;
        notify();
    }

    const std::vector<std::shared_ptr<T>> &arrangedObjects() const { return m_objects; }

    std::shared_ptr<T> selectedObject() const
    {
        if (m_selection == NoSelection)
            return nullptr;
        return m_objects[static_cast<size_t>(m_selection)];
    }

    size_t count() const override { return m_objects.size(); }
    const ListEntry *entryAt(size_t row) const override
    {
        return row < m_objects.size() ? m_objects[row].get() : nullptr;
    }

protected:
    ListEntry *mutableEntryAt(size_t row) override
    {
        return row < m_objects.size() ? m_objects[row].get() : nullptr;
    }

private:
    Factory m_factory;
    std::vector<std::shared_ptr<T>> m_objects;
};

} // namespace vpn
