#pragma once

#include <QString>

namespace platform {
class MsQuery;
}

// What an import type says of one field of its documents (an IMPTIPTET row).
struct ImportField {
    QString outputName; // ITT_MIBE, trimmed; "" when the import type names none
    QString xmlGroup;   // ITT_XMLCSOP
    int blockType = 0;  // ITT_BLOKKTIP
};

// The field information a document writer is given; asked once a field.
class ImportFieldLookup {
public:
    virtual ~ImportFieldLookup() = default;
    virtual ImportField field(const QString& fieldName) = 0;
};

// The IMPTIPTET rows of an import type, read through a query of the application connection.
class SqlImportFieldLookup : public ImportFieldLookup {
public:
    SqlImportFieldLookup(platform::MsQuery& query, QString importTypeId);
    ImportField field(const QString& fieldName) override;

private:
    platform::MsQuery& query_;
    QString importTypeId_;
};
