/*
 * Builds a new .xlsx workbook with the libxlsxwriter C library and delivers it to a path or to a
 * QIODevice. The library writes only to a named file, so each constructor picks one: the
 * AtomicFile's temporary file for a path, the device's own file when it is fresh and writable, or
 * else a scratch file in the system temp folder. Writes go to the sheet last added, at 1-based
 * positions, with formats cached per bold and number-format pair. close() produces the output, and
 * the destructor frees whatever close() did not.
 */
#include "platform/workbook/XlsxWriter.h"

#include "platform/Error.h"
#include "platform/os/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <xlsxwriter.h>

namespace platform {

XlsxWriter::XlsxWriter(const QString& path, bool constantMemory) : path_(path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw Error(QStringLiteral("Cannot create the folder of %1").arg(path));
    // The library writes into the AtomicFile's temporary file, and the target is replaced only by
    // commit() in close().
    file_ = std::make_unique<AtomicFile>(path);
    if (!file_->open())
        throw Error(QStringLiteral("Cannot create the workbook %1").arg(path));
    file_->device().close(); // written by the library, through the temporary file's name
    start(file_->tempPath(), constantMemory);
}

XlsxWriter::XlsxWriter(QIODevice& out, bool constantMemory) : out_(&out)
{
    auto* file = qobject_cast<QFileDevice*>(&out);
    // A named, writable file at position 0 is written by the library under its own name with no
    // copy; any other device gets a scratch file that close() copies into it.
    if (file && !file->fileName().isEmpty() && file->isWritable() && file->pos() == 0) {
        path_ = file->fileName();
    } else {
        QTemporaryFile scratch(QDir::tempPath() + QStringLiteral("/.~XXXXXXXXXXXX.xlsx"));
        if (!scratch.open())
            throw Error(
                QStringLiteral("Cannot create the workbook: %1").arg(scratch.errorString()));
        // Kept after scratch goes out of scope so the library can write to it; the destructor
        // removes it.
        scratch.setAutoRemove(false);
        scratch_ = path_ = scratch.fileName();
    }
    start(path_, constantMemory);
}

void XlsxWriter::start(const QString& local, bool constantMemory)
{
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    // encodeName gives the local 8-bit file name that the C library expects.
    const QByteArray name = QFile::encodeName(local);
    workbook_ = workbook_new_opt(name.constData(), &options);
    if (!workbook_) {
        // No workbook will write to the scratch file, so it is removed before throwing.
        if (!scratch_.isEmpty())
            QFile::remove(scratch_);
        throw Error(QStringLiteral("Cannot create the workbook %1").arg(path_));
    }
}

XlsxWriter::~XlsxWriter()
{
    if (workbook_) {
        // Closing is the library's only way to free a workbook; what it wrote is dropped (the
        // temporary file goes with file_).
        workbook_close(workbook_);
    }
    // Runs whether or not close() copied the scratch file out.
    if (!scratch_.isEmpty())
        QFile::remove(scratch_);
}

void XlsxWriter::check(int error, const char* what) const
{
    // Any library error code becomes an Error naming the call and carrying the library's own
    // message.
    if (error != LXW_NO_ERROR)
        throw Error(QStringLiteral("%1: %2").arg(
            QLatin1String(what), QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error)))));
}

void XlsxWriter::addSheet(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    if (workbook_validate_sheet_name(workbook_, utf8.constData()) != LXW_NO_ERROR)
        throw Error(QStringLiteral("Invalid worksheet name: %1").arg(name));
    // The new sheet receives every later write and column width.
    sheet_ = workbook_add_worksheet(workbook_, utf8.constData());
    if (!sheet_)
        throw Error(QStringLiteral("Cannot add the worksheet %1").arg(name));
}

lxw_format* XlsxWriter::format(bool bold, const QString& numFormat)
{
    // One library format per distinct pair: a second call to format(true, "@") returns the pointer
    // made by the first, so repeated cells add no formats.
    auto& slot = formats_[{bold, numFormat}];
    if (!slot) {
        slot = workbook_add_format(workbook_);
        if (bold)
            format_set_bold(slot);
        // An empty number format leaves the library's default.
        if (!numFormat.isEmpty())
            format_set_num_format(slot, numFormat.toUtf8().constData());
    }
    return slot;
}

void XlsxWriter::writeString(int row, int column, const QString& text, lxw_format* fmt)
{
    const QByteArray utf8 = text.toUtf8();
    // Positions move from 1-based to the library's 0-based ones: row 1, column 1 becomes 0, 0.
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
    // Milliseconds become a fraction of a second: 12:30:45.250 gives 45.25.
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
    // Both end columns are included, and the range gets no format.
    check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(firstColumn - 1),
                               static_cast<lxw_col_t>(lastColumn - 1), width, nullptr),
          "set_column");
}

void XlsxWriter::close()
{
    lxw_workbook* wb = workbook_;
    // Cleared before closing, so the destructor never closes this workbook a second time, even
    // when this throws.
    workbook_ = nullptr;
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        // A failed write drops the temporary file and leaves the target as it was.
        if (file_)
            file_->discard();
        throw Error(QStringLiteral("Cannot write the workbook %1: %2")
                        .arg(path_, QString::fromUtf8(lxw_strerror(rc))));
    }
    if (file_) {
        if (!file_->commit())
            throw Error(QStringLiteral("Cannot replace the workbook %1").arg(path_));
    } else if (!scratch_.isEmpty()) {
        // The scratch file is copied to the device in 1 MiB blocks; a short write or a read error
        // stops the copy and raises an Error.
        QFile written(scratch_);
        bool ok = written.open(QIODevice::ReadOnly);
        QByteArray block;
        while (ok && !(block = written.read(1 << 20)).isEmpty())
            ok = out_->write(block) == block.size();
        if (!ok || written.error() != QFileDevice::NoError)
            throw Error(QStringLiteral("Cannot write the workbook: %1").arg(out_->errorString()));
    }
}

} // namespace platform
