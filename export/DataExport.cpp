#include "export/DataExport.h"

#include "dbutil/MerkantRutinsCore.h"
#include "dbutil/RowCopy.h"
#include "export/DocumentExport.h"
#include "export/FamilyFormat.h"
#include "export/NumberText.h"
#include "export/XmlText.h"
#include "export/uExport2Excel.h"
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/MsTable.h"
#include "platform/text/Cp1250.h"
#include "platform/workbook/OoxmlWorkbook.h"
#include "runtime/Environment.h"
#include "runtime/GlobalRutinsCore.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

using platform::DataSet;
using platform::FieldType;
using platform::MsQuery;

namespace {

const QString kSelectImportType =
    QStringLiteral("select * from IMPTIPFEJ where ITF_AZON = :ITF_AZON");

// A refusal or a failure the user is told about in one message; no "Kész" follows.
struct Refusal {
    QString message;
};
// A failure whose message was shown already.
struct Cancelled {};

// The IMPTIPFEJ row of the import type, read once.
class ImportType {
public:
    void read(DataSet& q)
    {
        values_.clear();
        if (!q.active() || q.isEmpty())
            return;
        for (int i = 0; i < q.fieldCount(); ++i)
            values_.insert(q.field(i).fieldName().toUpper(),
                           q.field(i).isNull() ? QVariant() : q.field(i).value());
    }
    bool exists() const { return !values_.isEmpty(); }
    QString text(const char* name) const
    {
        return values_.value(QString::fromLatin1(name)).toString();
    }
    bool flag(const char* name) const
    {
        const QVariant v = values_.value(QString::fromLatin1(name));
        if (!v.isValid())
            return false;
        if (v.typeId() == QMetaType::Bool)
            return v.toBool();
        const QString t = v.toString().trimmed().toUpper();
        return t == QLatin1String("1") || t == QLatin1String("T") || t == QLatin1String("TRUE") ||
               t == QLatin1String("-1");
    }

private:
    QHash<QString, QVariant> values_;
};

QDateTime now()
{
    return services().clock->now();
}

QString exportFolder()
{
    return ProgramDir + QStringLiteral("export") + PlatformSep();
}

bool hasFolder(const QString& path)
{
    return path.contains(u'/') || path.contains(u'\\');
}

// A name taken from a dataset or a statement, made safe to use as a file name.
QString safeFileName(QString name)
{
    static const QRegularExpression bad(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(bad, QStringLiteral("_"));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("export");
    return name;
}

QString removeAll(QString text, const QString& what)
{
    return text.remove(what, Qt::CaseInsensitive);
}

QString removeFirst(QString text, const QString& what)
{
    const int i = text.indexOf(what, 0, Qt::CaseInsensitive);
    if (i >= 0)
        text.remove(i, what.size());
    return text;
}

QString objectNameOf(DataSet* ds)
{
    if (auto* o = dynamic_cast<QObject*>(ds))
        return o->objectName();
    return {};
}

bool isQuery(DataSet* ds)
{
    return dynamic_cast<MsQuery*>(ds) && !dynamic_cast<platform::MsTable*>(ds);
}

void openDataSet(DataSet* ds)
{
    if (!ds || ds->active())
        return;
    if (auto* m = dynamic_cast<platform::MemTable*>(ds))
        m->open();
    else if (auto* q = dynamic_cast<MsQuery*>(ds))
        q->open();
}

DataSet& requireDataSet()
{
    if (!ExportDataSet)
        throw Refusal{QStringLiteral("Nincs exportálható adat: az exportáláshoz nincs megadva "
                                     "adathalmaz.")};
    return *ExportDataSet;
}

void writeLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    qsizetype size = 0;
    for (const QString& l : lines)
        size += l.size() + 2;
    bytes.reserve(size);
    for (const QString& l : lines) {
        bytes += platform::toCp1250(l);
        bytes += "\r\n";
    }
    platform::writeWholeFile(path, bytes);
}

// A CSV value (see CsvValue) in Windows-1250.
QByteArray csvCp1250(const QString& value, const QString& separator)
{
    QByteArray bytes;
    platform::appendCp1250(bytes, CsvValue(value, separator));
    return bytes;
}

// The Windows-1250 byte of each UTF-16 unit in a CSV value, or -1 for a unit that may make the
// value need quotes (a line break, the separator's first character) or that the codec encodes by
// its own rules (a surrogate).
struct CsvUnits {
    explicit CsvUnits(const QString& separator) : separator(separator), bytes(0x10000)
    {
        for (size_t c = 0; c < 0x10000; ++c)
            bytes[c] = static_cast<unsigned char>(platform::cp1250Byte(static_cast<char16_t>(c)));
        for (size_t c = 0xD800; c < 0xE000; ++c)
            bytes[c] = -1;
        bytes[u'\r'] = bytes[u'\n'] = -1;
        bytes[separator.isEmpty() ? u'\r' : separator.front().unicode()] = -1;
    }
    QString separator;
    std::vector<qint16> bytes;
};

// The text of an export file, kept encoded in chunks while it is built, and written whole
// through a temporary file in the target's folder. Each chunk is allocated at its full size
// once and filled from a position of its own, so that adding bytes is a copy and a count.
class EncodedText {
public:
    explicit EncodedText(bool utf8) : utf8_(utf8) {}
    void add(const QString& text)
    {
        if (utf8_) {
            addBytes(text.toUtf8());
        } else {
            QByteArray bytes;
            platform::appendCp1250(bytes, text);
            addBytes(bytes);
        }
    }
    void addLine(const QString& line)
    {
        add(line);
        addBytes("\r\n", 2);
    }
    // Bytes encoded already (a separator, a line end, a value's text kept encoded).
    void addBytes(const QByteArray& bytes) { addBytes(bytes.constData(), bytes.size()); }
    void addBytes(const char* bytes, qsizetype n)
    {
        std::memcpy(grow(n), bytes, static_cast<size_t>(n));
    }
    // A CSV value (see CsvValue) in Windows-1250. The common value, one that needs no quotes
    // and has no surrogate, is encoded in one pass; any other goes through CsvValue.
    void addCsvValue(const QString& value, const CsvUnits& csv)
    {
        addCsvValue(value.constData(), value.size(), csv);
    }
    // The same for a value given as n UTF-16 units.
    void addCsvValue(const QChar* p, qsizetype n, const CsvUnits& csv)
    {
        char* d = grow(n);
        bool plain = n == 0 || p[0] != u'"';
        for (qsizetype i = 0; plain && i < n; ++i) {
            const qint16 b = csv.bytes[p[i].unicode()];
            if (b < 0)
                plain = false;
            else
                d[i] = static_cast<char>(b);
        }
        if (plain)
            return;
        used_ -= n;
        addBytes(csvCp1250(QString(p, n), csv.separator));
    }
    void write(const QString& path) const
    {
        QSaveFile file(path);
        // Unbuffered, so that a full disk shows in the write and not as a cut file.
        bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        for (size_t i = 0; ok && i < chunks_.size(); ++i) {
            const qsizetype size = i + 1 == chunks_.size() ? used_ : chunks_[i].size();
            ok = file.write(chunks_[i].constData(), size) == size;
        }
        if (!ok || !file.commit())
            throw platform::Error(
                QStringLiteral("A(z) %1 fájl nem írható: %2").arg(path, file.errorString()));
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;

    // Room for n more bytes at the end of the current chunk.
    char* grow(qsizetype n)
    {
        if (used_ + n > room_) {
            if (!chunks_.empty())
                chunks_.back().resize(used_);
            chunks_.emplace_back();
            chunks_.back().resize(std::max(kChunk, n));
            room_ = chunks_.back().size();
            base_ = chunks_.back().data();
            used_ = 0;
        }
        char* at = base_ + used_;
        used_ += n;
        return at;
    }

    bool utf8_;
    std::vector<QByteArray> chunks_;
    char* base_ = nullptr; // the current chunk's bytes: used_ filled of room_
    qsizetype used_ = 0;
    qsizetype room_ = 0;
};

// Copies a file over another through a temporary file in the target's folder.
void copyOver(const QString& source, const QString& target)
{
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        throw platform::Error(
            QStringLiteral("A(z) %1 mappa nem hozható létre.").arg(info.absolutePath()));
    const QString temp = info.absolutePath() + QStringLiteral("/.~") +
                         QUuid::createUuid().toString(QUuid::Id128).left(12) +
                         QStringLiteral(".tmp");
    std::error_code ec;
    if (!QFile::copy(source, temp))
        ec = std::make_error_code(std::errc::io_error);
    else
        std::filesystem::rename(QFile::encodeName(temp).toStdString(),
                                QFile::encodeName(target).toStdString(), ec);
    if (ec) {
        QFile::remove(temp);
        throw platform::Error(
            QStringLiteral("A(z) %1 fájl nem másolható ide: %2").arg(source, target));
    }
}

void startProgress(platform::Progress* progress, DataSet& ds)
{
    if (progress) {
        progress->setMaximum(ds.recordCount());
        progress->setPosition(0);
    }
}

void stepProgress(platform::Progress* progress)
{
    if (progress)
        progress->setPosition(progress->position() + 1);
}

// The date-time stamp the family puts into file names.
QString stamp(const QString& format, const QDateTime& at)
{
    return FormatDateTimeText(format, at);
}

class Exporter {
public:
    Exporter(platform::Progress* progress, QString importTypeId)
        : progress_(progress), importTypeId_(std::move(importTypeId)), core_(GlobalRutinsCore())
    {
        if (!core_)
            throw platform::Error(QStringLiteral("The shared routines object does not exist."));
    }

