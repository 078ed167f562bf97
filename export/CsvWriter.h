#pragma once

#include "export/ExportOptions.h"

#include <QString>

namespace platform {
class DataSet;
}

// The CSV format: Windows-1250, "\r\n" line ends, an optional header line of field names or
// labels, each value followed by the separator (but the dataset's last field's with
// noLastSeparator). Floats and dates follow their formats when given; memos, NULLs and texts
// holding a rich text document go out empty.
class CsvWriter : public ExportWriter {
public:
    WriteResult write(const platform::DataSet& ds, QIODevice& out,
                      const ExportOptions& options) const override;
};

// One CSV value: kept as it is unless it holds the separator, a line break or begins with a
// double quote; then it is put in double quotes with inner ones doubled.
QString CsvValue(const QString& value, const QString& separator);
