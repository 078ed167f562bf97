#include "export/TaggedXmlWriter.h"

#include "export/FamilyFormat.h"
#include "export/XmlText.h"
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsQuery.h"
#include "platform/text/Cp1250.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <filesystem>

using platform::DataSet;
using platform::FieldType;
using platform::MemTable;

namespace {

const char* const kFieldLookupSql =
    " select ITT_MIT, ITT_MIBE, ITF_TIP, ITF_AZON, ITT_XMLCSOP, ITT_BLOKKTIP from IMPTIPFEJ "
    " left outer join IMPTIPTET on ITF_AZON = ITT_ITF_AZON "
    " where ITF_AZON = :ITF_AZON and ITT_MIT = :ITT_MIT";

const char* const kIndent = "  ";
int g_streamInterval = 20000;

// Writes the document straight into the file, without a copy of its text in memory.
struct FileWriter : pugi::xml_writer {
    explicit FileWriter(QFileDevice& f) : file(f) {}
    void write(const void* data, size_t size) override
    {
        if (ok)
            ok = file.write(static_cast<const char*>(data), static_cast<qint64>(size)) ==
                 static_cast<qint64>(size);
    }
    QFileDevice& file;
    bool ok = true;
};

// Collects what pugixml writes.
struct BytesWriter : pugi::xml_writer {
    void write(const void* data, size_t size) override
    {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    QByteArray bytes;
};

bool onRecord(DataSet* ds)
{
    return ds && ds->active() && !ds->isEmpty() && !ds->eof();
}

bool onFirstRecord(DataSet* ds)
{
    return onRecord(ds) && ds->recNo() == 1;
}

// Copies a memory table whole (structure and rows) into another.
void copyTable(MemTable& from, MemTable& to)
{
    to.loadFromBytes(from.saveToBytes());
}

} // namespace

// The file the finished elements go to, beside the output. It is made as any new file is (the
// process's file mode mask applies to it alone) and removed unless it became the document.
class TaggedXmlWriter::StreamFile : public QFile {
public:
    explicit StreamFile(const QString& folder)
        : QFile(QDir(folder).filePath(QStringLiteral(".~") +
                                      QUuid::createUuid().toString(QUuid::Id128).left(12) +
                                      QStringLiteral(".tmp")))
    {}
    ~StreamFile() override
    {
        if (!keep) {
            close();
            remove();
        }
    }
    bool keep = false;
};

TaggedXmlWriter::TaggedXmlWriter(MemTable& tmpl, MemTable& kqdt1, MemTable& kqdt2,
                                 platform::MsQuery& fieldLookup, DataSet* dictionary,
                                 DocumentSettings settings)
    : tmpl_(tmpl), kqdt1_(kqdt1), kqdt2_(kqdt2), lookup_(fieldLookup),
      settings_(std::move(settings))
{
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
    const int a = row.atrib.indexOf(QLatin1String("ATRIB:"));
    if (a >= 0)
        row.atrib.remove(a, 6);
    row.spec = ParseDataSpec(row.tip);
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

const TaggedXmlWriter::FieldInfo& TaggedXmlWriter::fieldInfo(const QString& fieldName)
{
    auto it = fieldInfos_.find(fieldName);
    if (it != fieldInfos_.end())
        return *it;
    if (lookup_.sql() != QLatin1String(kFieldLookupSql))
        lookup_.setSQL(QString::fromLatin1(kFieldLookupSql));
    lookup_.close();
    lookup_.setParam(QStringLiteral("ITF_AZON"), settings_.templateName);
    lookup_.setParam(QStringLiteral("ITT_MIT"), fieldName);
    lookup_.open();
    FieldInfo info;
    if (!lookup_.isEmpty()) {
        info.outputName = lookup_.fieldByName(QStringLiteral("ITT_MIBE")).asString().trimmed();
        info.xmlGroup = lookup_.fieldByName(QStringLiteral("ITT_XMLCSOP")).asString();
        info.blockType =
            static_cast<int>(lookup_.fieldByName(QStringLiteral("ITT_BLOKKTIP")).asInteger());
    }
    lookup_.close();
    if (info.outputName.isEmpty())
        info.outputName = fieldName;
    return *fieldInfos_.insert(fieldName, info);
}

QString TaggedXmlWriter::rowValue(const Row& row, bool invoice, QString& outputName,
                                  bool& textField)
{
    const DataSpec& spec = row.spec;
    if (spec.source == TemplateSource::None)
        throw platform::Error(
            QStringLiteral("Hibás sablon: a(z) %1 elem adatmegadása (%2) nem nevez meg "
                           "adatforrást (#KQDS1:, #KQDS2: vagy #KQDS3:).")
                .arg(row.mezo, row.tip));
    outputName = fieldInfo(spec.fieldName).outputName;
    DataSet* ds = source(spec.source);
    QString value;
    textField = false;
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
                if (invoice || t < 0)
                    value = FormatDateTimeText(settings_.dateFormat, dt);
                else
                    value = FormatDateTimeText(settings_.dateFormat.left(t), dt) + u'T' +
                            FormatDateTimeText(settings_.dateFormat.mid(t + 1, 20), dt);
            }
        } else if (type == FieldType::Float && !settings_.floatFormat.isEmpty() && !f.isNull()) {
            value = FormatFloatText(settings_.floatFormat, f.asFloat());
            if (settings_.floatFormat.contains(u'.')) {
                const int comma = value.indexOf(u',');
                if (comma >= 0)
                    value[comma] = u'.';
            }
        }
    }
    if (!invoice) {
        const auto it = dictionary_.find(spec.fieldName.toUpper() + u'\n' + value.toUpper());
        if (it != dictionary_.end())
            value = *it;
    }
    if (row.level == headerLevel_) {
        headerChanged_ = value != previousHeaderValue_;
        previousHeaderValue_ = value;
    }
    return value;
}

