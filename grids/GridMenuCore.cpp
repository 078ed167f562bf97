/*
 * Runs the grid popup's actions without windows. A click takes the action name from the clicked
 * item and passes the popup context to GridMenuMuvelet. That method builds the key from the owner
 * name, grid name and suffix. It then runs, in a fixed order, every step whose keyword the action
 * text contains, so one text can combine steps. Header and font steps go to the settings core and
 * the font store. Window steps go to the handler functions and are skipped when a handler is
 * unset. The value prompt keeps a record per field name in cdsKereso, holding the value as text,
 * number or memo according to its kind letter.
 */
#include "grids/GridMenuCore.h"

#include "grids/GridFontStore.h"
#include "grids/GridRef.h"
#include "grids/GridSettingsCore.h"
#include "platform/memtable/MemTable.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"

#include <cmath>
#include <utility>
#include <vector>

using platform::DataSet;
using platform::FieldType;

namespace {
// A function-local static, so the handler exists on first use whatever the order of static
// initialisation.
GridExportHandler& exportHandler()
{
    static GridExportHandler h;
    return h;
}
const QDate kDayZero(1899, 12, 30);

// For the time of an export from the grid, the fields show what the grid shows: the columns it
// hides (stored layout or rights) are hidden fields, and its captions are their display labels.
// The fields' own values come back afterwards, whatever the export did.
class GridViewOnFields {
public:
    explicit GridViewOnFields(GridRef& grid) : ds_(*grid.gridDataSet())
    {
        for (int i = 0; i < ds_.fieldCount(); ++i) {
            platform::Field& f = ds_.field(i);
            // Visibility and label are saved for every field before any is changed. A hidden field
            // keeps its own label.
            saved_.push_back({f.visible(), f.displayLabel()});
            const bool shown = grid.showsField(f);
            f.setVisible(shown);
            if (shown)
                f.setDisplayLabel(grid.fieldColumn(f).caption);
        }
    }
    ~GridViewOnFields()
    {
        // Restores by index, bounded by both counts in case the dataset's field count changed
        // during the export.
        for (int i = 0; i < ds_.fieldCount() && i < int(saved_.size()); ++i) {
            ds_.field(i).setVisible(saved_[size_t(i)].first);
            ds_.field(i).setDisplayLabel(saved_[size_t(i)].second);
        }
    }
    GridViewOnFields(const GridViewOnFields&) = delete;
    GridViewOnFields& operator=(const GridViewOnFields&) = delete;

private:
    DataSet& ds_;
    std::vector<std::pair<bool, QString>> saved_;
};
} // namespace

void SetGridExportHandler(GridExportHandler handler)
{
    // Storing an empty function brings back the default message, because GridDataExport tests the
    // handler before calling it.
    exportHandler() = std::move(handler);
}

void GridDataExport()
{
    if (exportHandler())
        exportHandler()();
    else
        EMsgShow(QStringLiteral("Az adatok exportálása ebben a programban nem érhető el!"));
}

TGridMenuCore::TGridMenuCore(TGridSettingsCore* settings, TGridFontStore* fonts, QObject* parent)
    : QObject(parent), settings_(settings), fonts_(fonts)
{
    cdsKereso = new platform::MemTable(this);
    cdsKereso->setObjectName(QStringLiteral("cdsKereso"));
}

TGridMenuCore::~TGridMenuCore() = default;

QString TGridMenuCore::GridKey(const QString& prefix, GridRef* grid, const QString& suffix)
{
    return prefix + (grid ? grid->gridName() : QString()) + suffix;
}

void TGridMenuCore::miFejBeallGlobalClick(const QObject* sender)
{
    // Only a QAction sender updates the action text. Any other sender, or none, repeats the last
    // action. Nothing runs without an action, a grid and an owner.
    if (sender && sender->inherits("QAction"))
        GridMenuAkcio = sender->objectName().toUpper();
    if (GridMenuAkcio.isEmpty() || !GridMenuGrid || !GridMenuTulaj)
        return;
    GridMenuMuvelet(GridMenuAkcio, GridMenuGrid, GridMenuVedettLista, GridMenuUtotag,
                    GridMenuElotag, GridMenuTulaj);
}

