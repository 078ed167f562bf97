/*
 * Builds one XML document with pugixml from template rows and up to three datasets. Each template
 * row holds a level (SZINT), an element name (MEZO), a data spec (TIP) and attributes (ATRIB). The
 * general writer walks the header records and replays the template table for each. A row whose TIP
 * names the lines or summary source switches to that group, whose tagged rows are then written
 * once per record of the group's dataset. Elements are made in a detached holder and moved under
 * the element of the level above, kept in levelNodes_. rowValue supplies their values, with date
 * and float formatting and dictionary replacement. The invoice writer runs the three groups in
 * order, with no header loop. When the template allows it, finished elements go to the device
 * through DocumentStream while writing runs, and save writes the rest.
 */
#include "export/TaggedXmlWriter.h"

#include "export/DocumentStream.h"
#include "export/FamilyFormat.h"
#include "export/ImportFieldLookup.h"
#include "export/XmlText.h"
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"

using platform::DataSet;
using platform::FieldType;
using platform::MemTable;

namespace {

// Shared by every writer in the process. A value of 0 or less turns off intermediate streaming,
// since the check in WriteTaggedDocument needs it above zero.
int g_streamInterval = 20000;

bool onRecord(DataSet* ds)
{
    // A dataset stands on a record only when it is non-null, active, non-empty and not past its
    // end.
    return ds && ds->active() && !ds->isEmpty() && !ds->eof();
}

bool onFirstRecord(DataSet* ds)
{
    return onRecord(ds) && ds->recNo() == 1;
}

// Copies a memory table whole (structure and rows) into another.
void copyTable(MemTable& from, MemTable& to)
{
    // Round-tripping through bytes replaces both the target's structure and its rows.
    to.loadFromBytes(from.saveToBytes());
}

} // namespace

TaggedXmlWriter::TaggedXmlWriter(MemTable& tmpl, MemTable& kqdt1, MemTable& kqdt2,
                                 ImportFieldLookup& fieldLookup, DataSet* dictionary,
                                 DocumentSettings settings)
    : tmpl_(tmpl), kqdt1_(kqdt1), kqdt2_(kqdt2), lookup_(fieldLookup),
      settings_(std::move(settings))
{
    // The dictionary is read once into a hash. When ITS_ITF_AZON exists, rows of other import
    // types are skipped, compared case-insensitively. When a key repeats, the first row's
    // replacement is kept.
    if (dictionary && dictionary->active()) {
        platform::Field* azon = dictionary->findField(QStringLiteral("ITS_ITF_AZON"));
        platform::Field& mit = dictionary->fieldByName(QStringLiteral("ITS_MIT"));
        platform::Field& from = dictionary->fieldByName(QStringLiteral("ITS_ERTEKROL"));
        platform::Field& to = dictionary->fieldByName(QStringLiteral("ITS_ERTEKRE"));
        for (dictionary->first(); !dictionary->eof(); dictionary->next()) {
            if (azon && azon->asString().compare(settings_.templateName, Qt::CaseInsensitive))
                continue;
            const QString key = mit.asString().toUpper() + u'\n' + from.asString().toUpper();
            if (!dictionary_.contains(key))
                dictionary_.insert(key, to.asString());
        }
    }
}

TaggedXmlWriter::~TaggedXmlWriter() = default;

void TaggedXmlWriter::setDataSets(DataSet* header, DataSet* lines, DataSet* summary)
{
    header_ = header;
    lines_ = lines;
    summary_ = summary;
}

DataSet* TaggedXmlWriter::source(TemplateSource s) const
{
    switch (s) {
    case TemplateSource::Header:
        return header_;
    case TemplateSource::Lines:
        return lines_;
    case TemplateSource::Summary:
        return summary_;
    case TemplateSource::None:
        break;
    }
    return nullptr;
}

