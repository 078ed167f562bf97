/*
 * Keeps grid column layouts in WWGRIDS and field captions in the MEZOMEGNEV dictionary, and turns
 * them into a grid's columns. GridFejlecBetolt reads a grid's stored rows on msqTemp and, when
 * there are none, seeds them through GridFejlecAlap. It then merges each row with the dictionary
 * and the field rights before adding it to the grid. GridFejlecMent writes back what the grid
 * shows and then reloads through GridFejlecBetolt. The dictionary stays open on msqMezoMegnev
 * between calls and is reread after each batch of writes, so later lookups see new rows; every
 * write closes and reuses one of the fixed queries, all on the one connection given at
 * construction.
 */
#include "grids/GridSettingsCore.h"

#include "dbutil/RowCopy.h"
#include "grids/GridRef.h"
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsQuery.h"
#include "runtime/GlobalRutinsCore.h"
#include "runtime/Globals.h"
#include "runtime/uGlobalDB.h"
#include "users/KomponensJog.h"

using platform::DataSet;
using platform::Field;

// Shared by the default rows and by saving a field that has no stored row; its column list leaves
// WG_GRIDAZON and WG_FORMAZON out.
const QString TGridSettingsCore::kInsertGrid = QStringLiteral(
    "insert into WWGRIDS\r (WG_GRIDNEV, WG_SORREND, WG_MEZO, WG_CIMKE, WG_HOSSZ, WG_LATHATO, "
    "WG_VEDETT, WG_JOG) values\r (:WG_GRIDNEV, :WG_SORREND, :WG_MEZO, :WG_CIMKE, :WG_HOSSZ, "
    ":WG_LATHATO, :WG_VEDETT, :WG_JOG)");

namespace {

// Sorted by MZ_AZON; read by both MezoMegnevNyit and MezoMegnevFrissit, so both leave the same
// rows open.
const QString kDictionary =
    QStringLiteral("select * from MEZOMEGNEV order by MZ_AZON, MZ_TABLANEV");
// Used both for saving a field with no dictionary row and for the rows of new fields; the
// parameter names follow the MZ_ columns that MezoMegnevSor holds.
const QString kDictionaryInsert = QStringLiteral(
    " INSERT INTO MEZOMEGNEV\r (MZ_AZON, MZ_MEGNEV, MZ_HOSSZ, MZ_UMEGNEV,MZ_UHOSSZ)\r VALUES\r "
    "(:MZ_AZON, :MZ_MEGNEV, :MZ_HOSSZ, :MZ_UMEGNEV, :MZ_UHOSSZ)");
// Matches the row by MZ_AZON alone, so MezoMegnevMent passes the id as read from the row it found.
const QString kDictionaryUpdate = QStringLiteral(
    " UPDATE MEZOMEGNEV set MZ_MEGNEV = :MZ_MEGNEV, MZ_HOSSZ = :MZ_HOSSZ,\r MZ_UMEGNEV = "
    ":MZ_UMEGNEV, MZ_UHOSSZ = :MZ_UHOSSZ\r where MZ_AZON = :MZ_AZON");

// Each query is a child of owner, so it is deleted with it, and all share the one connection
// passed in.
platform::MsQuery* makeQuery(QObject* owner, const char* name, platform::MsConnection* c)
{
    auto* q = new platform::MsQuery(owner);
    q->setObjectName(QString::fromLatin1(name));
    q->setConnection(c);
    return q;
}

// A field's value as text, looked up by name on the dataset's current row.
QString text(const DataSet& d, const char* field)
{
    return d.fieldByName(QString::fromLatin1(field)).asString();
}

// A field's value as a whole number, the way the family converts texts: an empty or non-numeric
// text raises an Error naming it.
int toWidth(const QString& value)
{
    bool ok = false;
    // Surrounding spaces are allowed: " 12 " gives 12, while "" or "12px" throws.
    const int w = value.trimmed().toInt(&ok);
    if (!ok)
        throw platform::Error(QStringLiteral("'%1' nem érvényes egész szám.").arg(value));
    return w;
}

// A NULL integer reads as 0, which GridFejlecAlap takes as no stored order.
int intOf(const DataSet& d, const char* field)
{
    const Field& f = d.fieldByName(QString::fromLatin1(field));
    return f.isNull() ? 0 : int(f.asInteger());
}

// Keeps NULL apart from 0: a NULL field becomes an invalid QVariant, the form MezoMegnevSor uses
// for a NULL width.
QVariant nullable(const DataSet& d, const char* field)
{
    const Field& f = d.fieldByName(QString::fromLatin1(field));
    return f.isNull() ? QVariant() : QVariant(int(f.asInteger()));
}

} // namespace

