#pragma once

#include <QString>

namespace platform {
class DataSet;
}

// Where the export files go, and the names taken from a dataset.

// The target path of the CSV, CDS and XML formats for an extension ("csv"): built from
// ExportFileName, ExportFolder or the dataset's name; its folder is created and an existing file
// of that name is renamed aside with a time stamp.
QString ExportTargetFile(const QString& extension);

// The XML table's file: ExportFileName, else the table's name with ".xml"; a name without a
// folder goes into the program's "export" folder, which is created.
QString XmlTargetFile(const QString& tableName);

// The program's "export" folder, with a closing separator.
QString ProgramExportFolder();

// The object name of a dataset ("" for one that has none).
QString DataSetObjectName(const platform::DataSet* ds);
// Whether the dataset is a query of its own (not a table).
bool IsQueryDataSet(const platform::DataSet* ds);

// The text without its first occurrence of what (letter case ignored).
QString RemoveFirst(QString text, const QString& what);
