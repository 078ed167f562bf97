#pragma once

#include "export/ExportOptions.h"

namespace platform {
class DataSet;
}

// The new workbook: one sheet "Export" with a bold header of field names or labels
// (options.useLabels), text columns formatted "@", dates "yyyy.mm.dd" or
// "yyyy.mm.dd hh:mm:ss", columns at least 20 wide; the fields of options.workbookVisibleOnly.
// A failure's message is the one the user is shown; nothing usable is on the device then.
class WorkbookWriter : public ExportWriter {
public:
    WriteResult write(const platform::DataSet& ds, QIODevice& out,
                      const ExportOptions& options) const override;
};
