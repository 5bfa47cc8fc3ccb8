// The password dialog sudo runs to ask for an administrator's password: prints the
// password on standard output, or exits with 1 when the user cancels.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    const QString prompt = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Password:");
    bool ok = false;
    const QString password = QInputDialog::getText(
        nullptr, QStringLiteral("Tarnwick needs administrator rights"),
        QStringLiteral("Tarnwick wants to change the VPN server's settings.\n%1").arg(prompt),
        QLineEdit::Password, {}, &ok);
    if (!ok)
        return 1;
    std::fputs(password.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