void TaggedXmlWriter::createDocument()
{
    doc_ = std::make_unique<pugi::xml_document>();
    pugi::xml_node decl = doc_->append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    root_ = doc_->append_child(
        XmlName(settings_.rootName, QStringLiteral("forms")).toUtf8().constData());
    // Elements attached nowhere wait here; this holder is left out of the file.
    detached_ = doc_->append_child("detached");
    for (auto& n : levelNodes_)
        n = pugi::xml_node();
    // A new document replaces whatever the old one had written out.
    stream_.reset();
    streamOk_ = true;
    openElements_.clear();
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

QString TaggedXmlWriter::outputFolder() const
{
    if (settings_.outputFolder.isEmpty())
        return QFileInfo(settings_.templatePath).absolutePath();
    QString folder = settings_.outputFolder;
    AddTrailingSep(folder);
    if (!QDir().mkpath(folder))
        throw platform::Error(QStringLiteral("A(z) %1 mappa nem hozható létre.").arg(folder));
    return folder;
}

bool TaggedXmlWriter::canOpen(pugi::xml_node element) const
{
    if (element.type() != pugi::node_element || *element.value() || !element.first_child())
        return false;
    // Text among the children changes where pugixml breaks lines.
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
        if (c.type() != pugi::node_element)
            return false;
    return true;
}

void TaggedXmlWriter::streamWrite(const QByteArray& bytes)
{
    if (streamOk_)
        streamOk_ = stream_->write(bytes) == bytes.size();
}

void TaggedXmlWriter::streamStartTag(pugi::xml_node element, int depth)
{
    if (element == root_)
        for (pugi::xml_node n = doc_->first_child(); n && n != root_; n = n.next_sibling())
            streamNode(n, 0);
    // pugixml's own start tag: the element's copy without children but one, cut before it.
    pugi::xml_document shallow;
    pugi::xml_node copy = shallow.append_child(element.name());
    for (pugi::xml_attribute a : element.attributes())
        copy.append_copy(a);
    copy.append_child("x");
    BytesWriter w;
    copy.print(w, kIndent, pugi::format_indent, pugi::encoding_utf8, depth);
    streamWrite(w.bytes.left(w.bytes.indexOf('\n') + 1));
}

void TaggedXmlWriter::streamEndTag(pugi::xml_node element, int depth)
{
    QByteArray end = QByteArray(kIndent).repeated(depth);
    end += "</";
    end += element.name();
    end += ">\n";
    streamWrite(end);
}

void TaggedXmlWriter::streamNode(pugi::xml_node node, int depth)
{
    if (!streamOk_)
        return;
    FileWriter w(*stream_);
    node.print(w, kIndent, pugi::format_indent, pugi::encoding_utf8, depth);
    streamOk_ = w.ok;
}

// Writes out and drops the children of an open element, in order, up to the first that can
// still change (live: an element the writer may still add to, or its ancestor). Returns true
// when the element itself is finished and all its children are written.
bool TaggedXmlWriter::streamChildren(pugi::xml_node element, int depth,
                                     const std::unordered_set<pugi::xml_node_struct*>& live)
{
    for (pugi::xml_node c = element.first_child(); c;) {
        const pugi::xml_node next = c.next_sibling();
        const size_t childDepth = static_cast<size_t>(depth) + 1;
        bool open = openElements_.size() > childDepth && openElements_[childDepth] == c;
        if (!open && live.count(c.internal_object())) {
            if (!canOpen(c))
                return false;
            streamStartTag(c, depth + 1);
            openElements_.push_back(c);
            open = true;
        }
        if (open) {
            if (!streamChildren(c, depth + 1, live))
                return false;
            streamEndTag(c, depth + 1);
            openElements_.pop_back();
        } else {
            streamNode(c, depth + 1);
        }
        element.remove_child(c);
        c = next;
    }
    return !live.count(element.internal_object());
}

void TaggedXmlWriter::streamFinished()
{
    madeSinceStream_ = 0;
    if (!doc_ || !root_)
        return;
    if (openElements_.empty()) {
        if (!canOpen(root_))
            return;
        stream_ = std::make_unique<StreamFile>(outputFolder());
        if (!stream_->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            stream_.reset();
            return; // the whole document is written at the end instead
        }
        streamOk_ = true;
        streamStartTag(root_, 0);
        openElements_.push_back(root_);
    }
    std::unordered_set<pugi::xml_node_struct*> live{root_.internal_object()};
    for (pugi::xml_node n : levelNodes_)
        for (; n; n = n.parent())
            live.insert(n.internal_object());
    streamChildren(root_, 0, live);
}

pugi::xml_node TaggedXmlWriter::newElement(const QString& name)
{
    if (!doc_)
        createDocument();
    ++madeSinceStream_;
    return detached_.append_child(XmlName(name, QStringLiteral("_")).toUtf8().constData());
}

void TaggedXmlWriter::nodeContent(pugi::xml_node node, pugi::xml_node parent, const Row& row,
                                  const QString& value, const QString& outputName, bool textField,
                                  bool invoice)
{
    const QString spec = row.atrib;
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
        if (invoice)
            node.append_child(pugi::node_pcdata).set_value(text.constData());
        else if (!value.trimmed().isEmpty())
            node.append_child(textField && !settings_.plainContent ? pugi::node_cdata
                                                                   : pugi::node_pcdata)
                .set_value(text.constData());
    }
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
    const bool lineScope =
        (row.level > lineLevel_ || (!row.mezo.isEmpty() && row.mezo == settings_.lineCloser)) &&
        headerOrLines;
    const bool summaryScope = (row.level > summaryLevel_ ||
                               (!row.mezo.isEmpty() && row.mezo == settings_.summaryCloser)) &&
                              headerOrSummary;
    if (!lineScope && !summaryScope && !headerChanged_ && !summaryFirst_)
        return false;
    const FieldInfo& info = fieldInfo(row.spec.fieldName);
    if (info.xmlGroup != settings_.headerCloser && info.blockType != 1)
        return true;
    return headerChanged_;
}