TaggedXmlWriter::Row TaggedXmlWriter::readRow(MemTable& table)
{
    Row row;
    row.level = static_cast<int>(table.fieldByName(QStringLiteral("SZINT")).asInteger());
    row.mezo = table.fieldByName(QStringLiteral("MEZO")).asString();
    row.tip = table.fieldByName(QStringLiteral("TIP")).asString();
    row.atrib = table.fieldByName(QStringLiteral("ATRIB")).asString();
    // Only the first "ATRIB:" marker is cut, so "ATRIB:x=1" becomes "x=1".
    const int a = row.atrib.indexOf(QLatin1String("ATRIB:"));
    if (a >= 0)
        row.atrib.remove(a, 6);
    row.spec = ParseDataSpec(row.tip);
    // Every row read also updates the closer levels, as a side effect of reading.
    noteClosers(row);
    return row;
}

void TaggedXmlWriter::noteClosers(const Row& row)
{
    if (!settings_.headerCloser.isEmpty() && row.mezo == settings_.headerCloser)
        headerLevel_ = row.level;
    if (!settings_.lineCloser.isEmpty() && row.mezo == settings_.lineCloser)
        lineLevel_ = row.level;
    if (!settings_.summaryCloser.isEmpty() && row.mezo == settings_.summaryCloser)
        summaryLevel_ = row.level;
}

std::vector<TaggedXmlWriter::Row> TaggedXmlWriter::groupRows()
{
    std::vector<Row> rows;
    for (kqdt2_.first(); !kqdt2_.eof(); kqdt2_.next())
        rows.push_back(readRow(kqdt2_));
    return rows;
}

// Lookups are cached per field name. A field with no output name is written under its own name.
const ImportField& TaggedXmlWriter::fieldInfo(const QString& fieldName)
{
    auto it = fieldInfos_.find(fieldName);
    if (it != fieldInfos_.end())
        return *it;
    ImportField info = lookup_.field(fieldName);
    if (info.outputName.isEmpty())
        info.outputName = fieldName;
    return *fieldInfos_.insert(fieldName, info);
}

QString TaggedXmlWriter::rowValue(const Row& row, bool invoice, QString& outputName,
                                  bool& textField)
{
    const DataSpec& spec = row.spec;
    // A row without a data source cannot give a value, so the template is rejected at once.
    if (spec.source == TemplateSource::None)
        throw platform::Error(
            QStringLiteral("Hibás sablon: a(z) %1 elem adatmegadása (%2) nem nevez meg "
                           "adatforrást (#KQDS1:, #KQDS2: vagy #KQDS3:).")
                .arg(row.mezo, row.tip));
    outputName = fieldInfo(spec.fieldName).outputName;
    DataSet* ds = source(spec.source);
    QString value;
    textField = false;
    // When the source dataset is not on a record, the value is empty and the field counts as
    // non-text.
    if (onRecord(ds)) {
        const platform::Field& f = ds->fieldByName(spec.fieldName);
        const FieldType type = f.dataType();
        textField =
            type == FieldType::String || type == FieldType::WideString || type == FieldType::Memo;
        value = f.isNull() ? QString() : f.asString();
        const bool dateType = type == FieldType::Date || type == FieldType::DateTime;
        if (dateType && !settings_.dateFormat.isEmpty()) {
            if (!value.isEmpty()) {
                const QDateTime dt = f.asDateTime();
                const int t = settings_.dateFormat.indexOf(u'T');
                // In the general writer, a 'T' in the date format is kept as a literal. The format
                // "yyyy-MM-ddThh:mm:ss" is formatted as "yyyy-MM-dd" and "hh:mm:ss" and joined by
                // 'T'. At most 20 characters after the 'T' are used.
                if (invoice || t < 0)
                    value = FormatDateTimeText(settings_.dateFormat, dt);
                else
                    value = FormatDateTimeText(settings_.dateFormat.left(t), dt) + u'T' +
                            FormatDateTimeText(settings_.dateFormat.mid(t + 1, 20), dt);
            }
        } else if (type == FieldType::Float && !settings_.floatFormat.isEmpty() && !f.isNull()) {
            value = FormatFloatText(settings_.floatFormat, f.asFloat());
            // A float format with a '.' forces a decimal point, so "12,50" becomes "12.50". Only
            // the first comma is replaced.
            if (settings_.floatFormat.contains(u'.')) {
                const int comma = value.indexOf(u',');
                if (comma >= 0)
                    value[comma] = u'.';
            }
        }
    }
    // The invoice writer does no dictionary replacement. The key is the field name and the value,
    // both upper-cased, matching the keys built in the constructor.
    if (!invoice) {
        const auto it = dictionary_.find(spec.fieldName.toUpper() + u'\n' + value.toUpper());
        if (it != dictionary_.end())
            value = *it;
    }
    // A header-level row marks the header as changed only when its value differs from the last
    // header-level value. rowNeeded reads that mark.
    if (row.level == headerLevel_) {
        headerChanged_ = value != previousHeaderValue_;
        previousHeaderValue_ = value;
    }
    return value;
}

