#pragma once

#include "ArrayController.h"
#include "Control.h"
#include "StatusItem.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>

#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

namespace vpn {

/// Two-way bindings between value holders and Qt widgets.
///
/// A change of the holder updates the widget; an edit in the widget updates the
/// holder. Each binding lives as a child of its widget and stops listening to the
/// holder when the widget goes, so holders must outlive their widgets.
namespace binding {

void bindControl(Control &holder, QWidget *widget);
void bindTextField(TextField &holder, QLineEdit *edit);
/// A plain field that shows a secret whose masked twin is bound to another widget: the
/// widget holds the text only while the holder is shown, so a hidden widget never
/// keeps the secret in clear.
void bindRevealedTextField(TextField &holder, QLineEdit *edit);
void bindLabel(Label &holder, QLabel *label);
void bindCheckBox(CheckBox &holder, QAbstractButton *box);
/// The two buttons act as the control's segments 0 and 1; at most one is checked.
void bindSegmentedControl(SegmentedControl &holder, QAbstractButton *segment0,
                          QAbstractButton *segment1);
void bindButton(Button &holder, QAbstractButton *button);
/// A flag holder that enables a widget (a menu item's action, a button).
void bindEnabledFlag(Property<bool> &holder, QObject *actionOrWidget);
/// The holder shows or hides the window and brings it forward; closing the window
/// marks the holder hidden.
void bindWindow(WindowHolder &holder, QWidget *window);

/// One column of a table: the record key it shows, whether it masks its text, and
/// the holder of its width and visibility (optional).
struct ColumnSpec
{
    QString title;
    std::string key;
    bool masked = false;
    TableColumn *column = nullptr;
};

/// Shows the records of an array controller in a table view, editable by key, with
/// the selection kept in step both ways.
void bindTable(ArrayControllerBase &holder, QTableView *view, std::vector<ColumnSpec> columns);

} // namespace binding

/// Edits a masked column's cells in a password field.
class MaskedItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};

/// The table model over an array controller that bindTable() installs.
class ArrayTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    ArrayTableModel(ArrayControllerBase &holder, std::vector<binding::ColumnSpec> columns,
                    QObject *parent);
    ~ArrayTableModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void holderChanged();

    ArrayControllerBase &m_holder;
    std::vector<binding::ColumnSpec> m_columns;
    int m_token = 0;
    int m_rows = 0;
};

} // namespace vpn
