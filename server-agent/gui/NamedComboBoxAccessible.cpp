/*
 * Gives marked combo boxes this accessible interface in place of Qt's own. useFor installs a
 * factory once and tags the box with a property. The factory then answers only for tagged boxes.
 * The interface names a box by its accessible name, reports its current text as the value, and
 * shows its list as the one child.
 */
#include "NamedComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace brisken {

namespace {

constexpr const char *kMarker = "brisken.namedComboBox";

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    auto *box = qobject_cast<QComboBox *>(object);
    // Both the class name and the tag must match. Any other object gets nullptr, and Qt falls back
    // to its own interface.
    if (className == QLatin1String("QComboBox") && box && box->property(kMarker).toBool())
        return new NamedComboBoxAccessible(box);
    return nullptr;
}

} // namespace

NamedComboBoxAccessible::NamedComboBoxAccessible(QComboBox *box)
    : QAccessibleWidget(box, QAccessible::ComboBox)
{
}

QComboBox *NamedComboBoxAccessible::box() const
{
    // The cast holds because the factory creates this interface only for a QComboBox.
    return static_cast<QComboBox *>(widget());
}

QString NamedComboBoxAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return box()->currentText();
    // Without an accessible name, the name falls back to what QAccessibleWidget gives.
    if (t == QAccessible::Name && !box()->accessibleName().isEmpty())
        return box()->accessibleName();
    return QAccessibleWidget::text(t);
}

int NamedComboBoxAccessible::childCount() const
{
    return 1;
}

QAccessibleInterface *NamedComboBoxAccessible::child(int index) const
{
    return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
}

int NamedComboBoxAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return child && child->object() == box()->view() ? 0 : -1;
}

QStringList NamedComboBoxAccessible::actionNames() const
{
    // The combo box actions come first, ahead of the widget's own.
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void NamedComboBoxAccessible::doAction(const QString &actionName)
{
    if (actionName == showMenuAction() || actionName == pressAction())
        box()->showPopup();
    else
        QAccessibleWidget::doAction(actionName);
}

void NamedComboBoxAccessible::useFor(QComboBox *box)
{
    // The static local makes the factory install happen on the first call only; later calls only
    // tag the box.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
    box->setProperty(kMarker, true);
    // Qt made the box its own interface when its name was set: that one goes.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(box);
    // Only an interface that is not already this one is deleted. Calling useFor twice therefore
    // keeps the one it made.
    if (made && !dynamic_cast<NamedComboBoxAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace brisken
