#pragma once

#include <QLocale>
#include <QString>

namespace platform {

// The shortest text of a number that reads back as the same number, in a locale's symbols and
// without group separators: the text QLocale::toString(v, 'g', FloatingPointShortest) gives,
// built without the locale's general formatter (which costs several times more per number).
class NumberText {
public:
    explicit NumberText(const QLocale& locale);
    QString operator()(double value) const;
    // The same text written into a buffer of kMaxUnits units: its length, or -1 for a value only
    // the locale's formatter writes (infinities, NaN, a locale whose digits are not ASCII).
    static constexpr int kMaxUnits = 96;
    int write(double value, char16_t* text) const;

private:
    QLocale locale_;
    bool fast_ = false; // the locale writes ASCII digits
    QString point_, minus_, plus_, exponent_;
};

} // namespace platform
