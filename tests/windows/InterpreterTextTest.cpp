// What the process start hands to the command interpreter on Windows: the wizard's command line
// exactly as it was made, which the C runtime then splits into the arguments the project's own
// splitting rules give. The interpreter here is the stand-in setup program named cmd.exe.
#include "installer/SetupCommands.h"
#include "platform/os/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::Process;

namespace {

struct Received {
    QString commandLine;
    QStringList arguments;
};

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

Received startInterpreter(const QString& commandLine)
{
    const QString stand = QCoreApplication::applicationDirPath() + "/cmd.exe";
    QFile::remove(stand + ".cmdline");
    QFile::remove(stand + ".args");
    const platform::ProcessStart r = Process::start(commandLine, false, false, true);
    EXPECT_TRUE(r.started) << "error " << r.error;
    Received got;
    got.commandLine = readText(stand + ".cmdline");
    got.arguments = readText(stand + ".args").split(u'\n');
    if (!got.arguments.isEmpty() && got.arguments.last().isEmpty())
        got.arguments.removeLast();
    return got;
}

TEST(InterpreterText, SetupCommandsReachTheInterpreterUnchanged)
{
    const struct {
        int serverType;
        const char* setupPath;
        const char* password;
        const char* instance;
    } cases[] = {
        {0, "Merkant/install/SQLEXPR.EXE", "Jo-Jelszo1", "SQLEXPRESSKQ"},
        {1, "Program Files (x86)/Merkant/install/SQLEXPR2014_x64_ENU.EXE", "Ti tok\"9\\", "KQ"},
        {2, "R&D/install/SQLEXPR2019_x64_ENU.EXE", "x|y<z>w^v(u)&t", "KQ_1$"},
        {2, "Merkant/install/SQLEXPR2019_x64_ENU.EXE", "két  szó ", "SQLEXPRESSKQ"},
    };
    // The setup programs are there: a missing one is reported before the interpreter starts.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const auto& c : cases) {
        SetupFields f;
        f.serverType = c.serverType;
        f.setupPath = QDir::toNativeSeparators(root.filePath(QString::fromUtf8(c.setupPath)));
        QDir().mkpath(QFileInfo(f.setupPath).path());
        QFile(f.setupPath).open(QIODevice::WriteOnly);
        f.productKey = "XXXXX-XXXXX-XXXXX-XXXXX-XXXXX";
        f.addLocal = "All";
        f.instanceName = QString::fromUtf8(c.instance);
        f.securityMode = "SQL";
        f.saPassword = QString::fromUtf8(c.password);
        f.protocols = "0";
        f.remove = "ALL";
        for (const QString& text : {SetupCommands::install(f), SetupCommands::remove(f)}) {
            SCOPED_TRACE(text.toStdString());
            ASSERT_TRUE(text.startsWith("cmd.exe /c Start "));
            const Received got = startInterpreter(text);
            EXPECT_EQ(got.commandLine, text);
            EXPECT_EQ(got.arguments, Process::splitCommandLine(text).mid(1));
        }
    }
}

} // namespace
