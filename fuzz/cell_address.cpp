// Cell addresses and serial dates: an accepted cell name lies on the sheet and its canonical
// name reads back to the same cell; column letters and numbers convert both ways; any serial
// day number gives a date (or an invalid value), never undefined behaviour.
#include "FuzzSupport.h"

#include "platform/workbook/CellAddress.h"

#include <cstring>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QString::fromUtf8(fuzz::bytes(data, size));
    int row = 0, column = 0;
    if (parseCellName(name, row, column)) {
        FUZZ_CHECK(row >= 1 && row <= kMaxSheetRow && column >= 1 && column <= kMaxSheetColumn);
        int row2 = 0, column2 = 0;
        FUZZ_CHECK(parseCellName(cellName(row, column), row2, column2));
        FUZZ_CHECK(row2 == row && column2 == column);
    }
    const int n = columnNumber(name);
    FUZZ_CHECK(n >= 0 && n <= kMaxSheetColumn);
    if (n > 0)
        FUZZ_CHECK(columnLetters(n) == name.toUpper());

    if (size >= sizeof(double)) {
        double serial;
        std::memcpy(&serial, data, sizeof serial);
        const QDateTime dt = serialToDateTime(serial);
        if (dt.isValid() && dt.date().year() >= 1900 && dt.date().year() < 9999)
            FUZZ_CHECK(std::abs(dateTimeToSerial(dt) - serial) < 1e-6 + std::abs(serial) * 1e-12);
    }
    return 0;
}