void TaggedXmlWriter::createDocument()
{
    // A new document discards the previous one and every node in it.
    doc_ = std::make_unique<pugi::xml_document>();
    pugi::xml_node decl = doc_->append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    root_ = doc_->append_child(
        XmlName(settings_.rootName, QStringLiteral("forms")).toUtf8().constData());
    // Elements attached nowhere wait here; this holder is left out of the file.
    detached_ = doc_->append_child("detached");
    // The level nodes are cleared so that no later row attaches under a node of the discarded
    // document.
    for (auto& n : levelNodes_)
        n = pugi::xml_node();
    // What is written out stays: streaming starts only where no new document can follow
    // (templateAllowsStreaming).
    Q_ASSERT(!stream_);
    madeSinceStream_ = 0;
}

int TaggedXmlWriter::streamInterval()
{
    return g_streamInterval;
}

void TaggedXmlWriter::setStreamInterval(int elements)
{
    g_streamInterval = elements;
}

// Writing finished elements early gives the same file only when the document element can get
// no attribute or text after its start tag is written, and when it is not made anew: true
// when every row of level 0 or 1 comes before the first row of the lines and summary groups.
bool TaggedXmlWriter::templateAllowsStreaming()
{
    // Once a lines or summary row is seen, any later row of level 0 or 1 forbids streaming. The
    // loop moves the tmpl_ cursor, which the header loop resets anyway.
    bool groupSeen = false;
    platform::Field& level = tmpl_.fieldByName(QStringLiteral("SZINT"));
    platform::Field& tip = tmpl_.fieldByName(QStringLiteral("TIP"));
    for (tmpl_.first(); !tmpl_.eof(); tmpl_.next()) {
        const QString t = tip.asString();
        if (t.contains(SourceTag(TemplateSource::Lines)) ||
            t.contains(SourceTag(TemplateSource::Summary)))
            groupSeen = true;
        if (groupSeen && level.asInteger() <= 1)
            return false;
    }
    return true;
}

void TaggedXmlWriter::streamFinished()
{
    // The counter restarts even when nothing can be written yet.
    madeSinceStream_ = 0;
    if (!doc_ || !root_)
        return;
    // The stream is made once. When start fails, stream_ stays null, save writes the whole
    // document, and a later call tries again.
    if (!stream_) {
        auto stream = std::make_unique<DocumentStream>(*doc_, root_, *out_);
        if (!stream->start())
            return; // the whole document is written at the end instead
        stream_ = std::move(stream);
    }
    // The root and every current level node, with all their ancestors, are passed to writeFinished
    // as the nodes still in use.
    std::unordered_set<pugi::xml_node_struct*> live{root_.internal_object()};
    for (pugi::xml_node n : levelNodes_)
        for (; n; n = n.parent())
            live.insert(n.internal_object());
    stream_->writeFinished(live);
}