// Example: umegnev empty, megnev "Cikkszám", uhossz NULL, hossz 12 gives caption "Cikkszám" and
// width 12; an invalid uhossz reads as 0 through toInt, so it falls through to the default width.
void MezoMegnevSor::builderCaption(QString& caption, QVariant& width) const
{
    if (!umegnev.isEmpty())
        caption = umegnev;
    else if (!megnev.isEmpty())
        caption = megnev;
    if (uhossz.toInt() >= 1)
        width = uhossz.toInt();
    else if (hossz.toInt() > 0)
        width = hossz.toInt();
}

void MezoMegnevSor::fillCaption(const QString& field, QString& caption, int& width) const
{
    // A user caption equal to the field's name counts as none, so the default caption and width
    // are taken instead; a NULL width leaves the caller's width as it was.
    if (!umegnev.isEmpty() && umegnev != field) {
        caption = umegnev;
        if (uhossz.isValid())
            width = uhossz.toInt();
    } else {
        caption = megnev;
        if (hossz.isValid())
            width = hossz.toInt();
    }
}

// Unlike builderCaption, the user caption and user width are never looked at.
void MezoMegnevSor::dialogCaption(QString& caption, QVariant& width) const
{
    if (!megnev.isEmpty())
        caption = megnev;
    if (hossz.toInt() > 0)
        width = hossz.toInt();
}

// Only the values "F" and "T" are changed; any other flag text passes through untouched.
void JogOszlopra(int maszk, QString& readOnly, QString& visible)
{
    if (readOnly == QLatin1String("F") && !JogAllows(maszk, JogEnabled))
        readOnly = QStringLiteral("T");
    if (visible == QLatin1String("T") && !JogAllows(maszk, JogVisible))
        visible = QStringLiteral("F");
}

// The seven queries and the buffer all exist from construction on, so the members use them without
// null checks; none is opened here.
TGridSettingsCore::TGridSettingsCore(platform::MsConnection* connection, QObject* parent)
    : QObject(parent), connection_(connection)
{
    setObjectName(QStringLiteral("GridSettingsCore"));
    msqTemp = makeQuery(this, "msqTemp", connection);
    msqTemp2 = makeQuery(this, "msqTemp2", connection);
    msqTemp3 = makeQuery(this, "msqTemp3", connection);
    msqMezoMegnev = makeQuery(this, "msqMezoMegnev", connection);
    msqMezoMent = makeQuery(this, "msqMezoMent", connection);
    msqMezoUj = makeQuery(this, "msqMezoUj", connection);
    msqMezoTiltott = makeQuery(this, "msqMezoTiltott", connection);
    cdsGrid = new platform::MemTable(this);
    cdsGrid->setObjectName(QStringLiteral("cdsGrid"));
}

TGridSettingsCore::~TGridSettingsCore() = default;

TGridSettingsCore* GridSettings()
{
    // When the global database object is missing, the store is made with a null connection.
    return GlobalRutinsChild<TGridSettingsCore>([](TGlobalRutinsCore* core) {
        return new TGridSettingsCore(fGlobalDB ? fGlobalDB->mscMerkant : nullptr, core);
    });
}

// Only fMerkant (1) and fCikktorzs (2) have form ids; every other owner gives 0, which
// GridFejlecBetolt takes as no id.
int TGridSettingsCore::FormAzon(const QString& ownerName)
{
    if (ownerName == QLatin1String("fMerkant"))
        return 1;
    if (ownerName == QLatin1String("fCikktorzs"))
        return 2;
    return 0;
}

