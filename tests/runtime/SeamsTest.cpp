// The real seams that carry logic of their own, as the program plugs them in.
#include "support/StandInServices.h"

#include "runtime/Services.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// Runs the event loop's pending work a bounded number of times until done() holds.
bool processEventsUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return done();
}

} // namespace

TEST(RealTimers, TickOnTheEventLoopWhileActiveAndNeverAfterStop)
{
    setServices({}); // the defaults: timers on the event loop
    auto timer = services().timers->createTimer();
    int ticks = 0;
    timer->onTick = [&] { ++ticks; };
    EXPECT_FALSE(timer->isActive());

    timer->start(0);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 0);
    EXPECT_EQ(ticks, 0); // nothing runs before the event loop does
    ASSERT_TRUE(processEventsUntil([&] { return ticks >= 3; })); // it repeats

    timer->stop();
    EXPECT_FALSE(timer->isActive());
    const int stoppedAt = ticks;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(ticks, stoppedAt);

    // A restarted timer ticks again; one destroyed while running never calls back.
    timer->start(0);
    ASSERT_TRUE(processEventsUntil([&] { return ticks > stoppedAt; }));
    timer.reset();
    const int destroyedAt = ticks;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(ticks, destroyedAt);
}

TEST(RealTimers, ATimerWithoutHandlerTicksHarmlessly)
{
    setServices({});
    auto timer = services().timers->createTimer();
    timer->start(0);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    int ticks = 0;
    timer->onTick = [&] { ++ticks; };
    EXPECT_TRUE(processEventsUntil([&] { return ticks > 0; }));
}

// A process without the window layer: its default keys, dialogs and clipboard are those of a
// process without windows, whatever application object it has.
TEST(DefaultSeams, WithoutTheWindowLayerNothingReachesTheWindowSystem)
{
    setServices({});
    setDefaultServices({});
    QGuiApplication::clipboard()->setText(QStringLiteral("a rendszeré"));
    services().clipboard->setText(QStringLiteral("a folyamaté"));
    const QString kept = services().clipboard->text();
    const QString system = QGuiApplication::clipboard()->text();
    const int answer = services().dialogs->message(
        QStringLiteral("Biztos?"), platform::MsgKind::Confirmation, QStringLiteral("Igen;Nem"));
    const bool ctrl = services().keys->ctrl();
    StandInServices::install();

    EXPECT_EQ(kept, QStringLiteral("a folyamaté"));
    EXPECT_EQ(system, QStringLiteral("a rendszeré"));
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(ctrl);
}