    void run()
    {
        if (!importTypeId_.isEmpty())
            setUpImportType();
        if (ExportFormat.trimmed().toUpper() == QLatin1String("XLS"))
            ExportFormat = QStringLiteral("EXCEL");
        if (ExportFormat.trimmed().isEmpty()) {
            static const char* const formats[] = {"EXCEL", "CSV", "CDS", "VAGOLAP", "XML", "KQS"};
            const int answer = EMsgShow(ExportFormatQuestion(), ExportFormatButtons());
            if (answer < 1 || answer > 6)
                return;
            ExportFormat = QString::fromLatin1(formats[answer - 1]);
        }

        bool done = false;
        try {
            frame();
            done = true;
        } catch (const Refusal& r) {
            ExportFormat.clear();
            ExportFileName.clear();
            EMsgShow(r.message);
            return;
        } catch (const Cancelled&) {
            ExportFormat.clear();
            ExportFileName.clear();
            return;
        } catch (...) {
            ExportFormat.clear();
            ExportFileName.clear();
            throw;
        }
        ExportFormat.clear();
        ExportFileName.clear();
        if (done && !ExportSilent)
            EMsgShow(QStringLiteral("Kész"));
    }

private:
    void setUpImportType()
    {
        MsQuery& q = *core_->msqImpTip;
        q.close();
        q.setSQL(kSelectImportType);
        q.setParam(QStringLiteral("ITF_AZON"), importTypeId_);
        q.open();
        it_.read(q);
        tableKind_.clear();
        if (it_.text("ITF_TIP") == QLatin1String("MSQ")) {
            MsQuery& bol = *core_->msqImpTipBol;
            const QString database = bol.connection() ? bol.connection()->database() : QString();
            if (it_.text("ITF_SERVER").isEmpty() || it_.text("ITF_DATABASE") == database) {
                bol.close();
                bol.setSQL(it_.text("ITF_SQL"));
                bol.open();
                if (!it_.text("ITF_SQL2").trimmed().isEmpty() &&
                    importTypeId_ == QLatin1String("EMAILKULDO")) {
                    MsQuery& bol2 = *core_->msqImpTipBol2;
                    bol2.close();
                    bol2.setSQL(it_.text("ITF_SQL2"));
                    bol2.open();
                }
                ExportDataSet = &bol;
                const QString sql = bol.sql().toUpper();
                const QString group = it_.text("ITF_FORMCSOP").toUpper();
                if (sql.contains(QLatin1String("FROM CIKKTORZS")) &&
                    group.contains(QLatin1String("CIKKTORZS")))
                    tableKind_ = QStringLiteral("CIKKTORZS");
                if (sql.contains(QLatin1String("FROM UGYFEL")) &&
                    group.contains(QLatin1String("UGYFEL")))
                    tableKind_ = QStringLiteral("UGYFEL");
            }
        }
        ExportFileName = NativePath(it_.text("ITF_HOVAFAJL"));
        stamp_ = now();
        if (it_.flag("ITF_FAJLNEVDATUM")) {
            const int dot = ExportFileName.lastIndexOf(u'.');
            const QString mark = stamp(QStringLiteral("_yyyymmdd-hhnnnss"), stamp_);
            ExportFileName = dot < 0
                                 ? ExportFileName + mark
                                 : ExportFileName.left(dot) + mark + ExportFileName.mid(dot, 1000);
        }
        ExportFormat = it_.text("ITF_HOVATIP");
        if (ExportFolder.isEmpty())
            ExportFolder = NativePath(it_.text("ITF_HOVA"));
        if (!ExportFolder.isEmpty() && !ExportFileName.contains(ExportFolder)) {
            AddTrailingSep(ExportFolder);
            ExportFileName = ExportFolder + ExportFileName;
        }
    }

