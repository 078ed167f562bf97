#pragma once

#include <QDateTime>
#include <QString>
#include <map>
#include <memory>
#include <utility>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;
class QIODevice;

namespace platform {

class AtomicFile;

// A new workbook written through libxlsxwriter. The file is written through an AtomicFile and
// moved over the target by close(), so a failure never leaves half a workbook. Rows and columns
// count from 1. In constant-memory mode (the default) each row must be written before the next
// one is started; strings are then stored inline.
class XlsxWriter {
public:
    explicit XlsxWriter(const QString& path, bool constantMemory = true);
    // A workbook written to a device open for writing. The library writes files by name only:
    // a file device is written through its name, any other device gets the bytes of a scratch
    // file at close().
    explicit XlsxWriter(QIODevice& out, bool constantMemory = true);
    ~XlsxWriter(); // discards an unfinished workbook and its temporary file
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Adds a worksheet; later writes go to it. Raises an Error on a name the format refuses.
    void addSheet(const QString& name);

    // A cell format: bold and a number format code ("" for General). Made once, then reused.
    lxw_format* format(bool bold, const QString& numFormat = {});

    void writeString(int row, int column, const QString& text, lxw_format* fmt = nullptr);
    void writeNumber(int row, int column, double value, lxw_format* fmt = nullptr);
    void writeBoolean(int row, int column, bool value, lxw_format* fmt = nullptr);
    void writeDateTime(int row, int column, const QDateTime& value, lxw_format* fmt);
    void writeBlank(int row, int column, lxw_format* fmt); // a formatted empty cell
    void setColumnWidth(int firstColumn, int lastColumn, double width);

    // Writes the workbook and moves it over the target (or onto the device); raises an Error
    // with the library's message when it cannot (the target is then untouched).
    void close();

    QString path() const { return path_; }

private:
    void check(int error, const char* what) const;
    void start(const QString& local, bool constantMemory);

    QString path_;
    std::unique_ptr<AtomicFile> file_; // the target's temporary file (path mode)
    QIODevice* out_ = nullptr;         // the device (device mode)
    QString scratch_;                  // the scratch file of a device that is not a file
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::map<std::pair<bool, QString>, lxw_format*> formats_;
};

} // namespace platform
