#pragma once

#include <QString>

class QWidget;

// Applies a rights mask (KomponensJog.h) to a widget: without bit 1 it is disabled, without
// bit 2 hidden. Rights only take away: a mask with the bit gives back only what an earlier mask
// took; a widget the form itself disabled or hidden stays so. Bit 4 keeps it a tab stop. Taking the
// tab stop away keeps the widget's click focus; giving it back restores the focus policy the widget
// had before.
void ApplyJogMaszk(QWidget& widget, int maszk);

// Asks the component rights of the widget (its object name) on the form (the window's object
// name unless form is given) and applies them; returns the mask.
int ApplyKomponensJog(QWidget& widget, const QString& compTip, const QString& formTip,
                      const QString& form = {});
