#pragma once

#include <QIODevice>
#include <QString>
#include <vector>

namespace platform {
class DataSet;
class Progress;
} // namespace platform

// What the writers of the export formats are told: the export settings of the program
// (runtime/Globals.h), read in one place by exportOptionsFromSettings.
struct ExportOptions {
    QString separator = QStringLiteral(";"); // CSV value separator
    bool useLabels = false;                  // headers from display labels, not field names
    bool visibleOnly = false;                // CSV: only the visible fields
    bool workbookVisibleOnly = false;        // workbooks: only the visible fields
    bool noHeader = false;                   // CSV: no header line
    bool noLastSeparator = false;            // CSV: no separator after the dataset's last field
    QString floatFormat;                     // CSV: format of Float fields ("" the field's text)
    QString dateFormat;                      // CSV: format of date and time fields
    platform::Progress* progress = nullptr;  // told of each record written (may be null)
};

ExportOptions exportOptionsFromSettings(platform::Progress* progress);

// The outcome of a writer: ok, or the reason it stopped (what was written is then incomplete).
struct WriteResult {
    bool ok = true;
    QString message;
};

// A format's writer: writes every record of a dataset to a device, read without moving the
// dataset's cursor.
class ExportWriter {
public:
    virtual ~ExportWriter() = default;
    virtual WriteResult write(const platform::DataSet& ds, QIODevice& out,
                              const ExportOptions& options) const = 0;
};

// The fields a writer writes: all, or the visible ones.
std::vector<int> exportedFields(const platform::DataSet& ds, bool visibleOnly);

// Progress over the records of a dataset; nothing without a progress.
class RecordProgress {
public:
    RecordProgress(platform::Progress* progress, int records);
    void step();

private:
    platform::Progress* progress_;
};
