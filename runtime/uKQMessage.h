#pragma once

#include "platform/os/Seams.h"

#include <QObject>
#include <QString>
#include <functional>

class QDialog;

// The family's message dialog: a small always-on-top window in the tooltip colour with a sign,
// the text and a row of buttons built from a ";"-separated list. A text wider than the screen
// wraps at the screen's available width. ShowMsg returns the 1-based
// number of the pressed button, 0 when the window was closed without one.
class TEMsg : public QObject {
    Q_OBJECT
public:
    using MsgKind = platform::MsgKind;

    explicit TEMsg(QObject* parent = nullptr);

    int ShowMsg(const QString& text, MsgKind typ, const QString& buttons);

    QString Text() const { return text_; }
    MsgKind Typ() const { return typ_; }
    void setTyp(MsgKind t) { typ_ = t; }
    int result() const { return result_; }

    // Called with this TEMsg after the window has closed.
    std::function<void(TEMsg*)> OnAfterShow;

    // The window while it is shown (nullptr otherwise).
    QDialog* window() const { return window_; }

    static constexpr int BorderWidth = 2;

private:
    QString text_;
    MsgKind typ_ = MsgKind::Information;
    int result_ = 0;
    QDialog* window_ = nullptr;
};
