// The installer window while its steps run: it takes no input (a double click on "Tovább" runs the
// step once), it stays painted with its buttons disabled, the busy cursor and the elapsed time
// while the setup program or a restore runs, and closing it asks before a step is abandoned.
#include "StandInSetup.h"
#include "WindowFixture.h"
#include "installer/uMerkantInstall.h"
#include "platform/os/RealSeams.h"
#include "platform/sql/ScriptedBackend.h"
#include "platform/sql/ThreadedBackend.h"
#include "runtime/RunCommand.h"
#include "runtime/uGlobalDB.h"
#include "support/AppFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QThread>

#include <future>
#include <thread>
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using platform::ScriptedBackend;
using Reply = platform::ScriptedBackend::Reply;

namespace {

// The scripted backend, with the statements that a test names held back until it lets them go.
class HeldBackend : public platform::SqlBackend {
public:
    explicit HeldBackend(std::shared_ptr<ScriptedBackend> s) : scripted(std::move(s)) {}

    class Session : public platform::SqlSession {
    public:
        Session(HeldBackend& b, std::unique_ptr<platform::SqlSession> inner)
            : b_(b), inner_(std::move(inner))
        {}
        platform::SqlResultSet execute(const QString& sql, const platform::SqlParamList& params,
                                       bool wantRows) override
        {
            if (sql.trimmed().startsWith(b_.held)) {
                b_.heldThread = QThread::currentThread();
                b_.release.get_future().wait();
            }
            return inner_->execute(sql, params, wantRows);
        }
        void beginTransaction() override {}
        void commit() override {}
        void rollback() override {}

    private:
        HeldBackend& b_;
        std::unique_ptr<platform::SqlSession> inner_;
    };

    std::unique_ptr<platform::SqlSession> open(const platform::ConnectionSettings& s) override
    {
        return std::make_unique<Session>(*this, scripted->open(s));
    }

    std::shared_ptr<ScriptedBackend> scripted;
    QString held;
    std::promise<void> release;
    std::atomic<QThread*> heldThread{nullptr};
};

class AliveWindowTest : public WindowFixture {
protected:
    void TearDown() override
    {
        releaseSetup(); // a stand-in still waiting ends
        if (releaser.joinable())
            releaser.join();
#ifdef Q_OS_WIN
        // The folder may go only when the stand-in has ended: one that was still starting would
        // otherwise wait for a release file that is gone, holding the test's output open. The
        // file of a running program cannot be deleted.
        if (!setup.isEmpty()) {
            platform::RealWaiter pause;
            const QDeadlineTimer deadline(20000);
            while (QFileInfo::exists(setup) && !QFile::remove(setup) && !deadline.hasExpired())
                pause.wait(50);
        }
#endif
        AppFixture::TearDown();
    }

    QPushButton* button(const char* name) { return child<QPushButton>(name); }
    QString status() { return child<QPlainTextEdit>("mHiba")->toPlainText(); }
    int masterOpens()
    {
        int n = 0;
        for (const auto& o : backend->opens())
            n += o.settings.database == "master";
        return n;
    }

    // The stand-in setup program that runs until released, at the wizard's setup path, run for
    // real through RunCommand.
    void placeBlockingSetup()
    {
        setup = w->wizard().fields().edtSQLEXPREXE;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(setup).path()));
#ifdef Q_OS_WIN
        // The stand-in program runs until the release file appears.
        ASSERT_TRUE(QFile::copy(standInSetupSource(), setup));
        qputenv("FAKE_SETUP_RELEASE", QDir::toNativeSeparators(setup + ".release").toLocal8Bit());
#else
        ASSERT_TRUE(QFile::copy(MERKANT_INSTALLER_FIXTURES "/blocking-setup.sh", setup));
        QFile::setPermissions(setup, QFile::permissions(setup) | QFileDevice::ExeOwner);
        ASSERT_EQ(mkfifo(QFile::encodeName(setup + ".release").constData(), 0600), 0);
#endif
        w->wizard().setCommandRunner({});
        // A password the server's policy accepts, so that the setup starts without a question.
        child<QLineEdit>("edtSAPWD")->setText(QStringLiteral("Titok-2019"));
    }
    bool setupRunning() const
    {
        return !setup.isEmpty() && QFile::exists(setup + ".args");
    }
    // Lets the stand-in end: the line is written as soon as it opens its end of the pipe (the
    // writer is joined when the test ends).
    void releaseSetup()
    {
        if (setup.isEmpty() || releaser.joinable())
            return;
#ifdef Q_OS_WIN
        QFile release(setup + ".release");
        if (release.open(QIODevice::WriteOnly))
            release.close();
        qunsetenv("FAKE_SETUP_RELEASE");
        releaser = std::thread([]{});
#else
        releaser = std::thread([path = QFile::encodeName(setup + ".release")] {
            const int fd = ::open(path.constData(), O_WRONLY);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t n = ::write(fd, "x\n", 2);
                ::close(fd);
            }
        });
