#include "export/uExport2Excel.h"

#include "export/FamilyFormat.h"
#include "export/NumberText.h"
#include "platform/Error.h"
#include "platform/memtable/DataSet.h"
#include "platform/workbook/CellAddress.h"
#include "platform/workbook/OoxmlWorkbook.h"
#include "platform/workbook/XlsxWriter.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"

#include <QDir>
#include <QLocale>
#include <algorithm>
#include <vector>

using platform::DataSet;
using platform::FieldType;

namespace {

constexpr int kColumnLimit = 130;

std::vector<int> includedFields(DataSet& ds, bool visibleOnly)
{
    std::vector<int> out;
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (!visibleOnly || ds.field(i).visible())
            out.push_back(i);
    if (out.size() > static_cast<size_t>(kColumnLimit))
        throw platform::Error(QStringLiteral("Több mint \"") + QString::number(kColumnLimit) +
                              QStringLiteral("\" oszlop van. Kérem csökkentse a látható "
                                             "oszlopok számát a táblázat fejléc beállításával!"));
    return out;
}

// A text longer than a cell may hold stops the export: its record and field are named, and no
// workbook is written or changed (a cut text would lose data without a word).
constexpr int kCellTextLimit = 32767;

struct TooLongText {
    QString message;
};

void checkCellText(const QString& text, int record, const platform::Field& f)
{
    if (text.size() > kCellTextLimit)
        throw TooLongText{QStringLiteral("A(z) %1. rekord %2 mezőjének szövege %3 karakter; egy "
                                         "cellába legfeljebb %4 karakter fér.")
                              .arg(record)
                              .arg(f.fieldName())
                              .arg(text.size())
                              .arg(kCellTextLimit)};
}

bool isTextColumn(FieldType t)
{
    return t != FieldType::Float && t != FieldType::Integer && t != FieldType::DateTime;
}

bool hasTime(const QDateTime& dt)
{
    return dt.time() != QTime(0, 0);
}

const QString kDateFormat = QStringLiteral("yyyy.mm.dd");
const QString kDateTimeFormat = QStringLiteral("yyyy.mm.dd hh:mm:ss");

// Column width that shows the longest text of a column, never below the given width.
class Widths {
public:
    Widths(int columns, double minimum) : widths_(static_cast<size_t>(columns), minimum) {}
    void see(int column, int length)
    {
        double& w = widths_[static_cast<size_t>(column - 1)];
        w = std::max(w, std::min(255.0, length + 2.0));
    }
    double at(int column) const { return widths_[static_cast<size_t>(column - 1)]; }

private:
    std::vector<double> widths_;
};

// The length of QString::number(v, 'g', QLocale::FloatingPointShortest).
int numberLength(double v)
{
    static const NumberText plain{QLocale::c()};
    char16_t text[NumberText::kMaxUnits];
    const int length = plain.write(v, text);
    return length >= 0 ? length : static_cast<int>(plain(v).size());
}

bool newWorkbook(DataSet& ds, bool useDisplayNames, bool visibleOnly)
{
    std::unique_ptr<platform::XlsxWriter> book;
    const QString path = NewWorkbookPath();
    try {
        book = std::make_unique<platform::XlsxWriter>(path);
    } catch (const platform::Error&) {
        EMsgError(nullptr, QStringLiteral("Hiba történt az Excel megnyitásakor!"));
        return false;
    }
    try {
        book->addSheet(QStringLiteral("Export"));
        const std::vector<int> fields = includedFields(ds, visibleOnly);
        const int columns = static_cast<int>(fields.size());
        auto* text = book->format(false, QStringLiteral("@"));
        auto* boldText = book->format(true, QStringLiteral("@"));
        auto* bold = book->format(true);
        auto* date = book->format(false, kDateFormat);
        auto* dateTime = book->format(false, kDateTimeFormat);
        Widths widths(columns, 20);
        for (int j = 0; j < columns; ++j) {
            const platform::Field& f = ds.field(fields[static_cast<size_t>(j)]);
            const QString name = useDisplayNames ? f.displayLabel() : f.fieldName();
            book->writeString(1, j + 1, name, isTextColumn(f.dataType()) ? boldText : bold);
        }
        int row = 1;
        if (ds.active()) {
            for (ds.first(); !ds.eof(); ds.next()) {
                ++row;
                for (int j = 0; j < columns; ++j) {
                    const platform::Field& f = ds.field(fields[static_cast<size_t>(j)]);
                    const FieldType type = f.dataType();
                    // One read per cell: reading a date builds a local date-time.
                    const QVariant v = f.value();
                    const bool null = !v.isValid() || v.isNull();
                    if (isTextColumn(type)) {
                        if (null)
                            book->writeBlank(row, j + 1, text);
                        else {
                            // a text field's value is its text: no second read
                            const QString s =
                                platform::isTextType(type) ? v.toString() : f.asString();
                            checkCellText(s, row - 1, f);
                            book->writeString(row, j + 1, s, text);
                            widths.see(j + 1, static_cast<int>(s.size()));
                        }
                    } else if (!null) {
                        if (type == FieldType::DateTime) {
                            const QDateTime dt = v.toDateTime();
                            book->writeDateTime(row, j + 1, dt, hasTime(dt) ? dateTime : date);
                            widths.see(j + 1, 19);
                        } else {
                            const double number = v.toDouble();
                            book->writeNumber(row, j + 1, number);
                            widths.see(j + 1, numberLength(number));
                        }
                    }
                }
            }
        }
        for (int j = 1; j <= columns; ++j)
            book->setColumnWidth(j, j, widths.at(j));
        book->close();
    } catch (const platform::Error&) {
        EMsgError(nullptr, QStringLiteral("Hiba történt az exportálás folyamata alatt!"));
        return false;
    } catch (const TooLongText& e) {
        EMsgError(nullptr, QStringLiteral("Hiba történt az exportálás folyamata alatt!\r") +
                               e.message + QStringLiteral(" Nem készült munkafüzet."));
        return false;
    }
    ShellOpen(path, true);
    return true;
}

int exportSheet(const platform::OoxmlWorkbook& book)
{
    const QStringList names = book.sheetNames();
    for (int i = 0; i < names.size(); ++i)
        if (QStringLiteral("EXPORT").contains(names[i].toUpper()))
            return i;
    return static_cast<int>(names.size()) - 1;
}

void fillTemplate(platform::OoxmlWorkbook& book, DataSet& ds, bool visibleOnly)
{
    const int sheet = exportSheet(book);
    if (sheet < 0)
        throw platform::Error(QStringLiteral("A munkafüzetben nincs munkalap."));
    const std::vector<int> fields = includedFields(ds, visibleOnly);
    const int columns = static_cast<int>(fields.size());
    // The previous export's columns go first.
    book.deleteColumns(sheet, ds.fieldCount());
    const int lastRow = (ds.active() ? ds.recordCount() : 0) + 1;
    for (int j = 0; j < columns; ++j) {
        const platform::Field& f = ds.field(fields[static_cast<size_t>(j)]);
        if (isTextColumn(f.dataType()))
            for (int r = 1; r <= lastRow; ++r)
                book.setNumberFormat(sheet, r, j + 1, QStringLiteral("@"));
        book.setCell(sheet, 1, j + 1, f.displayLabel());
        book.setBold(sheet, 1, j + 1);
    }
    Widths widths(columns, 16);
    int row = 1;
    if (ds.active()) {
        for (ds.first(); !ds.eof(); ds.next()) {
            ++row;
            for (int j = 0; j < columns; ++j) {
                const platform::Field& f = ds.field(fields[static_cast<size_t>(j)]);
                const FieldType type = f.dataType();
                // One read per cell, as in the new workbook: reading a date builds a local
                // date-time.
                QVariant v = f.value();
                if (!v.isValid() || v.isNull()) {
                    v = QVariant();
                } else if (isTextColumn(type)) {
                    // a text field's value is its text: no second read
                    const QString s = platform::isTextType(type) ? v.toString() : f.asString();
                    checkCellText(s, row - 1, f);
                    widths.see(j + 1, static_cast<int>(s.size()));
                    v = s;
                } else if (type == FieldType::DateTime) {
                    v = v.toDateTime();
                    widths.see(j + 1, 19);
                } else {
                    widths.see(j + 1, static_cast<int>(f.asString().size())); // as shown
                    v = v.toDouble();
                }
                book.setCell(sheet, row, j + 1, v);
            }
        }
    }
    if (columns > 0)
        for (int j = 1; j <= columns; ++j)
            book.setColumnWidth(sheet, j, j, widths.at(j));
    book.save();
}

} // namespace

