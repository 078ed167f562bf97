#pragma once

#include "export/CsvWriter.h"
#include "export/ExportTarget.h"

#include <QString>

namespace platform {
class Progress;
}

// Exports ExportDataSet in ExportFormat (asked when empty) to a file, the clipboard, a
// spreadsheet or a document; with an import type identifier, the IMPTIPFEJ row supplies the
// source query, target file, folder and format. See the export settings in runtime/Globals.h.
// A failure clears ExportFormat and ExportFileName and propagates (no "Kész" is shown); a
// refusal is told in one message.
//
// The formats' writers (CsvWriter, XmlTableWriter, ClipboardTextWriter, WorkbookWriter and the
// document export) write to a device; the targets follow ExportTarget.h.
void DataExport(platform::Progress* progress, const QString& importTypeId);

// The format question and its buttons.
QString ExportFormatQuestion();
QString ExportFormatButtons();
