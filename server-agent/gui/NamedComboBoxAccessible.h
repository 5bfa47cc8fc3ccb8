#pragma once

#include <QAccessibleWidget>

class QComboBox;

namespace brisken {

/// A combo box as assistive technology sees it, named by its accessible name.
/// Qt's own interface on Linux gives a combo box its current value as its name, so
/// a screen reader would announce "STARTTLS" where it should say "Security". The
/// value stays the value; the list of choices is the one child, as in Qt's own.
class NamedComboBoxAccessible : public QAccessibleWidget
{
public:
    explicit NamedComboBoxAccessible(QComboBox *box);

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

    /// Gives `box` this interface (from the next time it is asked for one).
    static void useFor(QComboBox *box);

private:
    QComboBox *box() const;
};

} // namespace brisken
