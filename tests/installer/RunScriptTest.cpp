// scripts/run.sh on a machine without a display: it says so before it installs or builds, for the
// setup program and for the sample program.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs scripts/run.sh with the given arguments and without any display, with "cmake" and "apt-get"
// on the search path replaced by stand-ins that write down that they ran.
struct RunResult {
    int exitCode = -1;
    QString errors;
    QStringList ran; // stand-ins that ran
};

RunResult runScript(const QStringList& arguments)
{
    RunResult r;

    QTemporaryDir bin;
    EXPECT_TRUE(bin.isValid());
    const QString log = bin.filePath("ran.log");
    for (const char* tool : {"cmake", "apt-get", "sudo"}) {
        const QString path = bin.filePath(QString::fromLatin1(tool));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho %1 >> '%2'\nexit 1\n").arg(tool, log).toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    QTemporaryDir build;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert("PATH", bin.path() + ":" + env.value("PATH"));
    env.insert("MERKANT_BUILD_DIR", build.filePath("b"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start("/bin/bash", QStringList{MERKANT_SOURCE_DIR "/scripts/run.sh"} + arguments);
    EXPECT_TRUE(p.waitForFinished(60000));
    r.exitCode = p.exitCode();
    r.errors = QString::fromUtf8(p.readAllStandardError());
    QFile f(log);
    if (f.open(QIODevice::ReadOnly))
        r.ran = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return r;
}

#ifdef Q_OS_WIN
#define SKIP_ON_WINDOWS()                                                                          \
    GTEST_SKIP() << "scripts/run.sh is the Linux start script (bash, apt-get, a display server); " \
                    "Windows gets the distributable folder instead"
#else
#define SKIP_ON_WINDOWS() static_cast<void>(0)
#endif

TEST(RunScript, WithoutADisplayItSaysSoFirstAndBuildsNothing)
{
    SKIP_ON_WINDOWS();
    const RunResult r = runScript({});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errors.startsWith("No display is available")) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains("--build-only"));
    EXPECT_EQ(r.ran, QStringList()); // neither installing nor building was tried
}

TEST(RunScript, TheSampleProgramToo)
{
    SKIP_ON_WINDOWS();
    // Without a display "--sample" stops as the setup program does; with "--build-only" it builds.
    const RunResult r = runScript({"--sample"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errors.startsWith("No display is available")) << r.errors.toStdString();
    EXPECT_EQ(r.ran, QStringList());
    const RunResult b = runScript({"--sample", "--build-only"});
    EXPECT_FALSE(b.errors.contains("No display")) << b.errors.toStdString();
    EXPECT_FALSE(b.ran.isEmpty());
}

TEST(RunScript, BuildOnlyBuildsWithoutADisplay)
{
    SKIP_ON_WINDOWS();
    // The stand-ins fail, so the script stops at the first of them (apt-get when a package is
    // missing, else cmake); what matters is that it went on to install and build.
    const RunResult r = runScript({"--build-only"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(r.errors.contains("No display")) << r.errors.toStdString();
    EXPECT_FALSE(r.ran.isEmpty());
}

} // namespace
