#pragma once

#include "Observable.h"

#include <string>
#include <string_view>

namespace vpn {

/// What every control holder can do: be enabled or disabled, shown or hidden.
class Control : public Observable
{
public:
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { assign(m_enabled, enabled); }

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { assign(m_hidden, hidden); }

protected:
    template <class T> void assign(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        notify();
    }

private:
    bool m_enabled = true;
    bool m_hidden = false;
};

/// The integer a text reads as: leading blanks, an optional sign, then digits up to
/// the first other character; 0 when there are none; clamped to the int range.
int intValueOfText(std::string_view text);

/// A text field, plain or secure (masked): both hold text.
class TextField : public Control
{
public:
    const std::string &stringValue() const { return m_text; }
    void setStringValue(const std::string &text) { assign(m_text, text); }
    int intValue() const { return intValueOfText(m_text); }

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { assign(m_editable, editable); }

private:
    std::string m_text;
    bool m_editable = true;
};

/// A label: text the program shows and the user cannot edit.
class Label : public Control
{
public:
    const std::string &stringValue() const { return m_text; }
    void setStringValue(const std::string &text) { assign(m_text, text); }

private:
    std::string m_text;
};

/// A check box: state 1 is ticked, 0 clear.
class CheckBox : public Control
{
public:
    enum State { Off = 0, On = 1 };

    int state() const { return m_state; }
    void setState(int state) { assign(m_state, state == Off ? int(Off) : int(On)); }
    bool isOn() const { return m_state == On; }

private:
    int m_state = Off;
};

/// A control with two segments of which one (or none, -1) is selected.
class SegmentedControl : public Control
{
public:
    int selectedSegment() const { return m_selected; }
    void setSelectedSegment(int segment)
    {
        assign(m_selected, segment >= 0 && segment < segmentCount() ? segment : -1);
    }
    static constexpr int segmentCount() { return 2; }

private:
    int m_selected = -1;
};

/// A push button: its action is the controller's; only its state is held here.
class Button : public Control
{
};

/// A table column, known by the key of the records it shows.
class TableColumn : public Control
{
public:
    explicit TableColumn(std::string key = {}) : m_key(std::move(key)) {}

    const std::string &key() const { return m_key; }

    double width() const { return m_width; }
    void setWidth(double width) { assign(m_width, width); }

private:
    std::string m_key;
    double m_width = 100.0;
};

} // namespace vpn
