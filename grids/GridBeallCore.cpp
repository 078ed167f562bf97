/*
 * Edits the per-grid column settings stored in WWGRIDS, whose rows are selected by WG_GRIDNEV.
 * GridMezokSzinkron brings the stored rows in line with a grid dataset's fields, writing through
 * msqGridBeall at once. GridBeallBetolt copies the rows into the in-memory cdsGridBeall, and
 * rememberLoaded records each row's values by WG_ID. The dialog's operations then change only
 * cdsGridBeall, with deletions collected in deletedIds_. Mentes compares the table with that
 * record and writes updates and deletes in one transaction. A load must therefore come before
 * Mentes, or loaded_ does not match the table.
 */
#include "grids/GridBeallCore.h"

#include "dbutil/MerkantRutinsCore.h"
#include "dbutil/RowCopy.h"
#include "dbutil/SqlNames.h"
#include "grids/GridRef.h"
#include "grids/GridSettingsCore.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsCommand.h"
#include "platform/sql/MsConnection.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/SqlBackend.h"

#include <algorithm>

using platform::DataSet;

namespace {
// Rows of one key, ordered by WG_SORREND and then WG_MEZO.
const QString kRowsOfKey = QStringLiteral(
    "select * from WWGRIDS where WG_GRIDNEV = :WG_GRIDNEV order by WG_SORREND, WG_MEZO");
const QString kDeleteRow = QStringLiteral("delete from WWGRIDS where WG_ID = :WG_ID");

QString str(const DataSet& d, const char* field)
{
    return d.fieldByName(QString::fromLatin1(field)).asString();
}

// Runs fn on every row of an editing table, each row edited and posted.
template <typename Fn> void editEveryRow(platform::MemTable& t, Fn fn)
{
    if (!t.active())
        return;
    for (t.first(); !t.eof(); t.next()) {
        t.edit();
        fn();
        t.post();
    }
    t.first();
}
} // namespace

// Both queries use the settings' connection. cdsGridBeall has no structure until CopyStructure
// runs.
TGridBeallCore::TGridBeallCore(TGridSettingsCore* settings, TMerkantRutinsCore* rutins,
                               QObject* parent)
    : QObject(parent), settings_(settings), rutins_(rutins)
{
    msqGridBeall = new platform::MsQuery(this);
    msqGridBeall->setObjectName(QStringLiteral("msqGridBeall"));
    msqGridBeall->setConnection(settings->connection());
    msqStructure = new platform::MsQuery(this);
    msqStructure->setObjectName(QStringLiteral("msqStructure"));
    msqStructure->setConnection(settings->connection());
    cdsGridBeall = new platform::MemTable(this);
    cdsGridBeall->setObjectName(QStringLiteral("cdsGridBeall"));
}

TGridBeallCore::~TGridBeallCore() = default;

QString TGridBeallCore::OwnKey()
{
    return QStringLiteral("fGlobalGridBeall") + QStringLiteral("wwdbgGridBeall");
}

void TGridBeallCore::readRows(const QString& key)
{
    // Closed before the SQL and parameter change.
    msqGridBeall->close();
    msqGridBeall->setSQL(kRowsOfKey);
    msqGridBeall->setParam(QStringLiteral("WG_GRIDNEV"), key);
    // Rows appended, posted and deleted here are written to the table at once.
    msqGridBeall->setReadOnly(false);
    msqGridBeall->setUpdatingTable(QStringLiteral("WWGRIDS"));
    msqGridBeall->setKeyFields({QStringLiteral("WG_ID")});
    msqGridBeall->open();
}

void TGridBeallCore::writeRow(const QString& sql,
                              const std::vector<std::pair<QString, QVariant>>& params)
{
    // Uses the same connection on which Mentes starts its transaction.
    platform::MsCommand command;
    command.setConnection(settings_->connection());
    command.setCommandText(sql);
    for (const auto& [name, value] : params)
        command.setParam(name, value);
    command.execute();
}

void TGridBeallCore::GridBeallMegnyit(GridRef* settings, GridRef* target, const QString& key)
{
    settingsGrid = settings;
    targetGrid = target;
    targetKey = key;
    GridBeallElokeszit();
    // The settings grid's header is loaded under OwnKey before syncing and again afterwards in
    // either branch. If syncing changed the stored rows under OwnKey, those rows are edited (mode
    // 1); otherwise the target's rows are (mode 0).
    settings_->GridFejlecBetolt(settingsGrid, OwnKey(), {}, 999);
    if (GridMezokSzinkron(settingsGrid, OwnKey())) {
        mode = 1;
        settings_->GridFejlecBetolt(settingsGrid, OwnKey(), {}, 999);
        GridBeallBetolt(settingsGrid, OwnKey());
    } else {
        mode = 0;
        settings_->GridFejlecBetolt(settingsGrid, OwnKey(), {}, 999);
        GridBeallBetolt(targetGrid, targetKey);
    }
}

