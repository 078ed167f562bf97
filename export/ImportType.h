#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

class TGlobalRutinsCore;
namespace platform {
class DataSet;
}

// A refusal or a failure the user is told about in one message; no "Kész" follows.
struct ExportRefusal {
    QString message;
};
// A failure whose message was shown already.
struct ExportCancelled {};

// The IMPTIPFEJ row of an import type, read once.
class ImportType {
public:
    void read(platform::DataSet& q);
    bool exists() const { return !values_.isEmpty(); }
    QString text(const char* name) const;
    bool flag(const char* name) const; // "1", "T", "TRUE", "-1" or a true bit

private:
    QHash<QString, QVariant> values_;
};

// An export started from an import type: its row, which table its export marks go to
// ("CIKKTORZS", "UGYFEL" or none) and the moment the export is stamped with.
struct ImportTypeExport {
    ImportType row;
    QString tableKind;
    QDateTime stamp;
};

// Reads the import type and sets the export up from it: runs its source queries ("MSQ" types
// on this database; the second one for "EMAILKULDO") and makes the first the exported dataset,
// and sets ExportFileName (stamped when ITF_FAJLNEVDATUM asks), ExportFormat and ExportFolder.
ImportTypeExport setUpImportTypeExport(TGlobalRutinsCore& core, const QString& importTypeId);

// Writes the export marks of every exported record (articles or customers) when the import type
// asks for them, naming the file the export went to.
void writeExportMarks(TGlobalRutinsCore& core, const ImportTypeExport& it);

// The KQS format: the document of the import type's template, from its source query.
void exportKqsDocument(TGlobalRutinsCore& core, const ImportType& it);
