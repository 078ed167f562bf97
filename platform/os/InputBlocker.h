#pragma once

#include <QObject>
#include <functional>

namespace platform {

// While it lives, clicks, keys, wheel and touch input are dropped before they reach the objects
// they are meant for (all objects, or those that `applies` accepts), so that nothing the operator
// does meanwhile is carried out, now or later. Painting, timers and every other event pass.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(std::function<bool(QObject*)> applies = {});
    ~InputBlocker() override;

    // Whether an event of this type is operator input.
    static bool isUserInput(int eventType);

    // While one lives, no blocker drops anything: a dialog shown to the operator during a wait
    // (a question, an error) takes input; its modality keeps it off the other windows.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QObject*)> applies_;
};

} // namespace platform
