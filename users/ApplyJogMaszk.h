#pragma once

#include <QString>

class QWidget;

// Applies a rights mask (KomponensJog.h) to a widget: enabled with bit 1, visible with bit 2,
// a tab stop with bit 4. Taking the tab stop away keeps the widget's click focus; giving it back
// restores the focus policy the widget had before.
void ApplyJogMaszk(QWidget& widget, int maszk);

// Asks the component rights of the widget (its object name) on the form (the window's object
// name unless form is given) and applies them; returns the mask.
int ApplyKomponensJog(QWidget& widget, const QString& compTip, const QString& formTip,
                      const QString& form = {});