    void frame()
    {
        const QString format = ExportFormat.trimmed().toUpper();
        static const QStringList known{"EXCEL", "CSV", "CDS", "VAGOLAP", "XML", "KQS", "ADO"};
        if (!known.contains(format))
            throw Refusal{QStringLiteral("Ismeretlen exportálási formátum: \"%1\". Nem "
                                         "készült export.")
                              .arg(ExportFormat.trimmed())};
        openDataSet(ExportDataSet);
        if (format == QLatin1String("EXCEL"))
            excel();
        if (format == QLatin1String("CSV"))
            csv();
        if (format == QLatin1String("CDS"))
            cds();
        if (format == QLatin1String("VAGOLAP"))
            clipboard();
        if (format == QLatin1String("XML"))
            xml();
        // The marks of a document are written once the document is in place.
        if (format != QLatin1String("KQS"))
            exportMarks();
        if (format == QLatin1String("KQS")) {
            kqs();
            exportMarks();
        }
        if (format == QLatin1String("ADO"))
            ado();
    }

    void excel()
    {
        DataSet& ds = requireDataSet();
        bool failed = false;
        ExcelExport(&ds, ExportFileName, ExportUseLabels,
                    ExportVisibleOnlyOverride ? ExportVisibleOnlyOverride : ExportVisibleOnly,
                    &failed);
        if (failed)
            throw Cancelled{};
    }

