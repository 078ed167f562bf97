// Waits that keep windows painted: the real Waiter drops the operator's input instead of queuing
// it, and a process wait calls back while the program runs.
#include "platform/os/InputBlocker.h"
#include "platform/os/Process.h"
#include "platform/os/RealSeams.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace platform;

namespace {

void postClick(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    for (const QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            w, new QMouseEvent(t, at, global, Qt::LeftButton,
                               t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                               Qt::NoModifier));
}

TEST(RealWaiter, ClicksDuringAPauseAreDroppedNotQueuedWhileTimersRun)
{
    QPushButton button("Tovább");
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    // Without a pause the click arrives: the events are sound.
    postClick(&button);
    QCoreApplication::processEvents();
    ASSERT_EQ(clicks, 1);

    RealWaiter waiter;
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    postClick(&button);
    waiter.wait(30);
    EXPECT_TRUE(timerRan);
    postClick(&button);
    waiter.processEvents();
    QCoreApplication::processEvents(); // nothing is left over for later
    EXPECT_EQ(clicks, 1);
}

TEST(InputBlocker, OnlyTheChosenObjectsLoseTheirInput)
{
    QPushButton blocked("a"), free("b");
    blocked.show();
    free.show();
    int a = 0, b = 0;
    QObject::connect(&blocked, &QPushButton::clicked, [&] { ++a; });
    QObject::connect(&free, &QPushButton::clicked, [&] { ++b; });
    {
        const InputBlocker noInput([&](QObject* o) { return o == &blocked; });
        postClick(&blocked);
        postClick(&free);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);

    // A dialog shown meanwhile pauses every blocker: its input arrives.
    const InputBlocker noInput;
    {
        const InputBlocker::Pause dialogOpen;
        postClick(&blocked);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(a, 1);
}

// A program that runs until the test releases it through a named pipe.
class ProcessWait : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef Q_OS_WIN
        GTEST_SKIP() << "the waited-for program is a POSIX shell reading a named pipe; on Windows "
                        "the wait in slices runs with the stand-in setup program that runs until "
                        "released (installer_alive_window_test)";
#else
        ASSERT_TRUE(dir.isValid());
        fifo = dir.filePath("release");
        ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        command = "/bin/sh -c \"read x < '" + fifo + "'\"";
#endif
    }
    // Opens the pipe for writing, which lets the program's read end; false while it has not
    // opened its end yet.
    bool release()
    {
#ifdef Q_OS_WIN
        return false;
#else
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        const ssize_t n = ::write(fd, "x\n", 2);
        ::close(fd);
        return n == 2;
#endif
    }
    QTemporaryDir dir;
    QString fifo;
    QString command;
};

TEST_F(ProcessWait, TheWaitCallsBackUntilTheProgramEnds)
{
    int callbacks = 0;
    bool released = false;
    const ProcessStart r = Process::start(command, false, true, true, [&] {
        ++callbacks;
        if (callbacks >= 3 && !released)
            released = release();
    });
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(released); // it returned only after the program ended
    EXPECT_GE(callbacks, 3);
}

TEST_F(ProcessWait, AnExceptionOfTheCallbackEndsTheWaitAndTheProgramRunsOn)
{
    struct GiveUp {};
    EXPECT_THROW(Process::start(command, false, true, true, [] { throw GiveUp{}; }), GiveUp);
#ifndef Q_OS_WIN
    // It cannot have ended: nothing was written to its pipe yet. Let it end now: opening the
    // pipe for writing returns as soon as the program has opened its end for reading.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "x\n", 2), 2);
    ::close(fd);
#endif
}

} // namespace