void TGridMenuCore::GridMenuMuvelet(const QString& actionText, GridRef* grid,
                                    const QString& readOnlyList, const QString& suffix,
                                    QString prefix, const QObject* owner)
{
    if (!grid)
        return;
    // The owner's object name replaces the prefix argument. From a popup click the owner is always
    // set, so GridMenuElotag is only used by direct callers that pass no owner.
    if (owner)
        prefix = owner->objectName();
    const QString action = actionText.toUpper();
    const QString key = prefix + grid->gridName() + suffix;
    // Keywords are matched as substrings of the upper-cased text. For example, FEJMENT_BETUMENT
    // runs both the header save and the font save.
    auto has = [&action](const char* word) { return action.contains(QLatin1String(word)); };

    if (has("FEJBEALL")) {
        if (headerDialog)
            headerDialog(grid, key);
        // The columns are reloaded after the header dialog, or even without one, with an empty
        // read-only list.
        settings_->GridFejlecBetolt(grid, key, {}, 999);
    }
    if (has("FEJBETOLT"))
        settings_->GridFejlecBetolt(grid, key, readOnlyList, 999);
    if (has("FEJFELTOLT"))
        settings_->GridFejlecFeltolt(grid, key, {}, false, true, {});
    if (has("FEJMENT"))
        settings_->GridFejlecMent(grid, key);
    if (has("BETUBEALL") && fontDialog)
        fontDialog(grid);
    // The font store receives the prefix as its form name, not the full key, since font rows keep
    // form and grid name in separate fields.
    if (has("BETUBETOLT"))
        fonts_->GridBetuBetolt(grid, prefix);
    if (has("BETUMENT"))
        fonts_->GridBetuMent(grid, prefix);
    if (has("DATAEXPORT") && grid->gridKind() == GridKind::TextList && grid->gridDataSet() &&
        grid->gridDataSet()->active()) {
        ExportFormat.clear();
        ExportDataSet = grid->gridDataSet();
        // The view object holds the grid's visibility and captions on the fields until the end of
        // this block, so they are restored even if the export throws.
        GridViewOnFields view(*grid);
        GridDataExport();
    }
    // The prompt opens only when the record could be found or made and a prompt handler is set.
    if (has("MEZOSZURO") && KeresoRekord(grid, key) && valuePrompt)
        valuePrompt(grid, key);
}

void TGridMenuCore::KeresoTablaLetrehoz()
{
    platform::MemTable& t = *cdsKereso;
    t.resetStructure();
    t.addFieldDef(QStringLiteral("GRIDNEV"), FieldType::String, 100);
    t.addFieldDef(QStringLiteral("MEZONEV"), FieldType::String, 50);
    t.addFieldDef(QStringLiteral("MEZOCAP"), FieldType::String, 50);
    t.addFieldDef(QStringLiteral("MEZOTIP"), FieldType::String, 1);
    t.addFieldDef(QStringLiteral("MEZOERTEKS"), FieldType::String, 250);
    t.addFieldDef(QStringLiteral("MEZOERTEKF"), FieldType::Float);
    t.addFieldDef(QStringLiteral("MEZOERTEKT"), FieldType::Memo);
    t.createDataSet();
}

double TGridMenuCore::DateTimeToNumber(const QDateTime& value)
{
    // Whole days come from day zero, and the time of day is the fraction, added for non-negative
    // days and subtracted otherwise. For example, 1900-01-01 12:00 gives 2.5 and 1899-12-29 06:00
    // gives -1.25.
    const double days = double(kDayZero.daysTo(value.date()));
    const double part = value.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + part : days - part;
}

QDateTime TGridMenuCore::NumberToDateTime(double value)
{
    // Truncation toward zero gives the day and the absolute fraction gives the time, so -1.25
    // returns 1899-12-29 06:00. A fraction that rounds to a full day wraps to midnight of the same
    // day.
    const double whole = std::trunc(value);
    const double part = std::fabs(value - whole);
    return QDateTime(
        kDayZero.addDays(qint64(whole)),
        QTime::fromMSecsSinceStartOfDay(int(std::llround(part * 86400000.0)) % 86400000));
}

