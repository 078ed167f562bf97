#include "export/ExportOptions.h"

#include "platform/memtable/DataSet.h"
#include "platform/os/Seams.h"
#include "runtime/Globals.h"

// Copies the program's export settings into the options a writer gets, picks the field indexes it
// writes, and moves an optional progress one record at a time.
ExportOptions exportOptionsFromSettings(platform::Progress* progress)
{
    ExportOptions o;
    o.separator = ExportSeparator;
    o.useLabels = ExportUseLabels;
    o.visibleOnly = ExportVisibleOnly;
    // A set override decides for workbooks; otherwise workbooks follow the same visible-only
    // setting as CSV.
    o.workbookVisibleOnly =
        ExportVisibleOnlyOverride ? ExportVisibleOnlyOverride : ExportVisibleOnly;
    o.noHeader = ExportNoHeader;
    o.noLastSeparator = ExportNoLastSeparator;
    o.floatFormat = ExportFloatFormat;
    o.dateFormat = ExportDateFormat;
    o.progress = progress;
    return o;
}

std::vector<int> exportedFields(const platform::DataSet& ds, bool visibleOnly)
{
    std::vector<int> out;
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (!visibleOnly || ds.field(i).visible())
            out.push_back(i);
    return out;
}

RecordProgress::RecordProgress(platform::Progress* progress, int records) : progress_(progress)
{
    // The maximum is the record count and the position starts at 0, so each step stands for one
    // record; with a null progress nothing is shown.
    if (progress_) {
        progress_->setMaximum(records);
        progress_->setPosition(0);
    }
}

void RecordProgress::step()
{
    if (progress_)
        progress_->setPosition(progress_->position() + 1);
}