// Only dbgTorzsadat on fCikktorzs has a grid id, so fMerkant's grids, with form id 1 but grid id
// 0, still go by key.
int TGridSettingsCore::GridAzon(const QString& ownerName, const QString& gridName)
{
    if (ownerName == QLatin1String("fCikktorzs") && gridName == QLatin1String("dbgTorzsadat"))
        return 2;
    return 0;
}

void TGridSettingsCore::runWrite(platform::MsQuery* q, const QString& sql,
                                 const std::vector<std::pair<QString, QVariant>>& params)
{
    // Closed first so a new SQL text can be set; parameters are bound by name and the statement is
    // run without opening a result.
    q->close();
    q->setSQL(sql);
    for (const auto& [name, value] : params)
        q->setParam(name, value);
    q->execSQL();
}

void TGridSettingsCore::GridSorokMegnyit(const QString& key, int gridId, int formId)
{
    // WG_ID > 0 lets each optional condition start with "and"; every piece ends in a space so the
    // order by joins cleanly. Example: key "X" and both ids 0 give "where WG_ID > 0 and WG_GRIDNEV
    // = :WG_GRIDNEV".
    QString sql = QStringLiteral("select * from WWGRIDS where WG_ID > 0 ");
    if (!key.isEmpty())
        sql += QStringLiteral(" and WG_GRIDNEV = :WG_GRIDNEV ");
    if (gridId != 0)
        sql += QStringLiteral(" and WG_GRIDAZON = :WG_GRIDAZON ");
    if (formId != 0)
        sql += QStringLiteral(" and WG_FORMAZON = :WG_FORMAZON ");
    sql += QStringLiteral("order by WG_SORREND, WG_MEZO ");
    msqTemp->close();
    msqTemp->setSQL(sql);
    // Parameters are bound under the same tests as the clauses, so every bound parameter has its
    // placeholder.
    if (!key.isEmpty())
        msqTemp->setParam(QStringLiteral("WG_GRIDNEV"), key);
    if (gridId != 0)
        msqTemp->setParam(QStringLiteral("WG_GRIDAZON"), gridId);
    if (formId != 0)
        msqTemp->setParam(QStringLiteral("WG_FORMAZON"), formId);
    msqTemp->open();
}

void TGridSettingsCore::GridBufferLetrehoz()
{
    // Real rows all have an id above 0: this reads the columns only.
    msqTemp3->close();
    msqTemp3->setSQL(QStringLiteral("select * from WWGRIDS where WG_ID = 0"));
    msqTemp3->open();
    CopyStructure(msqTemp3, cdsGrid, true);
    msqTemp3->close();
}

void TGridSettingsCore::MezoMegnevNyit()
{
    // An open dictionary is left as it is, cursor included; MezoMegnevFrissit is the call that
    // shows rows written since.
    if (msqMezoMegnev->active())
        return;
    msqMezoMegnev->setSQL(kDictionary);
    msqMezoMegnev->open();
}

void TGridSettingsCore::MezoMegnevFrissit()
{
    // Closing first makes the open reread from the server, so rows added by MezoMegnevMent or
    // MezoMegnevUj become findable.
    msqMezoMegnev->close();
    msqMezoMegnev->setSQL(kDictionary);
    msqMezoMegnev->open();
}

bool TGridSettingsCore::MezoMegnevKeres(const QString& field)
{
    platform::LocateOptions o;
    o.caseInsensitive = true;
    // The dictionary must already be open; the row found stays current for MezoMegnevOlvas and
    // MezoMegnevMent to read.
    return msqMezoMegnev->locate({QStringLiteral("MZ_AZON")}, {field}, o);
}

