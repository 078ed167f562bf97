#pragma once

#include <QString>

namespace platform {
class DataSet;
}

// Writes an XML document from the template named by templatePath (the import type's identifier
// with ".txt") and a header, line and summary set. A set not given is read with the default
// invoice queries for invoiceId. Leaves LastDocumentFile (general writer) and a copy of the
// template rows in cdsTemp2. Errors (unreadable template, a template without any line, failing
// query, write error) propagate. Returns the path of the document written ("" when none was).
QString DocumentExport(const QString& templatePath, int invoiceId, platform::DataSet* header,
                       platform::DataSet* lines, platform::DataSet* summary);

// The default invoice queries.
QString InvoiceHeaderSql();
QString InvoiceLinesSql();
QString InvoiceSummarySql(int invoiceId);