    void csv()
    {
        DataSet& ds = requireDataSet();
        core_->mTemp.clear();
        EncodedText out(false);
        const QString sep = ExportSeparator;
        std::vector<int> fields;
        for (int i = 0; i < ds.fieldCount(); ++i)
            if (!ExportVisibleOnly || ds.field(i).visible())
                fields.push_back(i);
        if (!ExportNoHeader) {
            QString header;
            for (int i : fields) {
                const platform::Field& f = ds.field(i);
                header += CsvValue(ExportUseLabels ? f.displayLabel() : f.fieldName(), sep) + sep;
            }
            out.addLine(header);
        }
        startProgress(progress_, ds);
        const int last = ds.fieldCount() - 1;
        // What each column needs, decided once.
        struct Column {
            int index;
            bool memo, floatFormat, dateFormat, mayHoldRtf, lastOfAll, dateTime;
            bool plainText; // texts and integers: the value's own text
            bool number;    // floats: the locale's shortest text, as the field gives it
            QHash<qint64, QByteArray> dateTexts; // the CSV bytes of date values met already
        };
        std::vector<Column> columns;
        for (int i : fields) {
            const FieldType type = ds.field(i).dataType();
            columns.push_back({i,
                               type == FieldType::Memo,
                               !ExportFloatFormat.isEmpty() && type == FieldType::Float,
                               !ExportDateFormat.isEmpty() && platform::isDateTimeType(type),
                               !platform::isNumericType(type) && !platform::isDateTimeType(type),
                               ExportNoLastSeparator && i == last,
                               type == FieldType::DateTime || type == FieldType::TimeStamp,
                               type == FieldType::String || type == FieldType::WideString ||
                                   platform::isIntegerType(type),
                               type == FieldType::Float || type == FieldType::Currency,
                               {}});
        }
        const bool floatPoint = ExportFloatFormat.contains(u'.');
        // Each value goes straight into the encoded text, the separator encoded once.
        QByteArray sepBytes;
        platform::appendCp1250(sepBytes, sep);
        const QByteArray lineEnd("\r\n");
        const CsvUnits csvUnits(sep);
        const NumberText numberText{QLocale()}; // the locale the fields' own texts use
        char16_t buffer[NumberText::kMaxUnits]; // a number's text
        // A text that holds a document in rich text format goes out empty.
        const auto isRtf = [](const QString& text) {
            return text.contains(u'\\') &&
                   text.contains(QLatin1String("\\rtf1"), Qt::CaseInsensitive);
        };
        for (ds.first(); !ds.eof(); ds.next()) {
            for (Column& c : columns) {
                const platform::Field& f = ds.field(c.index);
                // One read of the value per cell: reading a date builds a local date-time.
                const QVariant v = c.memo ? QVariant() : f.value();
                QString value;
                const QChar* units = nullptr; // or the value's count units here
                qsizetype count = 0;
                const QByteArray* encoded = nullptr; // or its CSV bytes here
                if (c.memo || !v.isValid() || v.isNull()) {
                    // a memo gives an empty value, so does NULL
                } else if (c.floatFormat) {
                    value = FormatFloatText(ExportFloatFormat, v.toDouble());
                    if (floatPoint) {
                        const int comma = value.indexOf(u',');
                        if (comma >= 0)
                            value[comma] = u'.';
                    }
                } else if (c.dateFormat) {
                    value = FormatDateTimeText(ExportDateFormat, f.asDateTime());
                } else if (c.dateTime) {
                    const QDateTime dt = v.toDateTime();
                    const qint64 key =
                        dt.date().toJulianDay() * 86400000 + dt.time().msecsSinceStartOfDay();
                    auto it = c.dateTexts.constFind(key);
                    if (it == c.dateTexts.constEnd()) {
                        if (c.dateTexts.size() > 20000)
                            c.dateTexts.clear();
                        it = c.dateTexts.insert(key, csvCp1250(f.asString(), sep));
                    }
                    encoded = &*it;
                } else if (c.plainText) {
                    // the field's own text, read once; texts and integers go out from where
                    // they are, without a string of their own
                    const int typeId = v.typeId();
                    if (typeId == QMetaType::QString) {
                        const QString& text = *static_cast<const QString*>(v.constData());
                        if (!(c.mayHoldRtf && isRtf(text))) {
                            units = text.constData();
                            count = text.size();
                        }
                    } else if (typeId == QMetaType::LongLong || typeId == QMetaType::Int) {
                        // as QVariant converts them: ASCII digits after a '-'
                        char digits[24];
                        const auto end =
                            std::to_chars(digits, digits + sizeof digits, v.toLongLong()).ptr;
                        count = end - digits;
                        for (qsizetype k = 0; k < count; ++k)
                            buffer[k] = static_cast<char16_t>(digits[k]);
                        units = reinterpret_cast<const QChar*>(buffer);
                    } else {
                        value = v.toString();
                        if (c.mayHoldRtf && isRtf(value))
                            value.clear();
                    }
                } else if (c.number) {
                    const double d = v.toDouble();
                    count = numberText.write(d, buffer);
                    if (count >= 0)
                        units = reinterpret_cast<const QChar*>(buffer);
                    else
                        value = numberText(d);
                } else {
                    value = f.asString();
                    if (c.mayHoldRtf && isRtf(value))
                        value.clear();
                }
                if (encoded)
                    out.addBytes(*encoded);
                else if (units)
                    out.addCsvValue(units, count, csvUnits);
                else
                    out.addCsvValue(value, csvUnits);
                if (!c.lastOfAll)
                    out.addBytes(sepBytes);
            }
            out.addBytes(lineEnd);
            stepProgress(progress_);
        }
        const QString target = ExportTargetFile(QStringLiteral("csv"));
        if (ds.isEmpty() && objectNameOf(&ds) != QLatin1String("cdsExcelExport"))
            return;
        out.write(target);
    }

