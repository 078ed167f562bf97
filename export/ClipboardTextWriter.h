#pragma once

#include "export/ExportOptions.h"

namespace platform {
class DataSet;
}

// The clipboard's text (UTF-8 on the device): the field names, then one line a record, the
// values' texts separated by tabs, each line ended by "\r\n".
class ClipboardTextWriter : public ExportWriter {
public:
    WriteResult write(const platform::DataSet& ds, QIODevice& out,
                      const ExportOptions& options) const override;
};
