/*
 * Implements the real waiter, which pauses in slices under an InputBlocker while pumping pending
 * events, and a timer factory whose timers wrap a QTimer that forwards each timeout to onTick.
 */
#include "platform/os/RealSeams.h"

#include "platform/os/InputBlocker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

namespace platform {

void RealWaiter::wait(int ms)
{
    const InputBlocker noInput; // the operator's clicks and keys meanwhile are dropped
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        // Events are handled for at most 20 ms, then the sleep adds at most 20 ms more, and the
        // deadline is checked again after both; a wait of 0 has already expired and returns
        // without handling any events.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const qint64 left = deadline.remainingTime();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, 20)));
    }
}

void RealWaiter::processEvents()
{
    const InputBlocker noInput;
    QCoreApplication::processEvents();
}

namespace {
class QtRepeatingTimer : public RepeatingTimer {
public:
    QtRepeatingTimer()
    {
        // onTick is read at each timeout, so it can be set or replaced after start, and a tick
        // with an empty onTick does nothing.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (onTick)
                onTick();
        });
    }
    void start(int intervalMs) override { timer.start(intervalMs); }
    void stop() override { timer.stop(); }
    bool isActive() const override { return timer.isActive(); }
    int interval() const override { return timer.interval(); }

private:
    QTimer timer;
};
} // namespace

std::unique_ptr<RepeatingTimer> RealTimerFactory::createTimer()
{
    return std::make_unique<QtRepeatingTimer>();
}

} // namespace platform
