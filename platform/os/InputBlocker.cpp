/*
 * Installs itself as an event filter on the application when built and removes itself when
 * destroyed. eventFilter drops operator input unless a Pause is alive, and asks the optional
 * applies function about each target. All blockers share the file-level count of Pause objects.
 */
#include "platform/os/InputBlocker.h"

#include <QCoreApplication>
#include <QEvent>

namespace platform {

namespace {
int pauses = 0; // Pause objects alive (the window thread only)
} // namespace

InputBlocker::Pause::Pause()
{
    ++pauses;
}

InputBlocker::Pause::~Pause()
{
    --pauses;
}

InputBlocker::InputBlocker(std::function<bool(QObject*)> applies) : applies_(std::move(applies))
{
    // Without an application instance nothing is installed, and this blocker drops nothing.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool InputBlocker::isUserInput(int eventType)
{
    switch (eventType) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    // An empty applies covers every object; a nonzero pause count lets all input pass, whichever
    // blocker sees it.
    if (pauses == 0 && isUserInput(event->type()) && (!applies_ || applies_(watched))) {
        event->accept(); // taken: nothing passes it on to a parent either
        return true;
    }
    // Every other event goes on to its target as usual.
    return QObject::eventFilter(watched, event);
}

} // namespace platform