#endif
    }

    // What the window showed at one moment of a step.
    struct Seen {
        bool taken = false;
        QStringList enabledButtons;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        QString lastStatusLine;
        QString status;
    };
    Seen look()
    {
        Seen s;
        s.taken = true;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->isEnabled())
                s.enabledButtons << b->objectName();
        s.cursor = w->cursor().shape();
        s.status = status();
        s.lastStatusLine = s.status.split(u'\n').last();
        return s;
    }
    // One elapsed-time tick after the clock moved on by seconds.
    void tick(int seconds)
    {
        clock.current = clock.current.addSecs(seconds);
        ASSERT_FALSE(timers.timers.empty());
        timers.timers.back()->tick();
    }
    void saveScreenshot(const char* name)
    {
        const QString out = MERKANT_SCREENSHOT_DIR;
        ASSERT_TRUE(QDir().mkpath(out));
        EXPECT_TRUE(w->grab().toImage().save(out + "/" + name));
    }

    QString setup;
    std::thread releaser;
};

// A double click (and a click posted meanwhile) on "Tovább" during the connection step, and a
// click on "Eltávolítás" during the final pause of the database page: each step runs once.
TEST_F(AliveWindowTest, ClicksDuringAStepOrAPauseAreDropped)
{
    bool clicked = false;
    waiter.onWait = [&](int ms) {
        if (ms != 500 || clicked)
            return;
        clicked = true;
        QTest::mouseDClick(button("btnTovabbUdv"), Qt::LeftButton);
        QTest::mouseClick(button("btnTovabbUdv"), Qt::LeftButton);
        QWidget* b = button("btnTovabbUdv");
        const QPointF at(b->width() / 2.0, b->height() / 2.0);
        for (const QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(b,
                                        new QMouseEvent(t, at, b->mapToGlobal(at), Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    };
    click("btnTovabbUdv");
    QCoreApplication::processEvents();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(status().count(QStringLiteral("Kapcsolódás a(z) SQLEXPRESSKQ master")), 1);
    EXPECT_EQ(masterOpens(), 1);
    EXPECT_EQ(page(), 1);

    // Page 2 after the setup; during the final pause of "Tovább" the removal is not reachable.
    masterUp = true;
    click("btnTovabbMssql");
    ASSERT_EQ(page(), 2);
    dbUp = true;
    const int commandsBefore = int(commands.size());
    waiter.onWait = [&](int ms) {
        if (ms == 2000)
            QTest::mouseClick(button("btnRemove"), Qt::LeftButton);
    };
    click("btnTovabbDb");
    QCoreApplication::processEvents();
    EXPECT_EQ(commands.size(), commandsBefore); // no removal command ran
    EXPECT_FALSE(status().contains(QStringLiteral("eltávolítása")));
    EXPECT_EQ(page(), 3);
}

// The setup program runs (until the test releases it): the window shows the step, its buttons
// are disabled, the cursor is busy and the status box counts the time; afterwards all is back.
TEST_F(AliveWindowTest, WhileTheSetupRunsTheWindowIsPaintedDisabledAndCountsTheTime)
{
    click("btnTovabbUdv");
    ASSERT_EQ(page(), 1);
    placeBlockingSetup();
    Seen during;
    int rounds = 0;
    waiter.onProcessEvents = [&] {
        ++rounds;
        if (during.taken || !setupRunning())
            return;
        tick(65);
        during = look();
        saveScreenshot("installer-step-running.png");
        releaseSetup();
    };
    masterUp = true; // the setup "installed" the instance
    click("btnTovabbMssql");

    ASSERT_TRUE(during.taken);
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(during.enabledButtons, QStringList());
    EXPECT_EQ(during.cursor, Qt::WaitCursor);
    EXPECT_TRUE(during.status.contains(QStringLiteral("MSSQL telepítés indítása ...")));
    EXPECT_FALSE(during.status.contains(QStringLiteral("MSSQL telepítés befejezve!")));
    EXPECT_EQ(during.lastStatusLine, QStringLiteral("Eltelt idő: 1:05"));

    // The step ended as before: same lines, same page, buttons as the wizard left them.
    EXPECT_TRUE(status().contains(QStringLiteral("MSSQL telepítés befejezve!")));
    EXPECT_FALSE(status().contains(QStringLiteral("Eltelt idő")));
    EXPECT_EQ(page(), 2);
    EXPECT_TRUE(button("btnTovabbDb")->isEnabled());
    EXPECT_TRUE(button("btnVisszaDb")->isEnabled());
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(w->stepRunning());
}

// Closing the window during the setup asks first; "Nem" lets the step go on, "Igen" abandons it:
// no further step runs and the window closes.
TEST_F(AliveWindowTest, ClosingDuringAStepAsksBeforeItAbandonsTheStep)
{
    click("btnTovabbUdv");
    placeBlockingSetup();
    const int opensBefore = masterOpens();
    dialogs.answers = {2, 1};
    int closes = 0;
    waiter.onProcessEvents = [&] {
        if (!setupRunning() || closes >= 2)
            return;
        ++closes;
        w->close();
        if (closes == 1)
            EXPECT_TRUE(w->isVisible()); // "Nem": the step goes on
    };
    masterUp = true;
    click("btnTovabbMssql");
    EXPECT_EQ(closes, 2);
    const QString question =
        QStringLiteral("A telepítő még dolgozik. Ha most kilép, a futó lépés félbemarad.\r\n"
                       "Biztosan kilép?");
    EXPECT_EQ(dialogs.messages(), QStringList({question, question}));
    ASSERT_EQ(dialogs.records.size(), 2u);
    EXPECT_EQ(dialogs.records[0].buttons, QStringLiteral("&Igen;&Nem"));
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->stepAbandoned());
    EXPECT_FALSE(status().contains(QStringLiteral("MSSQL telepítés befejezve!")));
    EXPECT_EQ(masterOpens(), opensBefore); // no connection after the abandoned setup
}

// The restore statement runs in a worker thread that owns its connection; meanwhile the window
// is painted, disabled and counts the time; then the step ends as it always did.
TEST_F(AliveWindowTest, WhileTheRestoreRunsTheWindowStaysAlive)
{
    auto held = std::make_shared<HeldBackend>(backend);
    held->held = QStringLiteral("RESTORE DATABASE");
    auto threaded = std::make_shared<platform::ThreadedBackend>(held, &KeepStepAlive);
    fGlobalDB->mscMaster->setBackend(threaded);
    fGlobalDB->mscMerkant->setBackend(threaded);
    masterUp = true;
    click("btnTovabbUdv");
    ASSERT_EQ(page(), 2);

    dbUp = true;
    Seen during;
    waiter.onProcessEvents = [&] {
        if (during.taken || !held->heldThread)
            return;
        tick(3);
        during = look();
        held->release.set_value();
    };
    click("btnTovabbDb");
    ASSERT_TRUE(during.taken);
    EXPECT_NE(held->heldThread.load(), QThread::currentThread());
    EXPECT_EQ(during.enabledButtons, QStringList());
    EXPECT_EQ(during.cursor, Qt::WaitCursor);
    EXPECT_TRUE(
        during.status.contains(QStringLiteral("A(z) merkant adatbázis visszaállítása ...")));
    EXPECT_EQ(during.lastStatusLine, QStringLiteral("Eltelt idő: 0:03"));
    EXPECT_TRUE(status().contains(QStringLiteral("A(z) merkant adatbázis visszaállítva!")));
    EXPECT_EQ(page(), 3);
    EXPECT_TRUE(button("btnKilep")->isEnabled());
    fGlobalDB->mscMaster->close();
    fGlobalDB->mscMerkant->close();
}

TEST(ElapsedLine, MinutesAndSecondsThenHours)
{
    EXPECT_EQ(TfMerkantInstall::elapsedLine(5), QStringLiteral("Eltelt idő: 0:05"));
    EXPECT_EQ(TfMerkantInstall::elapsedLine(754), QStringLiteral("Eltelt idő: 12:34"));
    EXPECT_EQ(TfMerkantInstall::elapsedLine(3725), QStringLiteral("Eltelt idő: 1:02:05"));
}

} // namespace