    void cds()
    {
        DataSet& ds = requireDataSet();
        if (!ds.active())
            return;
        platform::MemTable& temp = *core_->cdsTemp;
        if (temp.active()) {
            temp.emptyDataSet();
            temp.close();
        }
        temp.clearFields();
        temp.clearFieldDefs();
        temp.clearIndexDefs();
        temp.setIndexFieldNames({});
        CopyStructure(&ds, &temp, true, QStringLiteral("0"));
        if (!temp.active())
            throw Refusal{QStringLiteral("Az adathalmaz szerkezete nem másolható.")};
        CopyRecords(&ds, &temp, false, nullptr, false);
        if (temp.recordCount() != ds.recordCount())
            throw Refusal{QStringLiteral("Az adathalmaz rekordjai nem másolhatók.")};
        const QString target = ExportTargetFile(QStringLiteral("cds"));
        temp.saveToFile(target, platform::MemTable::FileFormat::Binary);
    }

    void clipboard()
    {
        DataSet& ds = requireDataSet();
        QString header;
        for (int i = 0; i < ds.fieldCount(); ++i)
            header += u'\t' + ds.field(i).fieldName();
        QString text = header.mid(1) + QStringLiteral("\r\n");
        startProgress(progress_, ds);
        for (ds.first(); !ds.eof(); ds.next()) {
            QString line;
            for (int i = 0; i < ds.fieldCount(); ++i)
                line += u'\t' + ds.field(i).asString();
            text += line.mid(1) + QStringLiteral("\r\n");
            stepProgress(progress_);
        }
        services().clipboard->setText(text);
    }

    QString xmlTableName(DataSet& ds) const
    {
        QString name;
        if (isQuery(&ds)) {
            QString sql = static_cast<MsQuery&>(ds).sql();
            sql = removeFirst(sql, QStringLiteral("select * from ")).trimmed();
            // A quoted identifier ([dbo].[Vevo], "Vevo") names the table without its quotes.
            static const QRegularExpression quotes(QStringLiteral("[\\[\\]\"`]"));
            sql.remove(quotes);
            sql = removeFirst(sql, QStringLiteral("dbo.")).trimmed();
            const int blank = sql.indexOf(QRegularExpression(QStringLiteral("\\s")));
            name = blank < 0 ? sql : sql.left(blank);
        } else {
            name = objectNameOf(&ds);
        }
        return XmlName(removeFirst(name.toLower(), QStringLiteral("dbo.")),
                       QStringLiteral("export"));
    }