void TGridBeallCore::GridBeallElokeszit()
{
    msqStructure->close();
    // "top(0)" is SQL Server's; the condition alone gives no row on an embedded database too.
    QString structure = structureSql;
    if (msqStructure->connection() &&
        msqStructure->connection()->dialect() == platform::SqlDialect::Sqlite)
        structure.remove(QStringLiteral("top(0) "), Qt::CaseInsensitive);
    msqStructure->setSQL(structure);
    msqStructure->open();
    // The temp table is rebuilt only when a name is set and rutins_ exists. The error text from
    // the drop is not examined.
    if (!tempTableName.isEmpty() && rutins_) {
        QString error;
        rutins_->DropTempTable(tempTableName, error);
        rutins_->CreateTableFromDataSet(msqStructure, tempTableName, true);
    }
    // An active table is emptied and keeps its structure; otherwise it takes msqStructure's
    // structure.
    if (cdsGridBeall->active())
        cdsGridBeall->emptyDataSet();
    else
        CopyStructure(msqStructure, cdsGridBeall, true);
}

bool TGridBeallCore::GridMezokSzinkron(GridRef* grid, const QString& key)
{
    DataSet* data = grid ? grid->gridDataSet() : nullptr;
    if (!data || data->fieldCount() == 0) {
        // Without fields every stored row would look obsolete: nothing is touched.
        vanUjMezo = false;
        return false;
    }
    bool changed = false;
    readRows(key);
    // With no stored rows, default rows are created through the settings object and then read
    // again.
    if (msqGridBeall->isEmpty()) {
        settings_->GridBufferLetrehoz();
        settings_->GridFejlecAlap(grid, key);
        readRows(key);
    }
    // New rows are numbered after the existing ones. With 8 stored rows and 2 new fields, they get
    // WG_SORREND 9 and 10.
    int n = msqGridBeall->recordCount();
    platform::LocateOptions anyCase;
    anyCase.caseInsensitive = true;
    for (int i = 0; i < data->fieldCount(); ++i) {
        const QString name = data->field(i).fieldName();
        // Case-insensitive, so field "Name" matches a stored "NAME" and is not appended.
        if (msqGridBeall->locate({QStringLiteral("WG_MEZO")}, {name}, anyCase))
            continue;
        ++n;
        DataSet& q = *msqGridBeall;
        // A new field's row uses the field name as its caption, width 10, WG_LATHATO and WG_VEDETT
        // "F" and WG_JOG 1. It is posted straight to WWGRIDS.
        q.append();
        q.fieldByName(QStringLiteral("WG_GRIDNEV")).setAsString(key);
        q.fieldByName(QStringLiteral("WG_SORREND")).setAsInteger(n);
        q.fieldByName(QStringLiteral("WG_MEZO")).setAsString(name);
        q.fieldByName(QStringLiteral("WG_CIMKE")).setAsString(name);
        q.fieldByName(QStringLiteral("WG_HOSSZ")).setAsInteger(10);
        q.fieldByName(QStringLiteral("WG_LATHATO")).setAsString(QStringLiteral("F"));
        q.fieldByName(QStringLiteral("WG_VEDETT")).setAsString(QStringLiteral("F"));
        q.fieldByName(QStringLiteral("WG_JOG")).setAsInteger(1);
        q.post();
        changed = true;
    }
    // Read again so the delete pass sees the appended rows in sort order.
    readRows(key);
    msqGridBeall->first();
    // The loop advances only past a kept row; after deleteRecord, the row now at the cursor is
    // tested.
    while (!msqGridBeall->eof()) {
        // The field search ignores letter case, and so does the keep test: a field renamed only
        // in letter case keeps its row.
        if (data->findField(str(*msqGridBeall, "WG_MEZO"))) {
            msqGridBeall->next();
        } else {
            msqGridBeall->deleteRecord();
            changed = true;
        }
    }
    msqGridBeall->first();
    // Mirrors the return value; it is false as well for a dataset without fields.
    vanUjMezo = changed;
    return changed;
}

void TGridBeallCore::copyRowsToEditingTable(bool newStructure)
{
    // A new structure is copied over; otherwise the existing table is emptied. All records are
    // then copied.
    if (newStructure || !cdsGridBeall->active())
        CopyStructure(msqGridBeall, cdsGridBeall, true);
    else
        cdsGridBeall->emptyDataSet();
    CopyRecords(msqGridBeall, cdsGridBeall);
}