bool TGridSettingsCore::MezoMegnevOlvas(const QString& field, MezoMegnevSor& row)
{
    if (!MezoMegnevKeres(field))
        return false;
    // Reads the row MezoMegnevKeres left current; widths go through nullable so a NULL stays apart
    // from 0.
    const DataSet& d = *msqMezoMegnev;
    row.megnev = text(d, "MZ_MEGNEV");
    row.hossz = nullable(d, "MZ_HOSSZ");
    row.umegnev = text(d, "MZ_UMEGNEV");
    row.uhossz = nullable(d, "MZ_UHOSSZ");
    return true;
}

void TGridSettingsCore::GridFejlecBetolt(GridRef* grid, const QString& key,
                                         const QString& readOnlyList, int maxColumns,
                                         const QString& formType, const QString& form,
                                         const QString& ownerName)
{
    // A grid with both ids is looked up by id first and by key only when that finds nothing; with
    // either id missing, it goes by key alone.
    const int formId = FormAzon(ownerName);
    const int gridId = GridAzon(ownerName, grid->gridName());
    if (formId < 1 || gridId < 1) {
        GridSorokMegnyit(key);
    } else {
        GridSorokMegnyit({}, gridId, formId);
        if (msqTemp->isEmpty())
            GridSorokMegnyit(key);
    }
    // Still no rows: cdsGrid gets the query's columns, default rows are inserted under the key,
    // and the rows are reopened by that same key.
    if (msqTemp->isEmpty()) {
        CopyStructure(msqTemp, cdsGrid, true);
        GridFejlecAlap(grid, key);
        GridSorokMegnyit(key);
    }

    grid->clearColumns();
    MezoMegnevNyit();
    // The upper-cased copy is matched against the upper-cased field, so entries match in any
    // letter case; the ",*," test uses the list as given.
    const QString list = readOnlyList.toUpper();
    int counter = 0;
    // counter counts visible rows only, and the loop stops once it passes maxColumns. Example:
    // with maxColumns 2, the first two visible rows are added and the loop ends on the third
    // visible one.
    for (msqTemp->first(); !msqTemp->eof() && counter <= maxColumns; msqTemp->next()) {
        const QString field = text(*msqTemp, "WG_MEZO");
        QString caption = text(*msqTemp, "WG_CIMKE");
        QString width = text(*msqTemp, "WG_HOSSZ");
        QString visible = text(*msqTemp, "WG_LATHATO");
        QString readOnly = text(*msqTemp, "WG_VEDETT");
        if (!readOnlyList.isEmpty()) {
            if (readOnlyList.contains(QLatin1String(",*,")))
                readOnly = QStringLiteral("T");
            if (list.contains(u',' + field.toUpper() + u','))
                readOnly = QStringLiteral("T");
            // Checked last, so an exception wins over both ",*," and a ",NAME," entry. Example:
            // ",*,!KOD," makes every column read-only but KOD.
            if (list.contains(QStringLiteral(",!") + field.toUpper() + u','))
                readOnly = QStringLiteral("F");
        }
        const QString group = text(*msqTemp, "WG_MEZOCSOP");
        // Rights are applied after the list, so they can still make read-only or hidden a column
        // the list left open.
        const int mask =
            ::KomponensJog(*msqMezoTiltott, QStringLiteral("MEZO"), field, formType, form);
        JogOszlopra(mask, readOnly, visible);
        MezoMegnevSor row;
        // The dictionary is consulted only while the stored caption is still the bare field name,
        // in any letter case; a caption set by the user is kept.
        if (field.toUpper() == caption.toUpper() && MezoMegnevOlvas(field, row)) {
            QVariant w = width;
            row.builderCaption(caption, w);
            width = w.toString();
        }
        GridOszlop column;
        column.field = field;
        // Widths above 50 are cut to 50; a width that is not a whole number makes toWidth throw,
        // and the build stops before applyColumns.
        column.width = std::min(toWidth(width), 50);
        column.caption = caption;
        column.readOnly = readOnly;
        // A blank or all-space group leaves the column's group unset.
        if (!group.trimmed().isEmpty())
            column.group = group;
        // Hidden rows are read and checked, but they are never counted or added.
        if (visible != QLatin1String("F")) {
            ++counter;
            if (counter <= maxColumns)
                grid->addColumn(column);
        }
    }
    // The columns collected are applied in one step after the loop.
    grid->applyColumns();
}

