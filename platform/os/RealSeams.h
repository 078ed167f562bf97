#pragma once

#include "platform/os/Seams.h"

namespace platform {

// Sleeps in short slices while processing pending events, so that windows stay painted; the
// operator's clicks and keys in that time are dropped, not queued.
class RealWaiter : public Waiter {
public:
    void wait(int ms) override;
    void processEvents() override;
};

class RealClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// Keys for a process without a window system: nothing is ever held.
class NoKeys : public Keys {
public:
    bool shift() const override { return false; }
    bool ctrl() const override { return false; }
};

// Dialogs for a process without windows: every question is answered as closed (0) or cancelled.
class NoDialogs : public Dialogs {
public:
    int message(const QString&, MsgKind, const QString&) override { return 0; }
    void messageBox(const QString&, BoxKind) override {}
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString browseFolder(const QString&, const QString&, bool) override { return {}; }
    void showStatement(const QString&) override {}
};

// Timers on the event loop (QTimer).
class RealTimerFactory : public TimerFactory {
public:
    std::unique_ptr<RepeatingTimer> createTimer() override;
};

// A clipboard kept inside the process, for a process without a window system.
class ProcessClipboard : public Clipboard {
public:
    void setText(const QString& text) override { content = text; }
    QString text() const override { return content; }

private:
    QString content;
};

} // namespace platform