pugi::xml_node TaggedXmlWriter::newElement(const QString& name)
{
    if (!doc_)
        createDocument();
    // Each new element counts toward the streaming interval.
    ++madeSinceStream_;
    return detached_.append_child(XmlName(name, QStringLiteral("_")).toUtf8().constData());
}

void TaggedXmlWriter::nodeContent(pugi::xml_node node, pugi::xml_node parent, const Row& row,
                                  const QString& value, const QString& outputName, bool textField,
                                  bool invoice)
{
    const QString spec = row.atrib;
    // For invoices, or an ATRIB naming a KQDS source, the row gets one attribute named after the
    // field's output name and holding the value. Otherwise ATRIB is read as name/value pairs.
    if (invoice || spec.contains(QLatin1String("KQDS"))) {
        if (!spec.isEmpty())
            node.append_attribute(XmlName(outputName, QStringLiteral("_")).toUtf8().constData()) =
                XmlText(value).toUtf8().constData();
    } else if (!spec.isEmpty()) {
        for (const AttributePair& a : ParseAttributePairs(spec))
            node.append_attribute(XmlName(a.name, QStringLiteral("_")).toUtf8().constData()) =
                XmlText(a.value).toUtf8().constData();
    }
    if (row.tip.contains(QLatin1String("DATA:"))) {
        const QByteArray text = XmlText(value).toUtf8();
        // The invoice writer always adds a text node, even an empty one. The general writer adds
        // one only for a non-blank value, as CDATA for text fields unless plainContent is set.
        if (invoice)
            node.append_child(pugi::node_pcdata).set_value(text.constData());
        else if (!value.trimmed().isEmpty())
            node.append_child(textField && !settings_.plainContent ? pugi::node_cdata
                                                                   : pugi::node_pcdata)
                .set_value(text.constData());
    }
    // With a null parent, the node stays where it is: in the detached holder, or in the document
    // when it was found there.
    if (parent) {
        // Moving keeps the element's subtree; a detached element lives in detached_.
        if (node.parent() != parent)
            parent.append_move(node);
    }
}

bool TaggedXmlWriter::rowNeeded(const Row& row)
{
    const bool headerOrLines =
        current_ == TemplateSource::Header || current_ == TemplateSource::Lines;
    const bool headerOrSummary =
        current_ == TemplateSource::Header || current_ == TemplateSource::Summary;
    // A row belongs to the lines scope when it is deeper than the line closer's level, or is the
    // closer itself, while the header or lines group is current. The summary scope is built the
    // same way.
    const bool lineScope =
        (row.level > lineLevel_ || (!row.mezo.isEmpty() && row.mezo == settings_.lineCloser)) &&
        headerOrLines;
    const bool summaryScope = (row.level > summaryLevel_ ||
                               (!row.mezo.isEmpty() && row.mezo == settings_.summaryCloser)) &&
                              headerOrSummary;
    if (!lineScope && !summaryScope && !headerChanged_ && !summaryFirst_)
        return false;
    const ImportField& info = fieldInfo(row.spec.fieldName);
    // Fields outside the header closer's group, and not of block type 1, are always written once
    // in scope. The others are written only when the header has changed.
    if (info.xmlGroup != settings_.headerCloser && info.blockType != 1)
        return true;
    return headerChanged_;
}