void TGridBeallCore::GridBeallBetolt(GridRef* grid, const QString& key)
{
    editGrid = grid;
    editKey = key;
    // Pending deletions from an earlier load are dropped.
    deletedIds_.clear();
    // When syncing changed the stored rows, they are copied as they are and the dictionary is
    // skipped.
    if (GridMezokSzinkron(grid, key)) {
        copyRowsToEditingTable(true);
        rememberLoaded();
        return;
    }
    // Read again because GridMezokSzinkron returns early without reading when the dataset has no
    // fields.
    readRows(key);
    copyRowsToEditingTable(false);
    settings_->MezoMegnevNyit();
    platform::MemTable& t = *cdsGridBeall;
    editEveryRow(t, [&] {
        // Only rows whose caption still equals the field name, as GridMezokSzinkron writes them,
        // take dictionary values.
        if (str(t, "WG_MEZO") == str(t, "WG_CIMKE"))
            dictionaryIntoRow();
    });
    rememberLoaded();
}

void TGridBeallCore::rememberLoaded()
{
    // The snapshot is keyed by WG_ID with values in field order, and NULL is stored as an invalid
    // QVariant. Rows without an id are skipped, so Mentes never updates them.
    loaded_.clear();
    platform::MemTable& t = *cdsGridBeall;
    const platform::Field& id = t.fieldByName(QStringLiteral("WG_ID"));
    for (t.first(); !t.eof(); t.next()) {
        if (id.isNull())
            continue;
        QVariantList values;
        for (int i = 0; i < t.fieldCount(); ++i)
            values << (t.field(i).isNull() ? QVariant() : t.field(i).value());
        loaded_.insert(id.asInteger(), values);
    }
    t.first();
}

void TGridBeallCore::Mentes()
{
    platform::MemTable& t = *cdsGridBeall;
    if (!t.active())
        return;
    // A pending edit is posted so it is part of the comparison.
    if (t.state() != DataSet::State::Browse)
        t.post();
    platform::Field& id = t.fieldByName(QStringLiteral("WG_ID"));
    // Each row: the columns whose value differs from what the dialog loaded.
    std::vector<std::pair<QString, std::vector<std::pair<QString, QVariant>>>> updates;
    for (t.first(); !t.eof(); t.next()) {
        if (id.isNull())
            continue;
        // An id missing from the snapshot gives an empty list, so every field fails the i <
        // loaded.size() test and is written.
        const QVariantList loaded = loaded_.value(id.asInteger());
        QStringList sets;
        std::vector<std::pair<QString, QVariant>> params;
        for (int i = 0; i < t.fieldCount(); ++i) {
            const platform::Field& f = t.field(i);
            // The key field is recognised by address and never written.
            if (&f == &id)
                continue;
            const QVariant now = f.isNull() ? QVariant() : f.value();
            const QVariant before = loaded.value(i);
            // Validity is compared as well, so a change from NULL to a value, or back, counts as a
            // change.
            if (i < loaded.size() && now.isValid() == before.isValid() && now == before)
                continue;
            // Parameters are named by field index: field 3 becomes :P3.
            const QString param = QStringLiteral("P%1").arg(i);
            sets << SqlColumnName(f.fieldName()) + QStringLiteral(" = :") + param;
            params.emplace_back(param, now);
        }
        // Unchanged rows produce no statement.
        if (sets.isEmpty())
            continue;
        params.emplace_back(QStringLiteral("WG_ID"), id.asInteger());
        updates.emplace_back(QStringLiteral("update WWGRIDS set ") +
                                 sets.join(QStringLiteral(", ")) +
                                 QStringLiteral(" where WG_ID = :WG_ID"),
                             std::move(params));
    }
    // All statements are built before the transaction, so the table's cursor is not used while
    // writing.
    t.first();

    platform::MsConnection* c = settings_->connection();
    // Updates run first, then deletes, all in one transaction. On any exception it is rolled back
    // and the exception rethrown, leaving deletedIds_ and the snapshot as they were.
    c->startTransaction();
    try {
        for (const auto& [sql, params] : updates)
            writeRow(sql, params);
        for (const qint64 gone : deletedIds_)
            writeRow(kDeleteRow, {{QStringLiteral("WG_ID"), gone}});
        c->commit();
    } catch (...) {
        try {
            c->rollback();
        } catch (...) {
            // The statement's own error is the one worth reporting.
        }
        throw;
    }
    // After the commit, the next save sends only changes made from here on.
    deletedIds_.clear();
    rememberLoaded();
}

