#pragma once

#include <QString>

namespace platform {
class DataSet;
class MemTable;
class Progress;
} // namespace platform

// Copies between datasets: structure into a memory table, and records matched by field name.

// Whether dataSet has a field of that name (letter case ignored) and, with nonEmpty, whether the
// field's text in the current row is not empty.
bool FieldExists(const platform::DataSet* dataSet, const QString& fieldName, bool nonEmpty = false);

// Gives target the field definitions of source: the fields named in fieldList ("A;B", names the
// source lacks skipped), or, with an empty list, every field whose name does not begin with
// "NONAME" (wide strings become strings). Text sizes change by sizeChange: "" or "0" keeps them,
// "N" adds N, "N%" grows sizes of 10 or more by N percent and adds N to smaller ones. With create
// the target is created and opened when it got a definition. Nothing happens unless source is
// open and has a field; a failure is shown as a message.
void CopyStructure(platform::DataSet* source, platform::MemTable* target, bool create,
                   const QString& sizeChange = {}, const QString& fieldList = {});

// The size a text field of size gets under a size change text; raises an Error when the text
// is not a number.
int ChangedTextSize(int size, const QString& sizeChange);

// Appends the records of source to target (all of them, forward or in reverse, or only the
// current one), copying every source field into the target field of the same name. The progress
// display (optional) counts the records; every 100 records pending window messages are processed
// through the Waiter seam. Unless keepPosition, target ends on its first record. A failure stops
// the copy with a message; the record being appended is dropped. Returns the records appended.
int CopyRecords(platform::DataSet* source, platform::DataSet* target, bool currentOnly = false,
                platform::Progress* progress = nullptr, bool reverse = false,
                bool keepPosition = false);
