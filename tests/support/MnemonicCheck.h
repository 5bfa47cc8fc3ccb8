#pragma once

// What a keyboard user finds in a window: the controls reached by Alt and a letter,
// and no letter that leads to two places.
#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QStackedWidget>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

enum class MnemonicRule {
    /// Every button and every labelled field has an Alt+letter; no letter twice in the window.
    EveryControl,
    /// For a window with more controls than letters. Every labelled field's caption, every
    /// checkable group and every distinct action has an Alt+letter (a button may have a key
    /// of its own instead, such as F1). Exempt: buttons whose text holds no letter or digit,
    /// and buttons and captions whose text repeats in the window (several "Copy", "Generate",
    /// "First client address:"); those are reached by Tab and must name, to assistive tools,
    /// the field they act on. A caption ending in ':' that leads to a row of buttons needs
    /// no field. No letter twice among controls shown together: those on different pages of
    /// a stack (a tab widget's pages) may share one.
    DistinctActions,
};

namespace mnemonicdetail {

/// The text as a person reads it: no '&' marker, no trailing ellipsis or colon.
inline QString readText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    text = text.trimmed();
    for (const QString &end : {QStringLiteral("…"), QStringLiteral("..."), QStringLiteral(":")})
        if (text.endsWith(end))
            text.chop(end.size());
    return text.trimmed();
}

inline bool hasLetterOrDigit(const QString &text)
{
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

/// Whether the two widgets sit on different pages of one stack, never shown together.
inline bool onOtherPages(const QWidget *a, const QWidget *b)
{
    const auto pageIn = [](const QWidget *widget, const QStackedWidget *stack) -> const QWidget * {
        for (; widget && widget->parentWidget(); widget = widget->parentWidget())
            if (widget->parentWidget() == stack)
                return widget;
        return nullptr;
    };
    for (const QWidget *up = a; up; up = up->parentWidget()) {
        if (const auto *stack = qobject_cast<const QStackedWidget *>(up)) {
            const QWidget *pageA = pageIn(a, stack);
            const QWidget *pageB = pageIn(b, stack);
            if (pageA && pageB && pageA != pageB)
                return true;
        }
    }
    return false;
}

/// Whether a button follows the caption in its row of a layout.
inline bool captionsButtons(const QLabel *label)
{
    const QWidget *parent = label->parentWidget();
    if (!parent)
        return false;
    for (const QLayout *layout : parent->findChildren<QLayout *>()) {
        const int at = layout->indexOf(label);
        if (at < 0)
            continue;
        const auto *grid = qobject_cast<const QGridLayout *>(layout);
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        if (grid)
            grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        for (int i = at + 1; i < layout->count(); ++i) {
            if (grid) {
                int r = 0, c = 0, rs = 0, cs = 0;
                grid->getItemPosition(i, &r, &c, &rs, &cs);
                if (r != row)
                    continue;
            }
            if (qobject_cast<const QAbstractButton *>(layout->itemAt(i)->widget()))
                return true;
        }
    }
    return false;
}

} // namespace mnemonicdetail

/// The problems of a window's mnemonics, one line each; empty when there are none.
/// Hidden and disabled controls count too: they are shown and enabled in turn.
inline std::vector<std::string> mnemonicProblems(const QWidget *window,
                                                 MnemonicRule rule = MnemonicRule::EveryControl)
{
    using namespace mnemonicdetail;
    const bool everyControl = rule == MnemonicRule::EveryControl;
    std::vector<std::string> problems;
    const auto problem = [&problems](const QString &text) {
        problems.push_back(text.toStdString());
    };
    // The key's text -> the controls that hold it.
    std::map<QString, std::vector<std::pair<const QWidget *, QString>>> owners;
    const auto claim = [&](const QWidget *widget, const QString &text, const QString &what) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty()) {
            problem(QStringLiteral("%1 \"%2\" has no Alt+letter").arg(what, text));
            return;
        }
        const QString name = key.toString();
        auto &holders = owners[name];
        for (const auto &[other, otherText] : holders) {
            if (everyControl || !onOtherPages(widget, other)) {
                problem(
                    QStringLiteral("%1 is taken by \"%2\" and \"%3\"").arg(name, otherText, text));
                break;
            }
        }
        holders.emplace_back(widget, text);
    };

    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    std::map<QString, int> buttonTexts, captionTexts;
    for (const QAbstractButton *button : buttons)
        ++buttonTexts[readText(button->text())];
    for (const QLabel *label : labels)
        if (label->buddy())
            ++captionTexts[readText(label->text())];
    // A control left to Tab says to assistive tools which field it acts on.
    const auto namesItsField = [&](const QWidget *control, const QString &text) {
        const QString name = control->accessibleName();
        if (name.isEmpty() || readText(name) == readText(text))
            problem(QStringLiteral("\"%1\" (%2) repeats in the window and names no field")
                        .arg(text, control->objectName()));
    };

    for (const QAbstractButton *button : buttons) {
        const QString text = button->text();
        if (text.isEmpty())
            continue;
        if (!everyControl) {
            if (!hasLetterOrDigit(text)) {
                namesItsField(button, text);
                continue;
            }
            const bool repeated = buttonTexts[readText(text)] > 1;
            if (repeated)
                namesItsField(button, text);
            if (QKeySequence::mnemonic(text).isEmpty() &&
                (repeated || !button->shortcut().isEmpty()))
                continue;
        }
        claim(button, text, QStringLiteral("button"));
    }
    for (const QLabel *label : labels) {
        if (!label->buddy())
            continue;
        if (!everyControl && captionTexts[readText(label->text())] > 1) {
            namesItsField(label->buddy(), label->text());
            if (QKeySequence::mnemonic(label->text()).isEmpty())
                continue;
        }
        claim(label, label->text(), QStringLiteral("label"));
    }
    for (const QGroupBox *group : window->findChildren<QGroupBox *>()) {
        if (group->title().contains(QLatin1Char('&')) || (!everyControl && group->isCheckable()))
            claim(group, group->title(), QStringLiteral("group"));
    }
    // A field that a caption names must be the caption's buddy.
    for (const QLabel *label : labels) {
        if (label->buddy() || !label->text().endsWith(QLatin1Char(':')))
            continue;
        if (!everyControl && captionsButtons(label))
            continue;
        problem(QStringLiteral("the caption \"%1\" leads to no field").arg(label->text()));
    }
    return problems;
}

} // namespace testsupport
