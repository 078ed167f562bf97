// A number's text must be the locale's own shortest text, byte for byte.
#include "platform/text/NumberText.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using platform::NumberText;

namespace {

TEST(NumberText, SameAsTheLocaleShortestText)
{
    std::vector<double> values = {
        0.0, -0.0, 1, -2.5, 0.1, 0.25, 100, 1000, 10000, 100000, 1.5e6, 123456789012345678.0, 0.001,
        0.0001, 0.00012, 1.25e-5, 1e15,
        // at the edges of the whole-number-over-a-power-of-ten path:
        // 15 and 16 digits, sums that are not the decimal they
        // look like, the smallest and largest scales
        999999999999999.0, 99999999.99999999, 9999999999999998.0, 4503599627370497.0, 0.1 + 0.2,
        1.0 / 3, 1e-8, 1.5e-8, 1e-9, 0.12345678, 1234567.12345678, 9007199254740993.0, 1e21, 1e100,
        -1e-100, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    // Amounts as the family's tables hold them, and numbers of every magnitude.
    std::mt19937_64 random(12345);
    std::uniform_int_distribution<int> cents(-10000000, 10000000);
    std::uniform_int_distribution<int> power(-30, 30);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(cents(random) / 100.0);
        values.push_back(cents(random) / 10000.0);
        values.push_back(static_cast<double>(cents(random)) * 1000);
        values.push_back(mantissa(random) * std::pow(10.0, power(random)));
    }
    for (const QLocale& locale :
         {QLocale(QLocale::Hungarian, QLocale::Hungary), QLocale::c(),
          QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        QLocale reference = locale;
        reference.setNumberOptions(QLocale::OmitGroupSeparator);
        const NumberText text(locale);
        int mismatches = 0;
        for (double v : values) {
            const QString expected = reference.toString(v, 'g', QLocale::FloatingPointShortest);
            const QString got = text(v);
            if (got != expected && ++mismatches <= 5)
                ADD_FAILURE() << locale.name().toStdString() << ' ' << v << ": "
                              << got.toStdString() << " != " << expected.toStdString();
        }
        EXPECT_EQ(mismatches, 0) << locale.name().toStdString();
    }
    // The C locale's text is QString::number's (the workbook's column widths count on it).
    const NumberText plain(QLocale::c());
    int mismatches = 0;
    for (double v : values)
        if (plain(v) != QString::number(v, 'g', QLocale::FloatingPointShortest) &&
            ++mismatches <= 5)
            ADD_FAILURE() << v << ": " << plain(v).toStdString();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