void TGridSettingsCore::GridFejlecAlap(GridRef* grid, const QString& key)
{
    DataSet* data = grid ? grid->gridDataSet() : nullptr;
    // Without an open dataset there are no fields to seed from, and nothing is written.
    if (!data || !data->active())
        return;
    if (!cdsGrid->active())
        GridBufferLetrehoz();
    // Only an empty buffer is filled from the dataset: one row per field, in field order, with the
    // name as caption, width 10, visible and editable. A buffer that already holds rows is written
    // out as it stands.
    if (cdsGrid->isEmpty()) {
        for (int i = 0; i < data->fieldCount(); ++i) {
            cdsGrid->append();
            cdsGrid->fieldByName(QStringLiteral("WG_MEZO")).setAsString(data->field(i).fieldName());
            cdsGrid->fieldByName(QStringLiteral("WG_CIMKE"))
                .setAsString(data->field(i).fieldName());
            cdsGrid->fieldByName(QStringLiteral("WG_HOSSZ")).setAsInteger(10);
            cdsGrid->fieldByName(QStringLiteral("WG_SORREND")).setAsInteger(i + 1);
            cdsGrid->fieldByName(QStringLiteral("WG_LATHATO")).setAsString(QStringLiteral("T"));
            cdsGrid->fieldByName(QStringLiteral("WG_VEDETT")).setAsString(QStringLiteral("F"));
            cdsGrid->post();
        }
    }
    MezoMegnevNyit();
    int row = 0;
    for (cdsGrid->first(); !cdsGrid->eof(); cdsGrid->next()) {
        ++row;
        const int stored = intOf(*cdsGrid, "WG_SORREND");
        // A stored order of 0 or NULL falls back to the row's place in the buffer, counting from
        // 1.
        const int order = stored != 0 ? stored : row;
        const QString field = text(*cdsGrid, "WG_MEZO");
        QString caption = text(*cdsGrid, "WG_CIMKE");
        QVariant width = nullable(*cdsGrid, "WG_HOSSZ");
        MezoMegnevSor dictionaryRow;
        // A field the dictionary knows takes its caption and width from there; an unknown one
        // instead gets a dictionary row made from the buffer's caption and width.
        if (MezoMegnevOlvas(field, dictionaryRow)) {
            dictionaryRow.builderCaption(caption, width);
        } else {
            MezoMegnevUj(field, caption, width.toInt());
        }
        // Each buffer row becomes a WWGRIDS row under the key, with the group right CsopJog.
        runWrite(msqTemp2, kInsertGrid,
                 {{QStringLiteral("WG_GRIDNEV"), key},
                  {QStringLiteral("WG_SORREND"), order},
                  {QStringLiteral("WG_MEZO"), field},
                  {QStringLiteral("WG_CIMKE"), caption},
                  {QStringLiteral("WG_HOSSZ"), width},
                  {QStringLiteral("WG_LATHATO"), text(*cdsGrid, "WG_LATHATO")},
                  {QStringLiteral("WG_VEDETT"), text(*cdsGrid, "WG_VEDETT")},
                  {QStringLiteral("WG_JOG"), CsopJog}});
    }
    // Reread so that the dictionary rows added above can be found.
    MezoMegnevFrissit();
}

