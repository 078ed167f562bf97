#pragma once

#include <QObject>

namespace platform {
class MemTable;
class MsQuery;
} // namespace platform

// The export's own objects beside the shared routines' state: the template working tables and
// the document export's queries, on the application connection. Made on first use as part of the
// shared routines object and gone with it.
class TExportObjects : public QObject {
    Q_OBJECT
public:
    // The one instance; raises an Error when the shared routines object does not exist.
    static TExportObjects& instance();
    ~TExportObjects() override;

    platform::MemTable* cdsKQDT1 = nullptr; // all template rows
    platform::MemTable* cdsKQDT2 = nullptr; // rows of the group being written
    platform::MemTable* cdsTemp2 = nullptr; // copy of the template rows after a document export
    platform::MsQuery* msqTemp2 = nullptr;  // default line query
    platform::MsQuery* msqTemp3 = nullptr;  // default summary query
    platform::MsQuery* msqImpTipSzotar = nullptr;  // IMPTIPSZOTAR rows of an import type
    platform::MsQuery* msqImpTipMezoKer = nullptr; // IMPTIPTET lookups

private:
    explicit TExportObjects(QObject* parent);
};

// Empties a working table down to no rows, fields, field definitions or indexes, ready to be
// defined anew.
void ClearWorkTable(platform::MemTable& table);
