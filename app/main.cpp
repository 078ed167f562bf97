// The setup program: creates the family's objects, shows the installer window and runs until it
// closes.
#include "app/ProgramName.h"
#include "installer/Startup.h"
#include "installer/UnattendedMain.h"
#include "installer/UnattendedOptions.h"
#include "installer/uMerkantInstall.h"
#include "platform/sql/OdbcBackend.h"
#include "platform/sql/ThreadedBackend.h"
#include "runtime/Environment.h"
#include "runtime/RealDialogs.h"
#include "runtime/RunCommand.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

// Whether a window system can be reached (or a platform was chosen explicitly).
bool displayAvailable(int argc, char** argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
            return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

// The desktop's open action for files, folders, web and mail addresses.
bool desktopOpen(const ShellRequest& request)
{
    const QString t = request.target;
    const QString lower = t.toLower();
    QUrl url;
    if (lower.startsWith(QStringLiteral("mailto:")))
        url = QUrl(QStringLiteral("mailto:") + t.mid(7));
    else if (lower.contains(QStringLiteral("://")))
        url = QUrl(t);
    else
        url = QUrl::fromLocalFile(QDir::fromNativeSeparators(t));
    return QDesktopServices::openUrl(url);
}

#ifdef Q_OS_WIN
// The setup program is a window program and has no console of its own: the unattended mode and
// the help write to the console of the command interpreter that started it, unless their output
// goes to a file or a pipe already. The texts are UTF-8.
void useParentConsole()
{
    const auto usable = [](DWORD which) {
        const HANDLE h = GetStdHandle(which);
        return h != nullptr && h != INVALID_HANDLE_VALUE;
    };
    const bool out = usable(STD_OUTPUT_HANDLE);
    const bool err = usable(STD_ERROR_HANDLE);
    if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!out)
            std::freopen("CONOUT$", "w", stdout);
        if (!err)
            std::freopen("CONOUT$", "w", stderr);
    }
    SetConsoleOutputCP(CP_UTF8);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    // The unattended mode and the command line's help need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (UnattendedOptions::requested(arguments)) {
#ifdef Q_OS_WIN
        useParentConsole();
#endif
        return UnattendedMain(argc, argv);
    }
    if (!displayAvailable(argc, argv)) {
        std::fputs("merkant-install: no display is available (neither DISPLAY nor WAYLAND_DISPLAY "
                   "is set); run it under a virtual display with 'xvfb-run merkant-install', or "
                   "with 'QT_QPA_PLATFORM=vnc merkant-install' and a VNC viewer on port 5900.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    NameTheProgram();
    if (!LoadQtTranslations())
        std::fputs("merkant-install: Qt's Hungarian translations (qtbase_hu.qm) were not found; "
                   "Qt's own dialogs speak English.\n",
                   stderr);

    SetShellHandler(desktopOpen);
    // Connection attempts and statements run in worker threads that own their connections, so
    // that the window stays painted (and takes no input) while the server works.
    platform::SqlBackend::setDefaultBackend(std::make_shared<platform::ThreadedBackend>(
        std::make_shared<platform::OdbcBackend>(), &KeepStepAlive));

    CreateFamilyObjects();
    fMerkantInstall->show();
    const int rc = QApplication::exec();
    if (fMerkantInstall && fMerkantInstall->stepAbandoned()) {
        // The operator gave up a step: a statement may still run in a worker thread, so the
        // program leaves without tearing down what that thread uses (files are never half
        // written: every rewrite goes through a temporary file).
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    DestroyFamilyObjects();
    platform::SqlBackend::setDefaultBackend(nullptr);
    SetShellHandler(nullptr);
    return rc;
}