    // A value of the XML format: NULL, a number with a point, a date "yyyy-mm-dd hh:nn:ss" or
    // the text in a CDATA section.
    static void appendXmlValue(QString& out, const platform::Field& f)
    {
        const QVariant v = f.value(); // one read: reading a date builds a local date-time
        if (!v.isValid() || v.isNull()) {
            out += QLatin1String("NULL");
            return;
        }
        const FieldType type = f.dataType();
        if (platform::isNumericType(type)) {
            out += FloatToDotStr(v.toDouble());
        } else if (type == FieldType::Date || type == FieldType::DateTime) {
            const QDateTime dt =
                type == FieldType::Date ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
            const QDate d = dt.date();
            const QTime t = dt.time();
            char buf[32];
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(),
                          d.day(), t.hour(), t.minute(), t.second());
            out += QLatin1String(buf);
        } else {
            // A "]]>" inside the value would end the section: it is split over two sections.
            QString text = XmlText(f.asString());
            if (text.contains(QLatin1String("]]>")))
                text.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
            out += QLatin1String("<![CDATA[");
            out += text;
            out += QLatin1String("]]>");
        }
    }

    void xml()
    {
        DataSet& ds = requireDataSet();
        const QString table = xmlTableName(ds);
        core_->mTemp.clear();
        EncodedText out(true);
        out.add(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<") + table +
                QStringLiteral(">\r\n"));
        startProgress(progress_, ds);
        QStringList open, close;
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const QString tag = XmlName(ds.field(i).fieldName().toLower(), QStringLiteral("_"));
            open << QStringLiteral("    <") + tag + u'>';
            close << QStringLiteral("</") + tag + QStringLiteral(">\r\n");
        }
        for (ds.first(); !ds.eof(); ds.next()) {
            QString rec = QStringLiteral("  <row>\r\n");
            for (int i = 0; i < ds.fieldCount(); ++i) {
                rec += open[i];
                appendXmlValue(rec, ds.field(i));
                rec += close[i];
            }
            rec += QLatin1String("  </row>\r\n");
            out.add(rec);
            stepProgress(progress_);
        }
        out.add(QStringLiteral("</") + table + QStringLiteral(">\r\n"));
        ExportTargetFile(QStringLiteral("xml"));
        const QString name = ExportFileName.isEmpty() ? safeFileName(table) + QStringLiteral(".xml")
                                                      : ExportFileName;
        // A name that holds a folder is written where it points.
        const QString path = hasFolder(name) ? name : exportFolder() + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        out.write(path);
    }

    void exportMarks()
    {
        if (tableKind_.isEmpty() || !it_.flag("ITF_EXPORTBEJEGYZ") || !ExportDataSet)
            return;
        DataSet& ds = *ExportDataSet;
        const QString mark = it_.text("ITF_HOVATIP") == QLatin1String("KQS")
                                 ? ExportFileName + QStringLiteral(".xml")
                                 : ExportFileName + u'.' + it_.text("ITF_HOVATIP");
        MsQuery& q = *core_->msqTemp;
        const bool articles = tableKind_ == QLatin1String("CIKKTORZS");
        const QString sql =
            articles ? QStringLiteral("update CIKKTORZS set CT_EXPORTALVA = :export, "
                                      "CT_EXPORTAZON = LEFT(:azon,50) where CIKKSZAM = :cikkszam")
                     : QStringLiteral("update UGYFEL set UF_EXPORTALVA = :export, UF_EXPORTAZON "
                                      "= LEFT(:azon,50) where UGYFAZON = :UGYFAZON");
        for (ds.first(); !ds.eof(); ds.next()) {
            q.close();
            q.setSQL(sql);
            q.setParam(QStringLiteral("export"), stamp_);
            q.setParam(QStringLiteral("azon"), mark);
            if (articles)
                q.setParam(QStringLiteral("cikkszam"),
                           ds.fieldByName(QStringLiteral("CIKKSZAM")).asString());
            else
                q.setParam(QStringLiteral("UGYFAZON"),
                           ds.fieldByName(QStringLiteral("UGYFAZON")).asString());
            q.execSQL();
        }
    }

