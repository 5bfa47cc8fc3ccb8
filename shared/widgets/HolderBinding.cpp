/*
 * Connects value holders to Qt widgets in both directions. Each bind function calls follow, which
 * runs an update once to bring the widget up to date. follow then leaves a Listener child on the
 * widget that reruns the update on every holder change and unregisters when the widget is
 * destroyed. Widget signals write back into the holder; where that write would come back as a
 * change, the update compares before setting or blocks signals, so the loop ends after one round.
 * Tables go through ArrayTableModel, which repaints or resets on holder changes and writes edits
 * through setValueAt.
 */
#include "HolderBinding.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

namespace vpn {

namespace {

/// Keeps a listener on a holder for as long as the QObject it is parented to lives.
class Listener : public QObject
{
public:
    // Parented to owner, so Qt deletes it with the owner and the destructor then drops the
    // registration; the holder must stay alive until then.
    Listener(Observable &holder, QObject *owner, std::function<void()> onChange)
        : QObject(owner), m_holder(holder)
    {
        m_token = m_holder.addListener(std::move(onChange));
    }
    ~Listener() override { m_holder.removeListener(m_token); }

private:
    Observable &m_holder;
    // The token that addListener returned, needed to remove exactly this listener.
    int m_token = 0;
};

// Runs onChange at once so the widget shows the current value before any change arrives, then
// registers it under a Listener owned by owner.
void follow(Observable &holder, QObject *owner, std::function<void()> onChange)
{
    onChange();
    new Listener(holder, owner, std::move(onChange));
}

/// Marks a window holder hidden when the user closes the window.
class CloseWatcher : public QObject
{
public:
    // A child of the window, so it is destroyed with it.
    CloseWatcher(WindowHolder &holder, QWidget *window) : QObject(window), m_holder(holder)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            m_holder.setVisible(false);
        else if (event->type() == QEvent::Show)
            m_holder.setVisible(true);
        // Returning false lets the window handle the event as usual; the filter only observes.
        return false;
    }

private:
    WindowHolder &m_holder;
};

} // namespace

namespace binding {

void bindControl(Control &holder, QWidget *widget)
{
    // Enabled and hidden state are shared by every control, so the specific bindings start by
    // calling this.
    follow(holder, widget, [&holder, widget] {
        widget->setEnabled(holder.isEnabled());
        // Hidden widgets stay hidden; shown ones appear when their window does.
        widget->setHidden(holder.isHidden());
    });
}

void bindTextField(TextField &holder, QLineEdit *edit)
{
    bindControl(holder, edit);
    follow(holder, edit, [&holder, edit] {
        const QString text = QString::fromStdString(holder.stringValue());
        // Setting only on a difference ends the loop: setText emits textChanged, which writes the
        // holder, whose change reruns this and finds the texts equal. It also leaves the cursor
        // alone while the user types.
        if (edit->text() != text)
            edit->setText(text);
        edit->setReadOnly(!holder.isEditable());
    });
    // With edit as the context object, the connection ends when the field is destroyed.
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [&holder](const QString &text) { holder.setStringValue(text.toStdString()); });
}

void bindRevealedTextField(TextField &holder, QLineEdit *edit)
{
    bindControl(holder, edit);
    follow(holder, edit, [&holder, edit] {
        // While the holder is hidden, the field shows empty text whatever the value is.
        const QString text =
            holder.isHidden() ? QString() : QString::fromStdString(holder.stringValue());
        if (edit->text() != text) {
            // Emptying a hidden field is no edit of the value.
            const QSignalBlocker quiet(edit);
            edit->setText(text);
        }
        edit->setReadOnly(!holder.isEditable());
    });
    // While the holder is hidden the field's text is not the value, so nothing it emits is written
    // back.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [&holder](const QString &text) {
        if (!holder.isHidden())
            holder.setStringValue(text.toStdString());
    });
}

void bindLabel(Label &holder, QLabel *label)
{
    bindControl(holder, label);
    follow(holder, label,
           [&holder, label] { label->setText(QString::fromStdString(holder.stringValue())); });
}

