/*
 * Cell edits and selection changes for the list, notifying listeners only when something actually
 * changes.
 */
#include "ArrayController.h"

namespace vpn {

bool ArrayControllerBase::setValueAt(size_t row, const std::string &key, const std::string &value)
{
    ListEntry *entry = mutableEntryAt(row);
    // An unchanged value returns true without notifying; a missing row returns false.
    if (!entry || entry->valueForKey(key) == value)
        return entry != nullptr;
    if (!entry->setValueForKey(key, value))
        return false;
    notify();
    return true;
}

bool ArrayControllerBase::setSelectionIndex(int row)
{
    const bool valid = row >= 0 && static_cast<size_t>(row) < count();
    assign(m_selection, valid ? row : NoSelection);
    return valid;
}

// Does not notify itself; callers notify afterwards. With three rows and selection 2, removing one
// leaves selection 1.
void ArrayControllerBase::clampSelection()
{
    if (count() == 0)
        m_selection = NoSelection;
    else if (m_selection >= static_cast<int>(count()))
        m_selection = static_cast<int>(count()) - 1;
}

} // namespace vpn
