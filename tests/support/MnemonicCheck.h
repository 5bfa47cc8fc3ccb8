#pragma once

// What a keyboard user finds in a window: every button and every labelled field
// reached by Alt and a letter, and no letter taken twice within the window.
#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

/// The problems of a window's mnemonics, one line each; empty when there are none.
/// Hidden and disabled controls count too: they are shown and enabled in turn.
inline std::vector<std::string> mnemonicProblems(const QWidget *window)
{
    std::vector<std::string> problems;
    std::map<QString, QString> owners; // the key's text -> the control's text
    const auto claim = [&](const QString &text, const QString &what) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty()) {
            problems.push_back(what.toStdString() + " \"" + text.toStdString() +
                               "\" has no Alt+letter");
            return;
        }
        const QString name = key.toString();
        if (const auto [it, fresh] = owners.emplace(name, text); !fresh)
            problems.push_back(name.toStdString() + " is taken by \"" + it->second.toStdString() +
                               "\" and \"" + text.toStdString() + "\"");
    };
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->text().isEmpty())
            claim(button->text(), QStringLiteral("button"));
    }
    std::vector<const QWidget *> labelled;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->buddy())
            continue;
        claim(label->text(), QStringLiteral("label"));
        labelled.push_back(label->buddy());
    }
    for (const QGroupBox *group : window->findChildren<QGroupBox *>()) {
        if (group->title().contains(QLatin1Char('&')))
            claim(group->title(), QStringLiteral("group"));
    }
    // A field that a caption names must be the caption's buddy.
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->buddy() && label->text().endsWith(QLatin1Char(':')))
            problems.push_back("the caption \"" + label->text().toStdString() +
                               "\" leads to no field");
    }
    return problems;
}

} // namespace testsupport
