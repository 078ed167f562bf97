#include "users/ApplyJogMaszk.h"

#include "users/KomponensJog.h"

#include <QVariant>
#include <QWidget>

namespace {
// The focus policy a widget had before its tab stop was taken away.
constexpr char kTabFocusPolicy[] = "merkantTabFocusPolicy";
// Marks of a widget disabled or hidden by its rights.
constexpr char kEnabledTaken[] = "merkantJogDisabled";
constexpr char kVisibleTaken[] = "merkantJogHidden";
} // namespace

void ApplyJogMaszk(QWidget& widget, int maszk)
{
    // Rights only take away: a widget is disabled or hidden by them, and enabled or shown again
    // only when they had taken it away, never when the form itself had disabled or hidden it.
    const auto apply = [&widget](bool allowed, const char* takenMark, bool given, auto set) {
        const bool taken = widget.property(takenMark).toBool();
        if (!allowed && given) {
            set(false);
            widget.setProperty(takenMark, true);
        } else if (allowed && taken) {
            set(true);
            widget.setProperty(takenMark, QVariant());
        }
    };
    apply(JogAllows(maszk, JogEnabled), kEnabledTaken, !widget.testAttribute(Qt::WA_ForceDisabled),
          [&widget](bool on) { widget.setEnabled(on); });
    const bool hiddenByForm = widget.testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                              widget.testAttribute(Qt::WA_WState_Hidden);
    apply(JogAllows(maszk, JogVisible), kVisibleTaken, !hiddenByForm,
          [&widget](bool on) { widget.setVisible(on); });
    const QVariant kept = widget.property(kTabFocusPolicy);
    if (JogAllows(maszk, JogTabStop)) {
        if (kept.isValid()) {
            widget.setFocusPolicy(static_cast<Qt::FocusPolicy>(kept.toInt()));
            widget.setProperty(kTabFocusPolicy, QVariant());
        }
    } else if (widget.focusPolicy() & Qt::TabFocus) {
        if (!kept.isValid())
            widget.setProperty(kTabFocusPolicy, static_cast<int>(widget.focusPolicy()));
        widget.setFocusPolicy((widget.focusPolicy() & Qt::ClickFocus) ? Qt::ClickFocus
                                                                      : Qt::NoFocus);
    }
}

int ApplyKomponensJog(QWidget& widget, const QString& compTip, const QString& formTip,
                      const QString& form)
{
    const QString formName = form.isEmpty() ? widget.window()->objectName() : form;
    const int maszk = KomponensJog(compTip, widget.objectName(), formTip, formName);
    ApplyJogMaszk(widget, maszk);
    return maszk;
}
