#include "platform/workbook/XlsxWriter.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <filesystem>
#include <xlsxwriter.h>

namespace platform {

XlsxWriter::XlsxWriter(const QString& path, bool constantMemory) : path_(path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw Error(QStringLiteral("Cannot create the folder of %1").arg(path));
    tempPath_ = info.absolutePath() + QStringLiteral("/.~") +
                QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".xlsx");
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    const QByteArray local = QFile::encodeName(tempPath_);
    workbook_ = workbook_new_opt(local.constData(), &options);
    if (!workbook_)
        throw Error(QStringLiteral("Cannot create the workbook %1").arg(path));
}

XlsxWriter::~XlsxWriter()
{
    if (workbook_) {
        // Closing is the library's only way to free a workbook; the file it leaves is removed.
        workbook_close(workbook_);
        QFile::remove(tempPath_);
    }
}

void XlsxWriter::check(int error, const char* what) const
{
    if (error != LXW_NO_ERROR)
        throw Error(QStringLiteral("%1: %2").arg(
            QLatin1String(what), QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error)))));
}

void XlsxWriter::addSheet(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    if (workbook_validate_sheet_name(workbook_, utf8.constData()) != LXW_NO_ERROR)
        throw Error(QStringLiteral("Invalid worksheet name: %1").arg(name));
    sheet_ = workbook_add_worksheet(workbook_, utf8.constData());
    if (!sheet_)
        throw Error(QStringLiteral("Cannot add the worksheet %1").arg(name));
}

lxw_format* XlsxWriter::format(bool bold, const QString& numFormat)
{
    auto& slot = formats_[{bold, numFormat}];
    if (!slot) {
        slot = workbook_add_format(workbook_);
        if (bold)
            format_set_bold(slot);
        if (!numFormat.isEmpty())
            format_set_num_format(slot, numFormat.toUtf8().constData());
    }
    return slot;
}

void XlsxWriter::writeString(int row, int column, const QString& text, lxw_format* fmt)
{
    const QByteArray utf8 = text.toUtf8();
    check(worksheet_write_string(sheet_, row - 1, static_cast<lxw_col_t>(column - 1),
                                 utf8.constData(), fmt),
          "write_string");
}

void XlsxWriter::writeNumber(int row, int column, double value, lxw_format* fmt)
{
    check(worksheet_write_number(sheet_, row - 1, static_cast<lxw_col_t>(column - 1), value, fmt),
          "write_number");
}

void XlsxWriter::writeBoolean(int row, int column, bool value, lxw_format* fmt)
{
    check(worksheet_write_boolean(sheet_, row - 1, static_cast<lxw_col_t>(column - 1),
                                  value ? 1 : 0, fmt),
          "write_boolean");
}

void XlsxWriter::writeDateTime(int row, int column, const QDateTime& value, lxw_format* fmt)
{
    // the date and the time taken once each: a local date-time works them out on every call
    const QDate date = value.date();
    const QTime time = value.time();
    lxw_datetime dt{};
    date.getDate(&dt.year, &dt.month, &dt.day);
    dt.hour = time.hour();
    dt.min = time.minute();
    dt.sec = time.second() + time.msec() / 1000.0;
    check(worksheet_write_datetime(sheet_, row - 1, static_cast<lxw_col_t>(column - 1), &dt, fmt),
          "write_datetime");
}

void XlsxWriter::writeBlank(int row, int column, lxw_format* fmt)
{
    check(worksheet_write_blank(sheet_, row - 1, static_cast<lxw_col_t>(column - 1), fmt),
          "write_blank");
}

void XlsxWriter::setColumnWidth(int firstColumn, int lastColumn, double width)
{
    check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(firstColumn - 1),
                               static_cast<lxw_col_t>(lastColumn - 1), width, nullptr),
          "set_column");
}

void XlsxWriter::close()
{
    lxw_workbook* wb = workbook_;
    workbook_ = nullptr;
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(tempPath_);
        throw Error(QStringLiteral("Cannot write the workbook %1: %2")
                        .arg(path_, QString::fromUtf8(lxw_strerror(rc))));
    }
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(tempPath_).toStdString(),
                            QFile::encodeName(path_).toStdString(), ec);
    if (ec) {
        QFile::remove(tempPath_);
        throw Error(QStringLiteral("Cannot replace the workbook %1").arg(path_));
    }
}

} // namespace platform