void TGridSettingsCore::GridFejlecMent(GridRef* grid, const QString& key)
{
    // Unlike GridFejlecAlap, this does not require the dataset to be open; its fields are walked
    // either way.
    DataSet* data = grid ? grid->gridDataSet() : nullptr;
    if (!data)
        return;
    // Opened here because MezoMegnevMent throws on a closed dictionary.
    MezoMegnevNyit();
    static const QString select = QStringLiteral(
        "select * from WWGRIDS where WG_GRIDNEV = :WG_GRIDNEV and WG_MEZO = :WG_MEZO");
    static const QString remove =
        QStringLiteral("delete from WWGRIDS where WG_GRIDNEV = :WG_GRIDNEV and WG_MEZO = :WG_MEZO");
    static const QString update = QStringLiteral(
        "update WWGRIDS set\r WG_GRIDNEV = :WG_GRIDNEV, WG_SORREND = :WG_SORREND, WG_MEZO = "
        ":WG_MEZO, WG_CIMKE = :WG_CIMKE,\r WG_HOSSZ = :WG_HOSSZ, WG_LATHATO = :WG_LATHATO, "
        "WG_VEDETT = :WG_VEDETT, WG_JOG = :WG_JOG\r where WG_GRIDNEV = :WG_GRIDNEV and WG_MEZO = "
        ":WG_MEZO");
    // Walks every field of the dataset, shown or not; WG_SORREND becomes the field's position in
    // the dataset, counting from 0.
    for (int p = 0; p < data->fieldCount(); ++p) {
        // The caption and width are the ones the grid shows the field with now, not the stored
        // ones.
        const GridOszlop shown = grid->fieldColumn(data->field(p));
        const QString name = data->field(p).fieldName();
        const QString caption = shown.caption;
        const int width = shown.width;
        // msqTemp2 holds this field's stored rows while msqTemp3 does the writes, so the read
        // stays open during them.
        msqTemp2->close();
        msqTemp2->setSQL(select);
        msqTemp2->setParam(QStringLiteral("WG_GRIDNEV"), key);
        msqTemp2->setParam(QStringLiteral("WG_MEZO"), name);
        msqTemp2->open();
        int rows = msqTemp2->recordCount();
        // Two or more rows for one field are all deleted and replaced by a single insert below.
        if (rows >= 2) {
            runWrite(msqTemp3, remove,
                     {{QStringLiteral("WG_GRIDNEV"), key}, {QStringLiteral("WG_MEZO"), name}});
            rows = 0;
        }
        // A single stored row is updated in place: its visible and read-only flags are kept, and a
        // shown width of 0 keeps the stored caption.
        if (rows == 1) {
            msqTemp2->first();
            const QString storedCaption = text(*msqTemp2, "WG_CIMKE");
            const QString visible = text(*msqTemp2, "WG_LATHATO");
            const QString readOnly = text(*msqTemp2, "WG_VEDETT");
            runWrite(msqTemp3, update,
                     {{QStringLiteral("WG_GRIDNEV"), key},
                      {QStringLiteral("WG_SORREND"), p},
                      {QStringLiteral("WG_MEZO"), name},
                      {QStringLiteral("WG_CIMKE"), width != 0 ? caption : storedCaption},
                      {QStringLiteral("WG_HOSSZ"), width},
                      {QStringLiteral("WG_LATHATO"), visible},
                      {QStringLiteral("WG_VEDETT"), readOnly},
                      {QStringLiteral("WG_JOG"), CsopJog}});
        } else {
            // With no stored row, a new one is made, visible and editable.
            runWrite(msqTemp3, kInsertGrid,
                     {{QStringLiteral("WG_GRIDNEV"), key},
                      {QStringLiteral("WG_SORREND"), p},
                      {QStringLiteral("WG_MEZO"), name},
                      {QStringLiteral("WG_CIMKE"), caption},
                      {QStringLiteral("WG_HOSSZ"), width},
                      {QStringLiteral("WG_LATHATO"), QStringLiteral("T")},
                      {QStringLiteral("WG_VEDETT"), QStringLiteral("F")},
                      {QStringLiteral("WG_JOG"), CsopJog}});
        }
        msqTemp2->close();
        // The shown caption and width go to both the default and the user columns of the
        // dictionary.
        MezoMegnevMent(name, caption, width, width, caption);
    }
    MezoMegnevFrissit();
    // Rebuilds with no read-only list, up to 999 columns and no owner, so the rows are found by
    // key.
    GridFejlecBetolt(grid, key, {}, 999);
}