void TaggedXmlWriter::writeRow(const Row& row)
{
    if (row.level == headerLevel_)
        headerChanged_ = true;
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
    tmpl_.next();
}

void TaggedXmlWriter::collectGroup(TemplateSource s)
{
    const QString tag = SourceTag(s);
    copyTable(kqdt1_, kqdt2_);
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

QString TaggedXmlWriter::WriteTaggedDocument()
{
    LastDocumentFile.clear();
    headerChanged_ = true;
    headerLevel_ = -1;
    lineLevel_ = -1;
    summaryLevel_ = 0;
    current_ = previous_ = TemplateSource::Header;
    doc_.reset();
    stream_.reset();
    openElements_.clear();
    copyTable(tmpl_, kqdt1_);
    streamAllowed_ = templateAllowsStreaming();

    if (header_ && header_->active()) {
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
                collectGroup(current_);
                DataSet* set = source(current_);
                if (!set || !set->active())
                    continue;
                const std::vector<Row> rows = groupRows();
                for (set->first(); !set->eof(); set->next()) {
                    if (savedPosition == 0)
                        savedPosition = tmpl_.recNo();
                    else
                        tmpl_.setRecNo(savedPosition);
                    summaryFirst_ = current_ == TemplateSource::Summary && set->recNo() == 1;
                    headerChanged_ = current_ == TemplateSource::Lines && set->recNo() == 1;
                    for (const Row& row : rows) {
                        noteClosers(row);
                        writeRow(row);
                    }
                    if (streamAllowed_ && g_streamInterval > 0 &&
                        madeSinceStream_ >= g_streamInterval)
                        streamFinished();
                }
            }
        }
    }

    const QString path = outputPath();
    if (header_ && header_->active() && !header_->isEmpty()) {
        if (!doc_)
            throw platform::Error(QStringLiteral("Hibás sablon: a(z) %1 sablonnak nincs 0-5. "
                                                 "szintű sora, nem készül belőle dokumentum.")
                                      .arg(settings_.templatePath));
        save(path);
        LastDocumentFile = path;
        return path;
    }
    stream_.reset();
    return {};
}

