#include "runtime/RealDialogs.h"

#include "runtime/uKQMessage.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// The family writes file filters as "description|mask|description|mask".
QString qtFilter(const QString& filter)
{
    if (!filter.contains('|'))
        return filter;
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(';', ' ') + ')';
    return out.join(QStringLiteral(";;"));
}

} // namespace

int RealDialogs::message(const QString& text, platform::MsgKind kind, const QString& buttons)
{
    TEMsg msg;
    return msg.ShowMsg(text, kind, buttons);
}

void RealDialogs::messageBox(const QString& text, platform::BoxKind kind)
{
    const QMessageBox::Icon icon = kind == platform::BoxKind::Error     ? QMessageBox::Critical
                                   : kind == platform::BoxKind::Warning ? QMessageBox::Warning
                                                                        : QMessageBox::NoIcon;
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

QString RealDialogs::openFile(const QString& title, const QString& startFolder,
                              const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, startFolder,
                                        qtFilter(filter));
}

QString RealDialogs::browseFolder(const QString& title, const QString& startFolder,
                                  bool allowNewFolder)
{
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (!allowNewFolder)
        options |= QFileDialog::ReadOnly;
    return QFileDialog::getExistingDirectory(
        QApplication::activeWindow(),
        title.isEmpty() ? QStringLiteral("Kérem válasszon könyvtárat") : title, startFolder,
        options);
}

void RealDialogs::showStatement(const QString& statement)
{
    TEMsg msg;
    msg.ShowMsg(statement, platform::MsgKind::Information, QStringLiteral("&Ok"));
}
