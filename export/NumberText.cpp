/*
 * Formats a double as its shortest round-trip text in the locale's own decimal point, signs and
 * exponent mark. For locales whose zero digit is ASCII "0", the digits and exponent come from
 * std::to_chars in scientific form, and the shorter of the plain decimal and the exponent layout
 * is built by hand. Other locales, and infinities or NaN, go through QLocale::toString.
 */
#include "export/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

NumberText::NumberText(const QLocale& locale) : locale_(locale)
{
    // Group separators are switched off so that the QLocale fallback writes, for example, 1234.5
    // without a thousands mark, as the hand-built path does.
    locale_.setNumberOptions(locale_.numberOptions() | QLocale::OmitGroupSeparator);
    point_ = locale_.decimalPoint();
    minus_ = locale_.negativeSign();
    plus_ = locale_.positiveSign();
    exponent_ = locale_.exponential();
    // The hand-built path copies the ASCII digits from to_chars unchanged, so it is used only when
    // the locale's digits are ASCII.
    fast_ = locale_.zeroDigit() == QLatin1String("0");
}

QString NumberText::operator()(double value) const
{
    if (!fast_ || !std::isfinite(value))
        return locale_.toString(value, 'g', QLocale::FloatingPointShortest);
    // -0.0 also compares equal to 0, so both zeros give "0" with no sign.
    if (value == 0)
        return QStringLiteral("0");
    // The shortest digits and the decimal exponent: "d.ddde+XX".
    char buf[64];
    // One byte of the buffer is kept back for the terminator written next.
    const auto res =
        std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific);
    *res.ptr = '\0';
    char digits[32];
    int n = 0;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits[n++] = *p;
    // p stands on the 'e', so the exponent, with its sign, is parsed from the next character.
    const int exp10 = std::atoi(p + 1); // to_chars always writes the exponent
    const int decpt = exp10 + 1;        // digits before the decimal point
    // The shorter of the decimal and the exponent form; the decimal form on a tie.
    const int expDigits = std::abs(exp10) >= 100 ? 3 : 2;
    const int expLength = n + (n > 1 ? 1 : 0) + 2 + expDigits;
    // Traced for 1234.5: the digits are "12345", n=5, exp10=3, decpt=4. That gives expLength
    // 5+1+2+2=10 and decLength n+1=6, so the decimal form "1234.5" wins. For 0.001, decLength 5
    // equals expLength 5, and the tie gives "0.001".
    const int decLength = decpt <= 0 ? 2 - decpt + n : decpt < n ? n + 1 : decpt;
    QString out;
    out.reserve(std::max(expLength, decLength) + 2);
    if (value < 0)
        out += minus_;
    if (decLength <= expLength) {
        if (decpt <= 0) {
            out += u'0';
            out += point_;
            for (int i = 0; i < -decpt; ++i)
                out += u'0';
            out += QLatin1String(digits, n);
        } else if (decpt < n) {
            out += QLatin1String(digits, decpt);
            out += point_;
            out += QLatin1String(digits + decpt, n - decpt);
        } else {
            out += QLatin1String(digits, n);
            for (int i = n; i < decpt; ++i)
                out += u'0';
        }
    } else {
        out += QLatin1Char(digits[0]);
        if (n > 1) {
            out += point_;
            out += QLatin1String(digits + 1, n - 1);
        }
        out += exponent_;
        // The exponent always carries a sign and at least two digits. For 1e20, that is "1", then
        // the exponent mark, then "+20".
        out += exp10 < 0 ? minus_ : plus_;
        const int e = std::abs(exp10);
        if (e < 10)
            out += u'0';
        out += QString::number(e);
    }
    return out;
}
