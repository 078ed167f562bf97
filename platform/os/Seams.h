#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

// The seams between the family's logic and the desktop: pauses, modifier keys, the clock and
// dialogs. Each has a real implementation (used by the program) and a test implementation.
namespace platform {

// Every prescribed pause and every "let the window repaint" goes through here.
class Waiter {
public:
    virtual ~Waiter() = default;
    // Pause for ms milliseconds (the real one keeps the window painted meanwhile and drops the
    // operator's input).
    virtual void wait(int ms) = 0;
    // Process pending window messages once (input is dropped); also called again and again while
    // a step waits for a program or a statement.
    virtual void processEvents() = 0;
};

// State of the modifier keys at the moment of the question.
class Keys {
public:
    virtual ~Keys() = default;
    virtual bool shift() const = 0;
    virtual bool ctrl() const = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Local date and time.
    virtual QDateTime now() const = 0;
};

// Kinds of the family's message dialog, in the platform's order.
enum class MsgKind { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

// Kinds of the platform's plain message box (one OK button).
enum class BoxKind { Plain, Error, Warning };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The family's message dialog: buttons is the ";"-separated list. Returns the 1-based number
    // of the pressed button, 0 when the window was closed without one.
    virtual int message(const QString& text, MsgKind kind, const QString& buttons) = 0;
    // The platform's plain message box with one OK button.
    virtual void messageBox(const QString& text, BoxKind kind) = 0;
    // File-open dialog; an empty text when cancelled.
    virtual QString openFile(const QString& title, const QString& startFolder,
                             const QString& filter) = 0;
    // Folder picker; an empty text when cancelled.
    virtual QString browseFolder(const QString& title, const QString& startFolder,
                                 bool allowNewFolder) = 0;
    // Statement display of the SQL layer: shows a statement text before it is sent.
    virtual void showStatement(const QString& statement) = 0;
};

// A progress display (a bar on a window). Routines take a pointer to one; a null pointer means
// there is no display.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
    virtual int maximum() const = 0;
    virtual int position() const = 0;
};

// A repeating timer: onTick runs every interval while it is active. Tests drive the ticks.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;

    std::function<void()> onTick;
};

// Makes repeating timers (the real one on the event loop, the test one driven by hand).
class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<RepeatingTimer> createTimer() = 0;
};

// The system clipboard's text.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

} // namespace platform