    void kqs()
    {
        if (!it_.exists())
            throw Refusal{QStringLiteral("A KQS formátumhoz importálási típus szükséges: "
                                         "sablon nélkül nem készül dokumentum.")};
        if (ExportFolder.isEmpty())
            ExportFolder = NativePath(it_.text("ITF_HONNAN"));
        const QString azon = it_.text("ITF_AZON");
        if (!IsPlainFileName(azon))
            throw Refusal{QStringLiteral("Hibás importálási típus azonosító: \"%1\". A sablon "
                                         "neve nem tartalmazhat mappát.")
                              .arg(azon)};
        const QString templatePath = ExportFolder + azon + QStringLiteral(".txt");
        MsQuery& header = *core_->msqImpTipBol;
        if (it_.text("ITF_TIP") != QLatin1String("MSQ"))
            throw Refusal{QStringLiteral("A KQS exporthoz az importálási típus forrása \"MSQ\" "
                                         "lekérdezés kell legyen (ITF_TIP: \"%1\"). Nem készült "
                                         "dokumentum.")
                              .arg(it_.text("ITF_TIP"))};
        if (ExportDataSet != &header || !header.active())
            throw Refusal{QStringLiteral("Az importálási típus lekérdezése nem futott le (az "
                                         "adatbázis nem egyezik). Nem készült dokumentum.")};
        if (header.isEmpty())
            throw Refusal{QStringLiteral("Nincs exportálható adat: a lekérdezés egy sort sem "
                                         "adott. Nem készült dokumentum.")};
        MsQuery* lines = core_->msqImpTipBol2->active() ? core_->msqImpTipBol2 : nullptr;
        if (DocumentExport(templatePath, 0, &header, lines, nullptr).isEmpty())
            throw Refusal{QStringLiteral("Nem készült dokumentum: nincs kiválasztott sablon.")};
    }

    void ado();

    platform::Progress* progress_;
    QString importTypeId_;
    TGlobalRutinsCore* core_;
    ImportType it_;
    QString tableKind_;
    QDateTime stamp_;
};

void Exporter::ado()
{
    MsQuery& imp = *core_->msqImpTip;
    imp.close();
    imp.setSQL(QStringLiteral("select * from IMPTIPFEJ where ITF_AZON = :azon"));
    imp.setParam(QStringLiteral("azon"), importTypeId_);
    imp.open();
    ImportType row;
    row.read(imp);
    if (!row.exists())
        throw Refusal{
            QStringLiteral("Az ADO exporthoz nincs importálási típus: \"%1\".").arg(importTypeId_)};

    QString source = NativePath(row.text("ITF_HONNAN"));
    AddTrailingSep(source);
    source += NativePath(row.text("ITF_FAJL"));
    if (!QFileInfo(source).isFile())
        throw Refusal{QStringLiteral("A sablon munkafüzet nem található: %1").arg(source)};

    QString name = NativePath(row.text("ITF_HOVAFAJL"));
    if (row.flag("ITF_FAJLNEVDATUM")) {
        const int dot = name.indexOf(u'.');
        const QString mark = u'-' + stamp(QStringLiteral("yyyymmdd-hhnnss"), now());
        name = dot < 0 ? mark + name.left(100) : name.left(dot) + mark + name.mid(dot, 100);
    }
    QString target = NativePath(row.text("ITF_HOVA"));
    AddTrailingSep(target);
    target += name;
    LastExportFile = target;
    copyOver(source, target);

    const QString tempTable = TempTablePrefix + QStringLiteral("LEKADOEXP");
    std::unique_ptr<TMerkantRutinsCore> ownStaging;
    TMerkantRutinsCore* staging = MerkantRutinsCore();
    if (!staging) {
        ownStaging = std::make_unique<TMerkantRutinsCore>();
        ownStaging->setConnection(core_->msqTemp->connection());
        staging = ownStaging.get();
    }
    QString errors;
    QString failure;
    try {
        DataSet* ds = ExportDataSet;
        if (ds && ds->active() && !ds->isEmpty() && isQuery(ds)) {
            staging->CreateTableFromDataSet(ds, tempTable, true);
            staging->CopyRowsToTable(ds, tempTable, progress_);
        }
        MsQuery& q = *core_->msqTemp;
        q.close();
        q.setSQL(row.text("ITF_SQL").replace(QStringLiteral("#LEKADOEXP"), tempTable,
                                             Qt::CaseInsensitive));
        q.open();

        platform::OoxmlWorkbook book;
        book.open(target);
        const QString wanted = row.text("ITF_HOVAMUNKALAP").toUpper() + u'$';
        const QStringList names = book.sheetNames();
        int sheet = 0;
        for (int i = 0; i < names.size(); ++i)
            if (names[i].toUpper() + u'$' == wanted) {
                sheet = i;
                break;
            }
        if (names.isEmpty())
            throw platform::Error(QStringLiteral("A munkafüzetben nincs munkalap."));
        const int columns = std::min(book.columnCount(sheet), q.fieldCount());
        if (progress_) {
            progress_->setMaximum(q.recordCount());
            progress_->setPosition(0);
        }
        // Query row n goes to sheet row n: existing rows are overwritten, the others appended.
        for (q.first(); !q.eof(); q.next()) {
            const int sheetRow = q.recNo();
            for (int c = 0; c < columns; ++c) {
                const platform::Field& f = q.field(c);
                try {
                    book.setCell(sheet, sheetRow, c + 1, f.isNull() ? QVariant() : f.value());
                } catch (const platform::Error& e) {
                    errors += e.message();
                }
            }
            if (progress_)
                progress_->setPosition(q.recNo());
        }
        book.save();
    } catch (const platform::Error& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    QString dropError;
    staging->DropTempTable(tempTable, dropError);
    core_->msqTemp->close();
    if (!failure.isEmpty())
        throw Refusal{QStringLiteral("Hiba az ADO export során!\rEredeti hiba: ") + failure};
    if (row.flag("ITF_EXPORTBEJEGYZ")) {
        services().waiter->wait(1000);
        OpenFileOrURL(nullptr, QString(), target);
    }
    if (!errors.trimmed().isEmpty()) {
        core_->mTemp = QStringList{errors};
        writeLines(ProgramDir + QStringLiteral("imptip_hiba_") +
                       stamp(QStringLiteral("yyyymmdd-hhnnss"), now()) + QStringLiteral(".txt"),
                   core_->mTemp);
    }
}

} // namespace

