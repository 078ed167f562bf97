#pragma once

#include "export/ExportOptions.h"

#include <QString>

namespace platform {
class DataSet;
}

// The XML table format: UTF-8, "\r\n" line ends, an element named after the table holding one
// "row" element a record, each with an element a field (its lower-cased name made fit for XML).
// A value is NULL, a number with a point, a date "yyyy-mm-dd hh:nn:ss" or the text in a CDATA
// section.
class XmlTableWriter : public ExportWriter {
public:
    WriteResult write(const platform::DataSet& ds, QIODevice& out,
                      const ExportOptions& options) const override;

    // The table's name: from the query's statement ("select * from [dbo].[Vevo]" gives "vevo")
    // or the dataset's object name, lower-cased and made fit for an element name.
    static QString tableName(const platform::DataSet& ds);
};
