#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

class GridRef;
class TGridSettingsCore;
class TGridFontStore;

namespace platform {
class DataSet;
class MemTable;
} // namespace platform

// The export dispatcher the popup's export item calls (with ExportFormat and ExportDataSet set).
using GridExportHandler = std::function<void()>;
void SetGridExportHandler(GridExportHandler handler); // empty: the default (tells it is missing)
void GridDataExport();

// The grid popup's actions without windows: the popup context, the dispatcher that runs every
// step whose keyword an action text contains, and the prompt records of the value prompt.
// Steps that open a window go to the handlers the window layer sets.
class TGridMenuCore : public QObject {
    Q_OBJECT
public:
    TGridMenuCore(TGridSettingsCore* settings, TGridFontStore* fonts, QObject* parent = nullptr);
    ~TGridMenuCore() override;

    // Popup context, filled by the grid that opens the popup.
    GridRef* GridMenuGrid = nullptr;
    const QObject* GridMenuTulaj = nullptr; // owner form: its name is the key prefix
    QString GridMenuElotag;                 // key prefix when there is no owner
    QString GridMenuUtotag;                 // key suffix
    QString GridMenuVedettLista;            // read-only list for loading the columns
    QString GridMenuAkcio;                  // the last action text

    // Prompt records: GRIDNEV, MEZONEV, MEZOCAP, MEZOTIP, MEZOERTEKS, MEZOERTEKF, MEZOERTEKT.
    platform::MemTable* cdsKereso = nullptr;

    // Window steps.
    std::function<void(GridRef* grid, const QString& key)> headerDialog; // modal
    std::function<void(GridRef* grid)> fontDialog;                       // modal
    std::function<void(GridRef* grid, const QString& key)> valuePrompt;  // modal, record current

    // A popup item was clicked: sender is the item (its name in upper case is the action).
    void miFejBeallGlobalClick(const QObject* sender);
    void GridMenuMuvelet(const QString& action, GridRef* grid, const QString& readOnlyList,
                         const QString& suffix, QString prefix, const QObject* owner);
    static QString GridKey(const QString& prefix, GridRef* grid, const QString& suffix);

    void KeresoTablaLetrehoz();
    // Finds or makes the prompt record of the grid's current field; false when the grid is no
    // text-list grid, its dataset is closed or no field is current.
    bool KeresoRekord(GridRef* grid, const QString& key);
    // Answers of the prompt on the current record: a text (empty deletes the record), or a date
    // (invalid deletes it).
    void KeresoSzoveg(const QString& text);
    void KeresoDatum(const QDateTime& value);

    // Date-time numbers: days since 1899-12-30 with the time as the fraction.
    static double DateTimeToNumber(const QDateTime& value);
    static QDateTime NumberToDateTime(double value);

private:
    TGridSettingsCore* settings_;
    TGridFontStore* fonts_;
};