void TGridSettingsCore::MezoMegnevMent(const QString& field, const QString& caption, int userWidth,
                                       int width, const QString& userCaption)
{
    if (!msqMezoMegnev->active())
        throw platform::Error(QStringLiteral("A mezőmegnevezések lekérdezése nincs nyitva!"));
    const bool found = MezoMegnevKeres(field);
    // Starting values for a field with no dictionary row: the given caption and width, under the
    // field's own name as id.
    QVariant megnev = caption, hossz = width, azon = field;
    if (found) {
        if (caption == field) {
            // A bare field name never overwrites a default caption.
            megnev = msqMezoMegnev->fieldByName(QStringLiteral("MZ_MEGNEV")).value();
            hossz = msqMezoMegnev->fieldByName(QStringLiteral("MZ_HOSSZ")).value();
        }
        // The row found (letter case ignored) is the row updated, whatever the server's collation.
        azon = msqMezoMegnev->fieldByName(QStringLiteral("MZ_AZON")).value();
    }
    // The user caption and user width are written whether or not a row was found.
    runWrite(msqMezoMent, found ? kDictionaryUpdate : kDictionaryInsert,
             {{QStringLiteral("MZ_MEGNEV"), megnev},
              {QStringLiteral("MZ_HOSSZ"), hossz},
              {QStringLiteral("MZ_AZON"), azon},
              {QStringLiteral("MZ_UMEGNEV"), userCaption},
              {QStringLiteral("MZ_UHOSSZ"), userWidth}});
}

void TGridSettingsCore::MezoMegnevUj(const QString& field, const QString& caption, int width)
{
    // A caption equal to the field's name is not its own, so the user columns are left NULL.
    // Example: field "KOD" with caption "Kód" and width 8 sets all four columns; caption "KOD"
    // sets only the defaults.
    const bool own = caption != field;
    runWrite(msqMezoUj, kDictionaryInsert,
             {{QStringLiteral("MZ_AZON"), field},
              {QStringLiteral("MZ_MEGNEV"), caption},
              {QStringLiteral("MZ_HOSSZ"), width},
              {QStringLiteral("MZ_UMEGNEV"), own ? QVariant(caption) : QVariant()},
              {QStringLiteral("MZ_UHOSSZ"), own ? QVariant(width) : QVariant()}});
}

void TGridSettingsCore::GridFejlecFeltolt(GridRef* grid, const QString& key,
                                          const QString& exclusionList, bool forceReadOnly,
                                          bool apply, const QString& formType)
{
    DataSet* data = grid ? grid->gridDataSet() : nullptr;
    if (!data || !data->active())
        return;
    MezoMegnevNyit();
    grid->clearColumns();
    for (int i = 0; i < data->fieldCount(); ++i) {
        Field& f = data->field(i);
        const QString name = f.fieldName();
        // contains tests for a substring, so a name found anywhere in the list is skipped, with no
        // separators needed.
        if (exclusionList.contains(name))
            continue;
        QString caption = f.displayLabel();
        // The field's display width is capped at 30 before the dictionary may replace it.
        int width = std::min(f.displayWidth(), 30);
        MezoMegnevSor row;
        if (MezoMegnevOlvas(name, row))
            row.fillCaption(name, caption, width);
        // The key is passed as the form for the rights lookup.
        const int mask =
            ::KomponensJog(*msqMezoTiltott, QStringLiteral("MEZO"), name, formType, key);
        QString readOnly = forceReadOnly ? QStringLiteral("T") : QStringLiteral("F");
        QString visible = QStringLiteral("T");
        JogOszlopra(mask, readOnly, visible);
        // The field itself is made read-only or editable even when its column ends up hidden.
        f.setReadOnly(readOnly == QLatin1String("T"));
        if (visible == QLatin1String("T")) {
            GridOszlop column;
            column.field = name;
            column.width = width;
            column.caption = caption;
            column.readOnly = readOnly;
            grid->addColumn(column);
        }
    }
    // Columns are applied when asked for or when the grid keeps a column collection; the grid is
    // repainted in every case.
    if (apply || grid->gridKind() == GridKind::ColumnCollection)
        grid->applyColumns();
    grid->repaintGrid();
}
