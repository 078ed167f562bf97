/*
 * Implements the dialog seam with real windows: TEMsg for the family's messages and statements,
 * QMessageBox for plain boxes, and QFileDialog for choosing files and folders, each shown over the
 * active window. Every entry holds an InputBlocker pause for the dialog's lifetime.
 * LoadQtTranslations installs Qt's Hungarian texts for these standard dialogs.
 */
#include "runtime/RealDialogs.h"

#include "platform/os/InputBlocker.h"
#include "runtime/uKQMessage.h"

#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

namespace {

// The family writes file filters as "description|mask|description|mask".
QString qtFilter(const QString& filter)
{
    // A filter without "|" is passed to Qt as it stands. Example: "Text|*.txt;*.csv|All|*.*"
    // becomes "Text (*.txt *.csv);;All (*.*)"; a trailing description without a mask is dropped.
    if (!filter.contains('|'))
        return filter;
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(';', ' ') + ')';
    return out.join(QStringLiteral(";;"));
}

} // namespace

// Every dialog takes the operator's input, also when it opens during a step's wait.
int RealDialogs::message(const QString& text, platform::MsgKind kind, const QString& buttons)
{
    // The pause lives until the function returns, so input is allowed for as long as the dialog is
    // open.
    const platform::InputBlocker::Pause inputAllowed;
    TEMsg msg;
    return msg.ShowMsg(text, kind, buttons);
}

void RealDialogs::messageBox(const QString& text, platform::BoxKind kind)
{
    const platform::InputBlocker::Pause inputAllowed;
    // Information and any other kind get no icon.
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
    const platform::InputBlocker::Pause inputAllowed;
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, startFolder,
                                        qtFilter(filter));
}

QString RealDialogs::browseFolder(const QString& title, const QString& startFolder,
                                  bool allowNewFolder)
{
    const platform::InputBlocker::Pause inputAllowed;
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    // Without permission to create folders, the dialog is opened read-only.
    if (!allowNewFolder)
        options |= QFileDialog::ReadOnly;
    return QFileDialog::getExistingDirectory(
        QApplication::activeWindow(),
        title.isEmpty() ? QStringLiteral("Kérem válasszon könyvtárat") : title, startFolder,
        options);
}

void RealDialogs::showStatement(const QString& statement)
{
    const platform::InputBlocker::Pause inputAllowed;
    TEMsg msg;
    msg.ShowMsg(statement, platform::MsgKind::Information, QStringLiteral("&Ok"));
}

QTranslator* LoadQtTranslations()
{
    // The translator is parented to the application so it lives as long as the application; on
    // failure it is deleted and nothing stays installed.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Every text of the family is Hungarian, whatever the system's language.
    if (!translator->load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}