void bindCheckBox(CheckBox &holder, QAbstractButton *box)
{
    bindControl(holder, box);
    follow(holder, box, [&holder, box] {
        // Only a real difference is set, and under a blocker, so an update from the holder is not
        // echoed back through setState.
        if (box->isChecked() != holder.isOn()) {
            // The program's own change is no person's toggle: it starts no action.
            const QSignalBlocker quiet(box);
            box->setChecked(holder.isOn());
        }
    });
    // Any toggle outside the blocker, by click, keyboard or code, sets the holder's state.
    QObject::connect(box, &QAbstractButton::toggled, box, [&holder](bool checked) {
        holder.setState(checked ? CheckBox::On : CheckBox::Off);
    });
}

void bindSegmentedControl(SegmentedControl &holder, QAbstractButton *segment0,
                          QAbstractButton *segment1)
{
    // The group belongs to segment0, and ids 0 and 1 match the holder's segment numbers.
    auto *group = new QButtonGroup(segment0);
    group->addButton(segment0, 0);
    group->addButton(segment1, 1);
    segment0->setCheckable(true);
    segment1->setCheckable(true);
    bindControl(holder, segment0);
    bindControl(holder, segment1);
    follow(holder, segment0, [&holder, group, segment0, segment1] {
        // A negative selectedSegment means none: -1 unchecks both buttons, and 1 checks only
        // segment1.
        const int selected = holder.selectedSegment();
        // With no segment selected, neither button may stay checked.
        group->setExclusive(selected >= 0);
        // The program's own change is no person's choice: it starts no action.
        const QSignalBlocker quiet0(segment0);
        const QSignalBlocker quiet1(segment1);
        segment0->setChecked(selected == 0);
        segment1->setChecked(selected == 1);
        // An exclusive group will not uncheck its only checked button, hence the lift above;
        // restoring exclusivity keeps a click switching segments instead of checking both.
        group->setExclusive(true);
    });
    // The buttons' own signals, not the group's: the group speaks after them, too
    // late for an action connected to the same change. Toggled, so that keyboard
    // and assistive technology choose a segment as a click does.
    QObject::connect(segment0, &QAbstractButton::toggled, segment0, [&holder](bool on) {
        // A button going off is ignored, because it goes off only when the other comes on, and
        // that one sets the holder.
        if (on)
            holder.setSelectedSegment(0);
    });
    QObject::connect(segment1, &QAbstractButton::toggled, segment1, [&holder](bool on) {
        if (on)
            holder.setSelectedSegment(1);
    });
}

void bindButton(Button &holder, QAbstractButton *button)
{
    // A plain button shares only enabled and hidden state; its click is not routed through the
    // holder here.
    bindControl(holder, button);
}

void bindEnabledFlag(Property<bool> &holder, QObject *actionOrWidget)
{
    follow(holder, actionOrWidget, [&holder, actionOrWidget] {
        // Actions are not widgets, so both kinds are tried; any other object is left as it is.
        if (auto *action = qobject_cast<QAction *>(actionOrWidget))
            action->setEnabled(holder.value());
        else if (auto *widget = qobject_cast<QWidget *>(actionOrWidget))
            widget->setEnabled(holder.value());
    });
}

void bindWindow(WindowHolder &holder, QWidget *window)
{
    // Counts the front requests already acted on. It starts at the current count, so requests made
    // before binding do not pop the window. It sits behind a shared pointer because the lambda
    // cannot change its own captures.
    auto shownRequests = std::make_shared<int>(holder.frontRequests());
    follow(holder, window, [&holder, window, shownRequests] {
        // A new front request always shows, raises and activates the window, even when it is
        // already visible. Otherwise only a mismatch is corrected: a hidden holder with a shown
        // window hides the window.
        if (holder.frontRequests() != *shownRequests) {
            *shownRequests = holder.frontRequests();
            window->show();
            window->raise();
            window->activateWindow();
        } else if (holder.isVisible() != window->isVisible()) {
            window->setVisible(holder.isVisible());
        }
    });
    // Closing fires Hide, which marks the holder invisible; the change reruns the lambda above,
    // which then finds holder and window equal.
    new CloseWatcher(holder, window);
}

