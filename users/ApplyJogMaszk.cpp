#include "users/ApplyJogMaszk.h"

#include "users/KomponensJog.h"

#include <QVariant>
#include <QWidget>

namespace {
// The focus policy a widget had before its tab stop was taken away.
constexpr char kTabFocusPolicy[] = "merkantTabFocusPolicy";
} // namespace

void ApplyJogMaszk(QWidget& widget, int maszk)
{
    widget.setEnabled(maszk & JogEnabled);
    widget.setVisible(maszk & JogVisible);
    const QVariant kept = widget.property(kTabFocusPolicy);
    if (maszk & JogTabStop) {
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