void TaggedXmlWriter::writeRow(const Row& row)
{
    // This mark is set before rowValue runs, and for header-level rows at levels 2 to 5 rowValue
    // then overwrites it with the real comparison.
    if (row.level == headerLevel_)
        headerChanged_ = true;
    // A level-0 row starts a new document only on the first header record. A level-1 row reuses a
    // document child of that name when there is one. Rows above level 5 are skipped.
    if (row.level == 0) {
        if (onFirstRecord(header_))
            createDocument();
    } else if (row.level == 1) {
        if (onFirstRecord(header_)) {
            QString outputName;
            bool textField = false;
            const QString value = rowValue(row, false, outputName, textField);
            if (!doc_)
                createDocument();
            pugi::xml_node found =
                doc_->child(XmlName(row.mezo, QStringLiteral("_")).toUtf8().constData());
            levelNodes_[1] = found ? found : newElement(row.mezo);
            nodeContent(levelNodes_[1], {}, row, value, outputName, textField, false);
        }
    } else if (row.level <= 5) {
        QString outputName;
        bool textField = false;
        const QString value = rowValue(row, false, outputName, textField);
        if (rowNeeded(row)) {
            pugi::xml_node node = newElement(row.mezo);
            nodeContent(node, levelNodes_[row.level - 1], row, value, outputName, textField, false);
            levelNodes_[row.level] = node;
        }
    }
    // Each call advances the template table, group rows too. The group loop therefore resets tmpl_
    // to savedPosition for every group record.
    tmpl_.next();
}

void TaggedXmlWriter::collectGroup(TemplateSource s)
{
    const QString tag = SourceTag(s);
    copyTable(kqdt1_, kqdt2_);
    // The filter is cleared so that deleting walks every copied row. Rows without the group's tag
    // are deleted, and the cursor advances only past the rows that are kept.
    kqdt2_.setFilter({});
    kqdt2_.setFiltered(false);
    kqdt2_.first();
    while (!kqdt2_.eof()) {
        if (kqdt2_.fieldByName(QStringLiteral("TIP")).asString().contains(tag))
            kqdt2_.next();
        else
            kqdt2_.deleteRecord();
    }
}

DataSet* TaggedXmlWriter::openGroup(TemplateSource s, std::vector<Row>& rows)
{
    // The group's rows are collected even when its dataset is unusable. The rows vector is left
    // unchanged in that case.
    collectGroup(s);
    DataSet* set = source(s);
    if (!set || !set->active())
        return nullptr;
    rows = groupRows();
    return set;
}

DocumentResult TaggedXmlWriter::WriteTaggedDocument(QIODevice& out)
{
    out_ = &out;
    // All state is reset because one writer may write several documents. The summary closer level
    // starts at 0, the others at -1.
    headerChanged_ = true;
    headerLevel_ = -1;
    lineLevel_ = -1;
    summaryLevel_ = 0;
    current_ = previous_ = TemplateSource::Header;
    doc_.reset();
    stream_.reset();
    copyTable(tmpl_, kqdt1_);
    streamAllowed_ = templateAllowsStreaming();

    if (header_ && header_->active()) {
        // current_ and previous_ are reset only here, so the group reached at the end of one
        // header record carries over into the next.
        for (header_->first(); !header_->eof(); header_->next()) {
            int savedPosition = 0;
            summaryFirst_ = false;
            tmpl_.first();
            while (!tmpl_.eof()) {
                const Row row = readRow(tmpl_);
                if (row.tip.contains(SourceTag(TemplateSource::Lines)))
                    current_ = TemplateSource::Lines;
                if (row.tip.contains(SourceTag(TemplateSource::Summary)))
                    current_ = TemplateSource::Summary;
                if (current_ == previous_) {
                    writeRow(row);
                    continue;
                }
                previous_ = current_;
                savedPosition = 0;
                std::vector<Row> rows;
                DataSet* set = openGroup(current_, rows);
                // tmpl_ has not moved, so the row that opened the group is read again on the next
                // pass. current_ now equals previous_, so that row goes to writeRow.
                if (!set)
                    continue;
                for (set->first(); !set->eof(); set->next()) {
                    // Every group record replays the group rows from the row that opened the
                    // group. Afterwards tmpl_ stands rows.size() rows past that row.
                    if (savedPosition == 0)
                        savedPosition = tmpl_.recNo();
                    else
                        tmpl_.setRecNo(savedPosition);
                    // Only the first summary record forces summary rows. Only the first lines
                    // record marks the header as changed.
                    summaryFirst_ = current_ == TemplateSource::Summary && set->recNo() == 1;
                    headerChanged_ = current_ == TemplateSource::Lines && set->recNo() == 1;
                    for (const Row& row : rows) {
                        noteClosers(row);
                        writeRow(row);
                    }
                    // Finished elements are written out after a whole group record, never in the
                    // middle of one.
                    if (streamAllowed_ && g_streamInterval > 0 &&
                        madeSinceStream_ >= g_streamInterval)
                        streamFinished();
                }
            }
        }
    }

    // A document is saved only when the header set has records. If none of those records produced
    // a document, the template had no usable level-0 to level-5 row.
    if (header_ && header_->active() && !header_->isEmpty()) {
        if (!doc_)
            throw platform::Error(QStringLiteral("Hibás sablon: a(z) %1 sablonnak nincs 0-5. "
                                                 "szintű sora, nem készül belőle dokumentum.")
                                      .arg(settings_.templatePath));
        return save();
    }
    // Without header records nothing is written, and the empty result reports written as false.
    stream_.reset();
    return {};
}

