#pragma once

#include <QString>

namespace platform {
class Progress;
}

// Exports ExportDataSet in ExportFormat (asked when empty) to a file, the clipboard, a
// spreadsheet or a document; with an import type identifier, the IMPTIPFEJ row supplies the
// source query, target file, folder and format. See the export settings in runtime/Globals.h.
// A failure clears ExportFormat and ExportFileName and propagates (no "Kész" is shown); a
// refusal is told in one message.
void DataExport(platform::Progress* progress, const QString& importTypeId);

// The target path of the CSV, CDS and XML formats for an extension ("csv"): built from
// ExportFileName, ExportFolder or the dataset's name; its folder is created and an existing file
// of that name is renamed aside with a time stamp.
QString ExportTargetFile(const QString& extension);

// The format question and its buttons.
QString ExportFormatQuestion();
QString ExportFormatButtons();

// One CSV value: kept as it is unless it holds the separator, a line break or begins with a
// double quote; then it is put in double quotes with inner ones doubled.
QString CsvValue(const QString& value, const QString& separator);