QString ExportFormatQuestion()
{
    return QStringLiteral("Kérem válasszon exportálási formátumot:\r1: Excel file\r2: CSV fájl "
                          "(\";\"-vel elválasztva)\r3: CDS fájl (kliens adathalmaz)\r4: Vágólap\r"
                          "5: XML\rM: Mégesem");
}

QString ExportFormatButtons()
{
    return QStringLiteral("&1: Excel;&2: CSV fájl;&3: CDS fájl;&4: Vágólap;&5: XML;&6: KQS;"
                          "&M: Mégsem");
}

QString CsvValue(const QString& value, const QString& separator)
{
    bool quote = value.startsWith(u'"');
    if (!quote) {
        const QChar first = separator.isEmpty() ? QChar(u'\r') : separator.front();
        for (QChar c : value)
            if (c == u'\r' || c == u'\n' || c == first) {
                quote = c != first || separator.size() == 1 || value.contains(separator);
                if (quote)
                    break;
            }
    }
    if (!quote)
        return value;
    QString inner = value;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + inner + u'"';
}

QString ExportTargetFile(const QString& extension)
{
    QString base = ExportFileName;
    if (base.isEmpty()) {
        if (auto* table = dynamic_cast<platform::MsTable*>(ExportDataSet))
            base = table->tableName();
        else
            base = objectNameOf(ExportDataSet);
        base = safeFileName(removeAll(base, QStringLiteral("dbo.")));
    }
    base = removeAll(base, QStringLiteral("dbo."));
    if (!ExportFolder.trimmed().isEmpty()) {
        AddTrailingSep(ExportFolder);
        if (!base.contains(ExportFolder))
            base = ExportFolder + base;
    } else if (!hasFolder(base)) {
        base = exportFolder() + base;
    }
    const QString folder = QFileInfo(base).absolutePath();
    if (!QDir().mkpath(folder))
        throw platform::Error(QStringLiteral("A(z) %1 mappa nem hozható létre.").arg(folder));
    const QString dotExt = u'.' + extension;
    const QString target = base.contains(dotExt, Qt::CaseInsensitive) ? base : base + dotExt;
    if (QFileInfo::exists(target)) {
        // Within the same second the stamped name may be taken already: a number follows it.
        const QString stamped = base + stamp(QStringLiteral("yyyymmddhhnnss"), now());
        QString aside = stamped + dotExt;
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = stamped + u'_' + QString::number(n) + dotExt;
        if (!QFile::rename(target, aside))
            throw platform::Error(
                QStringLiteral("A(z) %1 fájl nem nevezhető át: %2").arg(target, aside));
    }
    return target;
}

void DataExport(platform::Progress* progress, const QString& importTypeId)
{
    Exporter(progress, importTypeId).run();
}