bool TGridMenuCore::KeresoRekord(GridRef* grid, const QString& key)
{
    if (!grid || grid->gridKind() != GridKind::TextList)
        return false;
    DataSet* data = grid->gridDataSet();
    platform::Field* field = grid->currentField();
    if (!data || !data->active() || !field)
        return false;
    const QString name = field->fieldName();
    if (!cdsKereso->active())
        KeresoTablaLetrehoz();
    platform::LocateOptions o;
    o.caseInsensitive = true;
    // An existing record with this field name is reused whatever its GRIDNEV, so an earlier answer
    // for the field stays.
    if (cdsKereso->locate({QStringLiteral("MEZONEV")}, {name}, o))
        return true;
    platform::MemTable& t = *cdsKereso;
    t.append();
    t.fieldByName(QStringLiteral("GRIDNEV")).setAsString(key);
    t.fieldByName(QStringLiteral("MEZONEV")).setAsString(name);
    t.fieldByName(QStringLiteral("MEZOCAP")).setAsString(field->displayLabel());
    // Every record starts as kind S holding the field's text. The branches below replace the kind
    // for date, integer, float and memo fields, and other types stay S. A null value leaves
    // MEZOERTEKF empty.
    t.fieldByName(QStringLiteral("MEZOTIP")).setAsString(QStringLiteral("S"));
    t.fieldByName(QStringLiteral("MEZOERTEKS")).setAsString(field->asString());
    const FieldType type = field->dataType();
    platform::Field& kind = t.fieldByName(QStringLiteral("MEZOTIP"));
    platform::Field& number = t.fieldByName(QStringLiteral("MEZOERTEKF"));
    if (platform::isDateTimeType(type)) {
        kind.setAsString(QStringLiteral("D"));
        if (!field->isNull()) {
            QDateTime v = field->asDateTime();
            // A time-only field is placed on day zero, so its number is just the fraction of the
            // day, such as 0.5 for noon.
            if (type == FieldType::Time)
                v = QDateTime(kDayZero, field->value().toTime());
            number.setAsFloat(DateTimeToNumber(v));
        }
    } else if (type == FieldType::Integer) {
        kind.setAsString(QStringLiteral("I"));
        if (!field->isNull())
            number.setAsFloat(double(field->asInteger()));
    } else if (type == FieldType::Float) {
        kind.setAsString(QStringLiteral("F"));
        if (!field->isNull())
            number.setAsFloat(field->asFloat());
    } else if (type == FieldType::Memo) {
        kind.setAsString(QStringLiteral("T"));
        t.fieldByName(QStringLiteral("MEZOERTEKT")).setAsString(field->asString());
    }
    t.post();
    return true;
}

void TGridMenuCore::KeresoSzoveg(const QString& text)
{
    platform::MemTable& t = *cdsKereso;
    // Works on the current record, which KeresoRekord left on the field's record. An empty text
    // deletes that record.
    if (!t.active() || t.isEmpty())
        return;
    if (text.isEmpty()) {
        t.deleteRecord();
        return;
    }
    const QString kind = t.fieldByName(QStringLiteral("MEZOTIP")).asString();
    t.edit();
    if (kind == QLatin1String("I") || kind == QLatin1String("F"))
        t.fieldByName(QStringLiteral("MEZOERTEKF")).setAsFloat(StrToNumber(text, false));
    else
        t.fieldByName(QStringLiteral("MEZOERTEKS")).setAsString(text);
    t.post();
}

void TGridMenuCore::KeresoDatum(const QDateTime& value)
{
    platform::MemTable& t = *cdsKereso;
    if (!t.active() || t.isEmpty())
        return;
    if (!value.isValid()) {
        t.deleteRecord();
        return;
    }
    t.edit();
    // A valid date is stored only as its day number; an invalid one deletes the record.
    t.fieldByName(QStringLiteral("MEZOERTEKF")).setAsFloat(DateTimeToNumber(value));
    t.post();
}