QString TaggedXmlWriter::WriteInvoiceDocument()
{
    headerLevel_ = lineLevel_ = summaryLevel_ = 0;
    doc_.reset();
    stream_.reset();
    openElements_.clear();
    streamAllowed_ = false;
    copyTable(tmpl_, kqdt1_);
    for (TemplateSource section :
         {TemplateSource::Header, TemplateSource::Lines, TemplateSource::Summary}) {
        collectGroup(section);
        DataSet* set = source(section);
        if (!set || !set->active())
            continue;
        const std::vector<Row> rows = groupRows();
        for (set->first(); !set->eof(); set->next()) {
            for (const Row& row : rows) {
                noteClosers(row);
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
    if (!doc_)
        createDocument();
    const QString path = outputPath();
    save(path);
    return path;
}

QString TaggedXmlWriter::outputPath() const
{
    QString base = settings_.templatePath;
    const int ext = base.indexOf(QLatin1String(".txt"), 0, Qt::CaseInsensitive);
    if (ext >= 0)
        base.remove(ext, 4);
    const QDateTime now = services().clock->now();
    QString path =
        base + FormatDateTimeText(QStringLiteral("yymmddhhnnsszzz"), now) + QStringLiteral(".xml");
    if (!settings_.outputFolder.isEmpty()) {
        QString folder = settings_.outputFolder;
        AddTrailingSep(folder);
        if (!QDir().mkpath(folder))
            throw platform::Error(QStringLiteral("A(z) %1 mappa nem hozható létre.").arg(folder));
        path = folder + QFileInfo(path).fileName();
    }
    return path;
}

void TaggedXmlWriter::save(const QString& path)
{
    if (stream_) {
        // The rest of the document follows what was written out, and the file takes its name.
        doc_->remove_child(detached_);
        streamChildren(root_, 0, {});
        streamEndTag(root_, 0);
        openElements_.clear();
        detached_ = doc_->append_child("detached");
        const QString error = stream_->errorString();
        bool ok = streamOk_ && stream_->flush();
        stream_->close();
        std::error_code ec;
        if (ok) {
            std::filesystem::rename(QFile::encodeName(stream_->fileName()).toStdString(),
                                    QFile::encodeName(path).toStdString(), ec);
            ok = !ec;
        }
        if (ok)
            stream_->keep = true;
        const QString reason = ec ? QString::fromStdString(ec.message()) : error;
        stream_.reset();
        if (!ok)
            throw platform::Error(QStringLiteral("A(z) %1 fájl nem írható: %2").arg(path, reason));
        return;
    }
    doc_->remove_child(detached_);
    QSaveFile file(path);
    // Buffered by pugixml in blocks; unbuffered here, so that a full disk shows in a write.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok) {
        FileWriter w(file);
        doc_->save(w, "  ", pugi::format_indent, pugi::encoding_utf8);
        ok = w.ok && file.commit();
    }
    detached_ = doc_->append_child("detached");
    if (!ok)
        throw platform::Error(
            QStringLiteral("A(z) %1 fájl nem írható: %2").arg(path, file.errorString()));
}
