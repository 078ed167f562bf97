#pragma once

#include "export/DocumentTemplate.h"
#include "export/ImportFieldLookup.h"

#include <QHash>
#include <QIODevice>
#include <QString>
#include <memory>
#include <pugixml.hpp>
#include <unordered_set>
#include <vector>

class DocumentStream;
namespace platform {
class DataSet;
class MemTable;
} // namespace platform

// Settings of one document, taken from its import type.
struct DocumentSettings {
    QString templatePath; // the template file (named in the template's errors)
    QString templateName; // the import type identifier (upper-cased file name)
    QString rootName = QStringLiteral("forms");
    QString dateFormat;   // ITF_HOVADATUMFORMAT
    QString floatFormat;  // ITF_HOVAFLOATFORMAT
    QString headerCloser; // closing markers, already cut
    QString lineCloser;
    QString summaryCloser;
    bool plainContent = false; // "FORMIMPORT" types: text nodes instead of CDATA
};

// What a document writer did: whether it wrote a document (the general writer writes none
// without header records), and when a write to the device failed, why (the device's reason);
// what was written is then incomplete.
struct DocumentResult {
    bool written = false;
    bool ok = true;
    QString message;
};

// Writes one XML document (UTF-8) into a device from the template rows in a template table and
// up to three datasets (header, lines, summary), by the general or the invoice rules. Faults of
// the template throw platform::Error.
class TaggedXmlWriter {
public:
    // tmpl: the filled template table (cdsTemp); kqdt1/kqdt2: working copies; fieldLookup: the
    // import type's field information (asked once a field); dictionary: the open IMPTIPSZOTAR
    // rows of the import type (may be null).
    TaggedXmlWriter(platform::MemTable& tmpl, platform::MemTable& kqdt1, platform::MemTable& kqdt2,
                    ImportFieldLookup& fieldLookup, platform::DataSet* dictionary,
                    DocumentSettings settings);
    ~TaggedXmlWriter();

    void setDataSets(platform::DataSet* header, platform::DataSet* lines,
                     platform::DataSet* summary);

    // The general writer: writes the document when the header set has records.
    DocumentResult WriteTaggedDocument(QIODevice& out);
    // The invoice writer: always writes a document.
    DocumentResult WriteInvoiceDocument(QIODevice& out);

    // The general writer writes finished elements to the device while it runs (see
    // DocumentStream), every this many new elements (0: only at the end), so that a long
    // document is never held whole in memory.
    static void setStreamInterval(int elements);
    static int streamInterval();

private:
    struct Row {
        int level = 0;
        QString mezo, tip, atrib;
        DataSpec spec;
    };

    Row readRow(platform::MemTable& table);
    void noteClosers(const Row& row); // a row naming a closing marker sets that marker's level
    std::vector<Row> groupRows();     // the rows of cdsKQDT2, each read once
    platform::DataSet* source(TemplateSource s) const;
    const ImportField& fieldInfo(const QString& fieldName);
    QString rowValue(const Row& row, bool invoice, QString& outputName, bool& textField);
    void createDocument();
    pugi::xml_node newElement(const QString& name);
    void nodeContent(pugi::xml_node node, pugi::xml_node parent, const Row& row,
                     const QString& value, const QString& outputName, bool textField, bool invoice);
    void writeRow(const Row& row);
    bool rowNeeded(const Row& row);
    void writeGroupRows(platform::MemTable& rows);
    void collectGroup(TemplateSource s);
    // The group's rows and its open dataset; null (rows untouched) when it has none.
    platform::DataSet* openGroup(TemplateSource s, std::vector<Row>& rows);
    DocumentResult save();
    bool templateAllowsStreaming();
    void streamFinished();

    platform::MemTable& tmpl_;
    platform::MemTable& kqdt1_;
    platform::MemTable& kqdt2_;
    ImportFieldLookup& lookup_;
    DocumentSettings settings_;
    platform::DataSet* header_ = nullptr;
    platform::DataSet* lines_ = nullptr;
    platform::DataSet* summary_ = nullptr;
    QHash<QString, QString> dictionary_; // MIT + '\n' + value, upper-cased -> replacement
    QHash<QString, ImportField> fieldInfos_;

    std::unique_ptr<pugi::xml_document> doc_;
    pugi::xml_node detached_; // holder of the elements attached nowhere
    pugi::xml_node levelNodes_[6];
    pugi::xml_node root_; // the document's element, the one written out while the writer runs

    // The device written to, the document written out while the writer runs, and the elements
    // made since the last write.
    QIODevice* out_ = nullptr;
    std::unique_ptr<DocumentStream> stream_;
    bool streamAllowed_ = false;
    int madeSinceStream_ = 0;

    int headerLevel_ = -1, lineLevel_ = -1, summaryLevel_ = 0;
    QString previousHeaderValue_;
    bool headerChanged_ = true;
    bool summaryFirst_ = false;
    TemplateSource current_ = TemplateSource::Header;
    TemplateSource previous_ = TemplateSource::Header;
};