void bindTable(ArrayControllerBase &holder, QTableView *view, std::vector<ColumnSpec> columns)
{
    bindControl(holder, view);
    auto *model = new ArrayTableModel(holder, columns, view);
    // The model must be set before selectionModel() is used below, because setting a model gives
    // the view a new selection model.
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table for the next control, as everywhere else in the window;
    // the arrow keys move within it. Walking cell to cell would trap the keyboard
    // and change the selected record on the way.
    view->setTabKeyNavigation(false);

    follow(holder, view, [&holder, view, model] {
        auto *selection = view->selectionModel();
        const int row = holder.selectionIndex();
        const QModelIndex current = selection->currentIndex();
        if (row < 0) {
            if (selection->hasSelection())
                selection->clearSelection();
        } else if (!current.isValid() || current.row() != row ||
                   !selection->isRowSelected(row, {})) {
            selection->setCurrentIndex(model->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
        }
        // Edit triggers follow editability, matching the ItemIsEditable flag the model sets.
        view->setEditTriggers(holder.isEditable() ? QAbstractItemView::DoubleClicked |
                                                        QAbstractItemView::EditKeyPressed |
                                                        QAbstractItemView::AnyKeyPressed
                                                  : QAbstractItemView::NoEditTriggers);
    });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [&holder](const QModelIndex &current) {
                         // No current index becomes -1, the holder's value for no selection.
                         holder.setSelectionIndex(current.isValid() ? current.row() : -1);
                     });

    // Column i of the view is columns[i] and the model's column i.
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        // A masked cell is edited masked too.
        if (columns[static_cast<size_t>(i)].masked)
            view->setItemDelegateForColumn(i, new MaskedItemDelegate(view));
        TableColumn *column = columns[static_cast<size_t>(i)].column;
        // A column without a holder keeps its default width and stays shown.
        if (!column)
            continue;
        follow(*column, view, [column, view, i] {
            view->setColumnHidden(i, column->isHidden());
            // A width of 0 or less leaves the view's own width, and a hidden column keeps the last
            // width it had.
            if (!column->isHidden() && column->width() > 0)
                view->setColumnWidth(i, static_cast<int>(column->width()));
        });
    }
    // The last column takes whatever width is left.
    view->horizontalHeader()->setStretchLastSection(true);
}

} // namespace binding

QWidget *MaskedItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Editors that are not line edits are returned unchanged.
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setEchoMode(QLineEdit::Password);
    return editor;
}

ArrayTableModel::ArrayTableModel(ArrayControllerBase &holder,
                                 std::vector<binding::ColumnSpec> columns, QObject *parent)
    : QAbstractTableModel(parent), m_holder(holder), m_columns(std::move(columns)),
      m_rows(static_cast<int>(holder.count()))
{
    // m_rows starts at the holder's count, so the first change is compared against what the view
    // first saw.
    m_token = m_holder.addListener([this] { holderChanged(); });
}

ArrayTableModel::~ArrayTableModel()
{
    m_holder.removeListener(m_token);
}

// m_rows is the row count the view was last told. A changed count resets the model. An equal count
// marks every cell changed: 3 rows and 2 columns repaint (0,0) through (2,1). With zero rows
// nothing is sent.
void ArrayTableModel::holderChanged()
{
    const int rows = static_cast<int>(m_holder.count());
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (rows > 0) {
        emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
    }
}

int ArrayTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : m_rows;
}

int ArrayTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ArrayTableModel::data(const QModelIndex &index, int role) const
{
    const ListEntry *entry = m_holder.entryAt(static_cast<size_t>(index.row()));
    // A row past the holder's end, or a column past the specs, gives no data.
    if (!entry || index.column() >= columnCount())
        return {};
    const auto &column = m_columns[static_cast<size_t>(index.column())];
    // A hidden plain column of a secret gives nothing away, to views or assistive tools.
    if (column.column && column.column->isHidden())
        return {};
    const QString value = QString::fromStdString(entry->valueForKey(column.key));
    if (role == Qt::EditRole)
        return value;
    if (role == Qt::DisplayRole)
        return column.masked ? QString(value.size(), QChar(0x2022)) : value;
    if (role == Qt::AccessibleTextRole)
        return column.masked ? tr("hidden") : value;
    return {};
}

bool ArrayTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Edits are refused while the holder is read-only; otherwise the result is whatever setValueAt
    // reports.
    if (role != Qt::EditRole || !index.isValid() || !m_holder.isEditable())
        return false;
    const auto &column = m_columns[static_cast<size_t>(index.column())];
    return m_holder.setValueAt(static_cast<size_t>(index.row()), column.key,
                               value.toString().toStdString());
}

QVariant ArrayTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < columnCount() ? m_columns[static_cast<size_t>(section)].title : QVariant();
}

Qt::ItemFlags ArrayTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Every cell is editable exactly while the holder is editable.
    if (m_holder.isEditable())
        flags |= Qt::ItemIsEditable;
    return flags;
}

} // namespace vpn
