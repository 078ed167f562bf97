/*
 * Keeps the cell and title fonts of grids in one local XML table file, with one row per
 * workstation, user right code, form and grid. Saving loads the whole file into cdsGridFont, or
 * creates the empty table when there is no file. It then filters to the grid's key, edits or
 * appends that row, and writes every row back. Loading reads the file, filters to the key and lays
 * the stored fonts over the grid's present ones. Loading switches the filter off again on every
 * exit; saving leaves it on.
 */
#include "grids/GridFontStore.h"

#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "runtime/Globals.h"

#include <QDir>
#include <QFileInfo>

using platform::FieldType;

namespace {
// Wraps the value in single quotes and doubles each inner quote, so O'Neil becomes 'O''Neil' and
// can stand inside a filter expression.
QString quoted(const QString& value)
{
    QString v = value;
    return u'\'' + v.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Builds a font from three named fields of the current row, starting from the present font. An
// empty name gives Arial. A null or out-of-range size gives 10, so 0 or 72 both become 10. Stored
// style flags are added to the present ones and never cleared.
GridFontInfo storedFont(platform::MemTable& t, const char* name, const char* size,
                        const char* style, const GridFontInfo& present)
{
    GridFontInfo f = present;
    f.name = t.fieldByName(QString::fromLatin1(name)).asString();
    if (f.name.isEmpty())
        f.name = QStringLiteral("Arial");
    const platform::Field& s = t.fieldByName(QString::fromLatin1(size));
    const int points = s.isNull() ? 0 : int(s.asInteger());
    f.size = points < 1 || points > 50 ? 10 : points;
    const platform::Field& st = t.fieldByName(QString::fromLatin1(style));
    f.style = TGridFontStore::AddStyleFlags(present.style, st.isNull() ? 0 : int(st.asInteger()));
    return f;
}
} // namespace

TGridFontStore::TGridFontStore(QObject* parent) : QObject(parent)
{
    cdsGridFont = new platform::MemTable(this);
    cdsGridFont->setObjectName(QStringLiteral("cdsGridFont"));
}

TGridFontStore::~TGridFontStore() = default;

QString TGridFontStore::FileName()
{
    return ProgramDir + QStringLiteral("GRIDS") + QDir::separator() +
           QStringLiteral("gridfont.xml");
}

QString TGridFontStore::RowFilter(const QString& form, const QString& grid)
{
    return QStringLiteral(" TERMINAL = ") + quoted(TerminalName) + QStringLiteral(" and FELH = ") +
           quoted(QString::number(FelhJog)) + QStringLiteral(" and FORM = ") + quoted(form) +
           QStringLiteral(" and GRID = ") + quoted(grid);
}

// Takes the stored sum apart greedily from the largest flag. For example, stored 13 takes 8 and
// then 4, skips 2 and takes 1, so with present 2 the result is 15. Any stored value of 15 or more
// sets all four flags, and zero or a negative value adds none.
int TGridFontStore::AddStyleFlags(int present, int stored)
{
    int rest = stored;
    int style = present;
    for (const int flag : {StyleStrikeOut, StyleUnderline, StyleItalic, StyleBold}) {
        if (rest >= flag) {
            rest -= flag;
            style |= flag;
        }
    }
    return style;
}

void TGridFontStore::GridBetuTablaLetrehoz()
{
    platform::MemTable& t = *cdsGridFont;
    // An open table is emptied and closed first, and filter, fields, definitions and indexes are
    // all cleared, so the ten fields below are built from nothing.
    if (t.active()) {
        t.emptyDataSet();
        t.close();
    }
    t.setFiltered(false);
    t.setFilter({});
    t.clearFields();
    t.clearFieldDefs();
    t.clearIndexDefs();
    t.setIndexFieldNames({});
    t.addFieldDef(QStringLiteral("TERMINAL"), FieldType::String, 50);
    t.addFieldDef(QStringLiteral("FELH"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("FORM"), FieldType::String, 50);
    t.addFieldDef(QStringLiteral("GRID"), FieldType::String, 50);
    t.addFieldDef(QStringLiteral("FONTNAME"), FieldType::String, 50);
    t.addFieldDef(QStringLiteral("FONTSIZE"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("FONTSTYLE"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("TITLEFONTNAME"), FieldType::String, 50);
    t.addFieldDef(QStringLiteral("TITLEFONTSIZE"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("TITLEFONTSTYLE"), FieldType::Integer);
    t.createDataSet();
}

void TGridFontStore::ensureFolder()
{
    const QString folder = ProgramDir + QStringLiteral("GRIDS");
    // mkpath also succeeds when the folder already exists; only a failure to create it raises an
    // error naming the folder.
    if (!QDir().mkpath(folder))
        throw platform::Error(QStringLiteral("A(z) %1 mappa nem hozható létre!").arg(folder));
}

void TGridFontStore::GridBetuMent(GridRef* grid, const QString& form)
{
    if (!grid)
        return;
    ensureFolder();
    const QString file = FileName();
    platform::MemTable& t = *cdsGridFont;
    // The whole file is loaded, not just this key's row, because the save below rewrites every
    // key's rows.
    if (QFileInfo::exists(file)) {
        t.setFiltered(false);
        t.loadFromFile(file); // an unreadable file is not overwritten: its error goes up
    } else {
        GridBetuTablaLetrehoz();
    }
    try {
        t.setFiltered(false);
        t.setFilter(RowFilter(form, grid->gridName()));
        t.setFiltered(true);
        // Several rows under one key are all deleted, so the append below leaves exactly one. Each
        // pass deletes the first row of the filtered view until no matching row is left.
        if (t.recordCount() > 1) {
            while (!t.isEmpty()) {
                t.first();
                t.deleteRecord();
            }
        }
        platform::LocateOptions o;
        o.caseInsensitive = true;
        // Matches the four key fields without regard to case, with the user right code compared as
        // its number text. A found row is edited; otherwise a new row is appended.
        if (t.locate({QStringLiteral("TERMINAL"), QStringLiteral("FELH"), QStringLiteral("FORM"),
                      QStringLiteral("GRID")},
                     {TerminalName, QString::number(FelhJog), form, grid->gridName()}, o))
            t.edit();
        else
            t.append();
        const GridFontInfo cell = grid->cellFont();
        const GridFontInfo title = grid->titleFont();
        // The key fields are written again, so an edited row takes the spelling of the present
        // call.
        t.fieldByName(QStringLiteral("TERMINAL")).setAsString(TerminalName);
        t.fieldByName(QStringLiteral("FELH")).setAsInteger(FelhJog);
        t.fieldByName(QStringLiteral("FORM")).setAsString(form);
        t.fieldByName(QStringLiteral("GRID")).setAsString(grid->gridName());
        t.fieldByName(QStringLiteral("FONTNAME")).setAsString(cell.name);
        t.fieldByName(QStringLiteral("FONTSIZE")).setAsInteger(cell.size);
        t.fieldByName(QStringLiteral("FONTSTYLE")).setAsInteger(cell.style);
        t.fieldByName(QStringLiteral("TITLEFONTNAME")).setAsString(title.name);
        t.fieldByName(QStringLiteral("TITLEFONTSIZE")).setAsInteger(title.size);
        t.fieldByName(QStringLiteral("TITLEFONTSTYLE")).setAsInteger(title.style);
        t.post();
    } catch (...) {
        // On any failure a pending edit or insert is cancelled. The file is still saved, including
        // any duplicate rows already deleted, before the error is rethrown.
        if (t.state() != platform::DataSet::State::Browse &&
            t.state() != platform::DataSet::State::Inactive)
            t.cancel();
        t.saveToFile(file, platform::MemTable::FileFormat::Xml);
        throw;
    }
    t.saveToFile(file, platform::MemTable::FileFormat::Xml);
}

void TGridFontStore::GridBetuBetolt(GridRef* grid, const QString& form)
{
    if (!grid)
        return;
    ensureFolder();
    const QString file = FileName();
    // Without a file no font changes and cdsGridFont keeps whatever it held.
    if (!QFileInfo::exists(file))
        return;
    platform::MemTable& t = *cdsGridFont;
    t.setFiltered(false);
    try {
        t.loadFromFile(file);
        t.setFilter(RowFilter(form, grid->gridName()));
        t.setFiltered(true);
        // Only the first matching row is applied.
        if (!t.isEmpty()) {
            t.first();
            grid->setCellFont(storedFont(t, "FONTNAME", "FONTSIZE", "FONTSTYLE", grid->cellFont()));
            grid->setTitleFont(storedFont(t, "TITLEFONTNAME", "TITLEFONTSIZE", "TITLEFONTSTYLE",
                                          grid->titleFont()));
        }
    } catch (...) {
        // The filter is switched off on failure as on success, so the table again exposes all of
        // its rows.
        t.setFiltered(false);
        throw;
    }
    t.setFiltered(false);
}