DocumentResult TaggedXmlWriter::WriteInvoiceDocument(QIODevice& out)
{
    out_ = &out;
    // Every closer level starts at 0 and streaming is off, so the invoice document is always
    // written whole by save.
    headerLevel_ = lineLevel_ = summaryLevel_ = 0;
    doc_.reset();
    stream_.reset();
    streamAllowed_ = false;
    copyTable(tmpl_, kqdt1_);
    for (TemplateSource section :
         {TemplateSource::Header, TemplateSource::Lines, TemplateSource::Summary}) {
        std::vector<Row> rows;
        DataSet* set = openGroup(section, rows);
        if (!set)
            continue;
        for (set->first(); !set->eof(); set->next()) {
            for (const Row& row : rows) {
                noteClosers(row);
                // A level-0 row starts a new document on every record, discarding what was built
                // so far.
                if (row.level == 0 || !doc_)
                    createDocument();
                if (row.level == 1) {
                    levelNodes_[1] =
                        doc_->child(XmlName(row.mezo, QStringLiteral("_")).toUtf8().constData());
                } else if (row.level >= 2 && row.level <= 5) {
                    QString outputName;
                    bool textField = false;
                    const QString value = rowValue(row, true, outputName, textField);
                    bool needed = true;
                    // Lines and summary records after the first write only rows at or below the
                    // closer's level. With lineLevel_ 3, record 2 skips level-2 rows and writes
                    // levels 3 to 5.
                    if (section == TemplateSource::Lines)
                        needed = set->recNo() == 1 || row.level >= lineLevel_;
                    else if (section == TemplateSource::Summary)
                        needed = set->recNo() == 1 || row.level >= summaryLevel_;
                    if (needed) {
                        pugi::xml_node node = newElement(row.mezo);
                        nodeContent(node, levelNodes_[row.level - 1], row, value, outputName,
                                    textField, true);
                        levelNodes_[row.level] = node;
                    }
                }
            }
        }
    }
    // When no group has an active dataset, the document holds only the declaration and the root.
    if (!doc_)
        createDocument();
    return save();
}

DocumentResult TaggedXmlWriter::save()
{
    // The holder of unattached elements is removed so that it never reaches the file.
    doc_->remove_child(detached_);
    DocumentResult result;
    result.written = true;
    if (stream_) {
        // The rest of the document follows what was written out.
        result.message = stream_->finish();
        stream_.reset();
    } else {
        DeviceXmlWriter w(*out_);
        doc_->save(w, "  ", pugi::format_indent, pugi::encoding_utf8);
        if (!w.ok)
            result.message = out_->errorString().isEmpty() ? QStringLiteral("write failed")
                                                           : out_->errorString();
    }
    // A new holder is appended so that further elements can be made after saving.
    detached_ = doc_->append_child("detached");
    result.ok = result.message.isEmpty();
    return result;
}