void TGridBeallCore::Ujrasorszamoz()
{
    platform::MemTable& t = *cdsGridBeall;
    if (!t.active() || t.isEmpty())
        return;
    if (t.state() != DataSet::State::Browse)
        t.post();
    // Renumbers WG_SORREND from 1 in the order of the current values, with NULL counted as 0.
    // Equal values keep table order. Example: values 5, NULL, 5, 2 become 3, 1, 4, 2.
    struct Row {
        int order;
        int position;
    };
    std::vector<Row> rows;
    for (t.first(); !t.eof(); t.next()) {
        const platform::Field& f = t.fieldByName(QStringLiteral("WG_SORREND"));
        rows.push_back({f.isNull() ? 0 : int(f.asInteger()), t.recNo()});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.order < b.order; });
    int next = 0;
    for (const Row& r : rows) {
        // Each row is revisited by the record number captured before sorting.
        t.setRecNo(r.position);
        t.edit();
        t.fieldByName(QStringLiteral("WG_SORREND")).setAsInteger(++next);
        t.post();
    }
    t.first();
}

void TGridBeallCore::OsszLathato(bool visible)
{
    platform::MemTable& t = *cdsGridBeall;
    editEveryRow(t, [&] {
        t.fieldByName(QStringLiteral("WG_LATHATO"))
            .setAsString(visible ? QStringLiteral("T") : QStringLiteral("F"));
    });
}

void TGridBeallCore::SorTorles()
{
    platform::MemTable& t = *cdsGridBeall;
    if (!t.active() || t.isEmpty())
        return;
    // A pending edit is discarded, not posted, before the delete.
    if (t.state() != DataSet::State::Browse)
        t.cancel();
    const platform::Field& id = t.fieldByName(QStringLiteral("WG_ID"));
    // Only rows that have a WG_ID are queued for deletion from WWGRIDS. Rows without one are just
    // removed from the table.
    if (!id.isNull())
        deletedIds_ << id.asInteger();
    t.deleteRecord();
}

void TGridBeallCore::AlapFromSql()
{
    // Reloads the stored rows, discarding unsaved edits and queued deletions. Does nothing before
    // a grid has been loaded.
    if (editGrid)
        GridBeallBetolt(editGrid, editKey);
}

void TGridBeallCore::FeltoltesAlapadatokkal()
{
    // Unlike the load, every row takes dictionary values, whatever its caption.
    platform::MemTable& t = *cdsGridBeall;
    settings_->MezoMegnevNyit();
    editEveryRow(t, [&] { dictionaryIntoRow(); });
}

void TGridBeallCore::dictionaryIntoRow()
{
    platform::MemTable& t = *cdsGridBeall;
    MezoMegnevSor row;
    // A field the dictionary does not know leaves the row unchanged.
    if (!settings_->MezoMegnevOlvas(str(t, "WG_MEZO"), row))
        return;
    QString caption = str(t, "WG_CIMKE");
    platform::Field& width = t.fieldByName(QStringLiteral("WG_HOSSZ"));
    QVariant shownWidth = width.isNull() ? QVariant() : width.value();
    // The current caption and width, with a NULL width as an invalid QVariant, are handed in, and
    // whatever dialogCaption leaves in them is written back.
    row.dialogCaption(caption, shownWidth);
    t.fieldByName(QStringLiteral("WG_CIMKE")).setAsString(caption);
    width.setValue(shownWidth);
}

void TGridBeallCore::FeltoltesForrasTablabol()
{
    // Takes values from the edited grid's dataset fields; rows whose field is not in the dataset
    // are left alone.
    DataSet* data = editGrid ? editGrid->gridDataSet() : nullptr;
    if (!data)
        return;
    platform::MemTable& t = *cdsGridBeall;
    editEveryRow(t, [&] {
        const platform::Field* f = data->findField(str(t, "WG_MEZO"));
        if (!f)
            return;
        t.fieldByName(QStringLiteral("WG_CIMKE")).setAsString(f->displayLabel());
        // Widths are capped at 50, so a display width of 80 is stored as 50, and the order becomes
        // the field's index plus 1.
        t.fieldByName(QStringLiteral("WG_HOSSZ")).setAsInteger(std::min(f->displayWidth(), 50));
        t.fieldByName(QStringLiteral("WG_SORREND")).setAsInteger(f->index() + 1);
    });
}

bool TGridBeallCore::Kereso(const QString& text)
{
    platform::MemTable& t = *cdsGridBeall;
    // Returns false for an inactive table or empty text. Otherwise it searches WG_MEZO first and
    // then WG_CIMKE, ignoring letter case and matching partial keys.
    if (!t.active() || text.isEmpty())
        return false;
    platform::LocateOptions o;
    o.caseInsensitive = true;
    o.partialKey = true;
    return t.locate({QStringLiteral("WG_MEZO")}, {text}, o) ||
           t.locate({QStringLiteral("WG_CIMKE")}, {text}, o);
}
