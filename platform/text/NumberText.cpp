#include "platform/text/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr double kPowersOfTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// The digits of a positive value that is a whole number of at most 15 digits divided by a power
// of ten up to 10^8, the most common numbers of a table (amounts, quantities), without the
// general shortest-text search. The division of two exact doubles rounds correctly, as reading
// the decimal text does, so the text reads back as the value; and no two decimal texts of up
// to 15 digits read as the same double, so no shorter text does: it is the shortest. False for
// any other value.
bool shortDecimal(double value, char* digits, int& n, int& exp10)
{
    for (int k = 0; k < static_cast<int>(std::size(kPowersOfTen)); ++k) {
        const double scaled = value * kPowersOfTen[k];
        if (!(scaled < 1e15))
            return false;
        const double whole = std::nearbyint(scaled);
        if (whole < 1 || whole / kPowersOfTen[k] != value)
            continue;
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<qint64>(whole)).ptr;
        int length = static_cast<int>(end - buf);
        exp10 = length - 1 - k;
        while (length > 1 && buf[length - 1] == '0')
            --length;
        std::memcpy(digits, buf, static_cast<size_t>(length));
        n = length;
        return true;
    }
    return false;
}

} // namespace

namespace platform {

NumberText::NumberText(const QLocale& locale) : locale_(locale)
{
    locale_.setNumberOptions(locale_.numberOptions() | QLocale::OmitGroupSeparator);
    point_ = locale_.decimalPoint();
    minus_ = locale_.negativeSign();
    plus_ = locale_.positiveSign();
    exponent_ = locale_.exponential();
    fast_ = locale_.zeroDigit() == QLatin1String("0") && point_.size() <= 8 && minus_.size() <= 8 &&
            plus_.size() <= 8 && exponent_.size() <= 8;
}

QString NumberText::operator()(double value) const
{
    char16_t text[kMaxUnits];
    const int k = write(value, text);
    if (k < 0)
        return locale_.toString(value, 'g', QLocale::FloatingPointShortest);
    return QString(reinterpret_cast<const QChar*>(text), k);
}

int NumberText::write(double value, char16_t* text) const
{
    if (!fast_ || !std::isfinite(value))
        return -1;
    if (value == 0) {
        text[0] = u'0';
        return 1;
    }
    // The shortest digits and the decimal exponent.
    char digits[32];
    int n = 0;
    int exp10 = 0;
    if (!shortDecimal(std::fabs(value), digits, n, exp10)) {
        // "d.ddde+XX"
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value),
                                       std::chars_format::scientific);
        *res.ptr = '\0';
        const char* p = buf;
        for (; p < res.ptr && *p != 'e'; ++p)
            if (*p != '.')
                digits[n++] = *p;
        exp10 = std::atoi(p + 1); // to_chars always writes the exponent
    }
    const int decpt = exp10 + 1; // digits before the decimal point
    // The shorter of the decimal and the exponent form; the decimal form on a tie.
    const int expDigits = std::abs(exp10) >= 100 ? 3 : 2;
    const int expLength = n + (n > 1 ? 1 : 0) + 2 + expDigits;
    const int decLength = decpt <= 0 ? 2 - decpt + n : decpt < n ? n + 1 : decpt;
    int k = 0;
    const auto put = [&](const QString& symbol) {
        for (QChar c : symbol)
            text[k++] = c.unicode();
    };
    const auto putDigits = [&](const char* from, int count) {
        for (int i = 0; i < count; ++i)
            text[k++] = static_cast<char16_t>(from[i]);
    };
    if (value < 0)
        put(minus_);
    if (decLength <= expLength) {
        if (decpt <= 0) {
            text[k++] = u'0';
            put(point_);
            for (int i = 0; i < -decpt; ++i)
                text[k++] = u'0';
            putDigits(digits, n);
        } else if (decpt < n) {
            putDigits(digits, decpt);
            put(point_);
            putDigits(digits + decpt, n - decpt);
        } else {
            putDigits(digits, n);
            for (int i = n; i < decpt; ++i)
                text[k++] = u'0';
        }
    } else {
        text[k++] = static_cast<char16_t>(digits[0]);
        if (n > 1) {
            put(point_);
            putDigits(digits + 1, n - 1);
        }
        put(exponent_);
        put(exp10 < 0 ? minus_ : plus_);
        char e[8];
        const auto r = std::to_chars(e, e + sizeof e, std::abs(exp10));
        if (r.ptr - e < 2)
            text[k++] = u'0';
        putDigits(e, static_cast<int>(r.ptr - e));
    }
    return k;
}

} // namespace platform
