#include "runtime/Services.h"

#include "platform/os/RealSeams.h"

#include <QCoreApplication>

namespace {

// The seams of a process without windows.
struct Windowless {
    platform::RealWaiter waiter;
    platform::NoKeys keys;
    platform::NoDialogs dialogs;
    platform::RealClock clock;
    platform::RealTimerFactory timers;
    platform::ProcessClipboard clipboard;
};

Windowless& windowless()
{
    static Windowless w;
    return w;
}

// What each layer gives; the first non-null member wins.
struct Layers {
    Services plugged;  // setServices
    Services defaults; // setDefaultServices
    Services window;   // setWindowServices
    // The resolved seams, for a program with windows and for any other process.
    Services withWindows, withoutWindows;
};

// The plugged-in seam, else the chosen default, else the real one.
template <typename T> T* pick(T* plugged, T* chosen, T* real)
{
    return plugged ? plugged : chosen ? chosen : real;
}

// window: the window layer's seams (none in a process without windows).
Services resolve(const Services& plugged, const Services& defaults, const Services& window)
{
    Windowless& w = windowless();
    return {pick<platform::Waiter>(plugged.waiter, defaults.waiter, &w.waiter),
            pick<platform::Keys>(plugged.keys, defaults.keys, window.keys ? window.keys : &w.keys),
            pick<platform::Dialogs>(plugged.dialogs, defaults.dialogs,
                                    window.dialogs ? window.dialogs : &w.dialogs),
            pick<platform::Clock>(plugged.clock, defaults.clock, &w.clock),
            pick<platform::TimerFactory>(plugged.timers, defaults.timers, &w.timers),
            pick<platform::Clipboard>(plugged.clipboard, defaults.clipboard,
                                      window.clipboard ? window.clipboard : &w.clipboard)};
}

Layers& layers()
{
    static Layers l = [] {
        Layers fresh;
        fresh.withWindows = fresh.withoutWindows = resolve({}, {}, {});
        return fresh;
    }();
    return l;
}

// Called only while the program sets itself up (or a test its seams), never while other threads
// read the seams.
void update()
{
    Layers& l = layers();
    l.withWindows = resolve(l.plugged, l.defaults, l.window);
    l.withoutWindows = resolve(l.plugged, l.defaults, {});
}

bool programWithWindows()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->inherits("QApplication");
}

} // namespace

Services& services()
{
    Layers& l = layers();
    return programWithWindows() ? l.withWindows : l.withoutWindows;
}

void setServices(const Services& s)
{
    layers().plugged = s;
    update();
}

void setDefaultServices(const Services& s)
{
    layers().defaults = s;
    update();
}

void setWindowServices(const Services& s)
{
    layers().window = s;
    update();
}
