/*
 * Writes a dataset as tab-separated text for the clipboard. The field names come first, then one
 * line per record with each value turned into text according to its field type. Progress advances
 * once per record, and everything is written to the device in one UTF-8 block.
 */
#include "export/ClipboardTextWriter.h"

#include "platform/memtable/DataSet.h"

WriteResult ClipboardTextWriter::write(const platform::DataSet& ds, QIODevice& out,
                                       const ExportOptions& options) const
{
    // Each name gets a leading tab, and mid(1) then drops the first one. With no fields, the
    // header line is just "\r\n".
    QString header;
    for (int i = 0; i < ds.fieldCount(); ++i)
        header += u'\t' + ds.field(i).fieldName();
    QString text = header.mid(1) + QStringLiteral("\r\n");
    const int records = ds.recordCount();
    RecordProgress progress(options.progress, records);
    for (int row = 0; row < records; ++row) {
        QString line;
        for (int i = 0; i < ds.fieldCount(); ++i)
            line += u'\t' + platform::valueText(ds.field(i).dataType(), ds.rowValue(row, i));
        text += line.mid(1) + QStringLiteral("\r\n");
        progress.step();
    }
    const QByteArray bytes = text.toUtf8();
    // A short write returns failure with the device's error text. Otherwise the default
    // WriteResult is returned.
    if (out.write(bytes) != bytes.size())
        return {false, out.errorString()};
    return {};
}
