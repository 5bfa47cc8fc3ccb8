/*
 * Checks that each holder object and the Qt widget bound to it stay in step, driving one side and
 * reading the other. The tests change the holder through its setters and the widget through QTest
 * clicks and typing, or through the model and selection model behind a view. The table fixture
 * binds a two-record controller to a view with three columns; two of them read the same "password"
 * key, one plainly and one masked. The last tests destroy a widget before its holder, and show a
 * tray icon following a status item.
 */
#include "HolderBinding.h"
#include "StatusTrayIcon.h"
#include "Users.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace vpn;
using namespace vpn::binding;

namespace {

TEST(HolderBinding, TextFieldFollowsBothWays)
{
    TextField holder;
    holder.setStringValue("first");
    QLineEdit edit;
    // Binding copies the holder's current value into the widget at once, so the edit shows "first"
    // before any later change.
    bindTextField(holder, &edit);
    EXPECT_EQ(edit.text(), QStringLiteral("first"));

    holder.setStringValue("from the logic");
    EXPECT_EQ(edit.text(), QStringLiteral("from the logic"));

    edit.clear();
    // Each simulated keystroke goes through the widget's own signals, so the holder ends with the
    // whole typed text.
    QTest::keyClicks(&edit, QStringLiteral("typed"));
    EXPECT_EQ(holder.stringValue(), "typed");

    holder.setEnabled(false);
    holder.setHidden(true);
    // Not editable maps to read-only, separately from disabled, so all three flags can be checked
    // on the one widget.
    holder.setEditable(false);
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_TRUE(edit.isHidden());
    EXPECT_TRUE(edit.isReadOnly());
}

TEST(HolderBinding, CheckBoxAndSegmentsFollowBothWays)
{
    CheckBox box;
    QCheckBox widget;
    bindCheckBox(box, &widget);
    QTest::mouseClick(&widget, Qt::LeftButton);
    // The click turns an unchecked box on, and the holder reports that as state 1.
    EXPECT_EQ(box.state(), 1);
    box.setState(0);
    EXPECT_FALSE(widget.isChecked());

    SegmentedControl segments;
    QPushButton on, off;
    bindSegmentedControl(segments, &on, &off);
    // A fresh segmented control has no selection, so binding leaves both buttons unchecked.
    EXPECT_FALSE(on.isChecked());
    EXPECT_FALSE(off.isChecked());
    QTest::mouseClick(&off, Qt::LeftButton);
    // The second button passed to the binding is segment 1.
    EXPECT_EQ(segments.selectedSegment(), 1);
    segments.setSelectedSegment(0);
    EXPECT_TRUE(on.isChecked());
    EXPECT_FALSE(off.isChecked());
    // A selection of -1 means none and unchecks both buttons.
    segments.setSelectedSegment(-1);
    EXPECT_FALSE(on.isChecked());
    EXPECT_FALSE(off.isChecked());
}

TEST(HolderBinding, LabelAndFlagFollowTheHolder)
{
    Label label;
    QLabel widget;
    bindLabel(label, &widget);
    label.setStringValue("203.0.113.7");
    EXPECT_EQ(widget.text(), QStringLiteral("203.0.113.7"));

    Property<bool> flag(false);
    QPushButton button;
    bindEnabledFlag(flag, &button);
    // The flag's initial false is applied as soon as it is bound.
    EXPECT_FALSE(button.isEnabled());
    flag.setValue(true);
    EXPECT_TRUE(button.isEnabled());
}

class TableBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        users.addObject(std::make_shared<Users>("alice", "secret1"));
        users.addObject(std::make_shared<Users>("bob", "secret2"));
        // Each column gives a header, the record key it shows, whether the text is masked, and the
        // column holder that its width and visibility follow; view columns 0, 1 and 2 follow this
        // order.
        bindTable(users, &view,
                  {{QStringLiteral("User"), "user", false, &userColumn},
                   {QStringLiteral("Password"), "password", false, &plainColumn},
                   {QStringLiteral("Password"), "password", true, &maskedColumn}});
    }

    ArrayController<Users> users;
    TableColumn userColumn{"user"};
    TableColumn plainColumn{"password"};
    TableColumn maskedColumn{"password"};
    QTableView view;
};

TEST_F(TableBinding, RowsCellsAndMaskFollowTheRecords)
{
    auto *model = view.model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("bob"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("secret1"));
    // The masked column shows no character of the password.
    EXPECT_FALSE(model->index(0, 2).data().toString().contains(QLatin1Char('s')));
    // The edit role still gives the real password, so an editor opened on the masked cell starts
    // from the stored value.
    EXPECT_EQ(model->index(0, 2).data(Qt::EditRole).toString(), QStringLiteral("secret1"));

    // Adding and removing records in the controller changes the model's row count straight away.
    users.add();
    EXPECT_EQ(model->rowCount(), 3);
    users.removeAll();
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(TableBinding, EditingACellEditsTheRecordUnlessTheListIsLocked)
{
    auto *model = view.model();
    // Writing through the model goes into the record behind row 0.
    EXPECT_TRUE(model->setData(model->index(0, 0), QStringLiteral("carol"), Qt::EditRole));
    EXPECT_EQ(users.arrangedObjects()[0]->user(), "carol");

    // Locking the controller removes the editable flag and makes setData refuse, so the record
    // keeps "carol".
    users.setEditable(false);
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->setData(model->index(0, 0), QStringLiteral("mallory"), Qt::EditRole));
    EXPECT_EQ(users.arrangedObjects()[0]->user(), "carol");
}

TEST_F(TableBinding, SelectionFollowsBothWays)
{
    users.setSelectionIndex(0);
    EXPECT_EQ(view.selectionModel()->currentIndex().row(), 0);
    // Moving the view's current row to 1 sets the controller's selection, and remove() then
    // deletes that record (bob), leaving alice.
    view.selectionModel()->setCurrentIndex(
        view.model()->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(users.selectionIndex(), 1);
    users.remove();
    EXPECT_EQ(users.count(), 1u);
    EXPECT_EQ(users.arrangedObjects()[0]->user(), "alice");
}

TEST_F(TableBinding, ColumnsFollowWidthAndVisibility)
{
    // Hiding column 1 leaves the masked column 2 shown, even though both read the same key.
    plainColumn.setHidden(true);
    userColumn.setWidth(216);
    maskedColumn.setWidth(318);
    EXPECT_TRUE(view.isColumnHidden(1));
    EXPECT_FALSE(view.isColumnHidden(2));
    EXPECT_EQ(view.columnWidth(0), 216);
    plainColumn.setHidden(false);
    maskedColumn.setHidden(true);
    EXPECT_FALSE(view.isColumnHidden(1));
    EXPECT_TRUE(view.isColumnHidden(2));
}

TEST(HolderBinding, WidgetGoneFirstLeavesTheHolderUsable)
{
    TextField holder;
    {
        QLineEdit edit;
        bindTextField(holder, &edit);
    }
    holder.setStringValue("still fine");
    EXPECT_EQ(holder.stringValue(), "still fine");
}

TEST(StatusTrayIconTest, TitleBecomesTheTooltipAndTheIconShowsOnceCreated)
{
    StatusItem item;
    StatusTrayIcon icon(item);
    // The tray icon stays hidden until the status item is created.
    EXPECT_FALSE(icon.isVisible());
    item.create();
    // The title becomes the tooltip, and the icon is no longer null once a title is set.
    item.setTitle("VPN ON", "black");
    EXPECT_EQ(icon.toolTip(), QStringLiteral("VPN ON"));
    EXPECT_FALSE(icon.icon().isNull());
}

} // namespace