QString ExcelColumnName(int column)
{
    return platform::columnLetters(column);
}

QString NewWorkbookPath()
{
    const QDateTime now = services().clock->now();
    return ProgramDir + QStringLiteral("export") + PlatformSep() + QStringLiteral("Export_") +
           FormatDateTimeText(QStringLiteral("yyyymmdd_hhnnsszzz"), now) + QStringLiteral(".xlsx");
}

bool ExcelExport(DataSet* dataSet, const QString& fileName, bool useDisplayNames, bool visibleOnly,
                 bool* failed)
{
    bool dummy = false;
    bool& fail = failed ? *failed : dummy;
    fail = true;
    if (!dataSet)
        return false;
    if (fileName.isEmpty()) {
        const bool done = newWorkbook(*dataSet, useDisplayNames, visibleOnly);
        fail = !done;
        return done;
    }

    platform::OoxmlWorkbook book;
    try {
        book.open(NativePath(fileName));
    } catch (const platform::Error& e) {
        EMsgShow(
            QStringLiteral("A(z) %1 munkafüzet nem nyitható meg!\rEredeti hiba: ").arg(fileName) +
            e.message());
        return false;
    }
    services().waiter->processEvents();
    try {
        fillTemplate(book, *dataSet, visibleOnly);
        fail = false;
    } catch (const platform::Error& e) {
        EMsgShow(QStringLiteral("Hiba az EXCEL export során!\rEredeti hiba: ") + e.message());
    } catch (const TooLongText& e) {
        EMsgShow(QStringLiteral("Hiba az EXCEL export során!\rEredeti hiba: ") + e.message +
                 QStringLiteral(" A munkafüzet nem változott."));
    }
    return false;
}
