#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

class GridRef;
class TGridSettingsCore;
class TMerkantRutinsCore;

namespace platform {
class MemTable;
class MsQuery;
} // namespace platform

// The grid header settings dialog without its window: the stored rows of a grid brought in line
// with its dataset's fields, the editing table the dialog shows, and the dialog's commands (save,
// renumber, show or hide all, delete a row, fill from the dictionary or from the source fields,
// reload, quick search).
class TGridBeallCore : public QObject {
    Q_OBJECT
public:
    TGridBeallCore(TGridSettingsCore* settings, TMerkantRutinsCore* rutins,
                   QObject* parent = nullptr);
    ~TGridBeallCore() override;

    platform::MsQuery* msqGridBeall = nullptr;  // the rows of one key
    platform::MsQuery* msqStructure = nullptr;  // the columns of WWGRIDS, no rows
    platform::MemTable* cdsGridBeall = nullptr; // editing table

    // The structure query and the server-wide staging table made on each opening.
    QString structureSql = QStringLiteral("select top(0) * from WWGRIDS where WG_ID='0'");
    QString tempTableName = QStringLiteral("##GRIDBEALL"); // empty: none

    static QString OwnKey(); // "fGlobalGridBeall" + "wwdbgGridBeall"

    // State of the last opening.
    bool fejlesztoi = false; // the maker's own workstation
    int mode = 0;            // 1: the dialog edits its own grid's rows; 0: the target grid's
    bool vanUjMezo = false;  // the last synchronisation changed rows ("Van új mező!!!")
    GridRef* targetGrid = nullptr;
    QString targetKey;
    GridRef* settingsGrid = nullptr;
    // The grid and key whose rows the editing table holds.
    GridRef* editGrid = nullptr;
    QString editKey;

    // The preparation of an opening (everything but showing the window).
    void GridBeallMegnyit(GridRef* settingsGrid, GridRef* target, const QString& targetKey);
    void GridBeallElokeszit();
    // Adds hidden rows for new fields and removes rows of fields the dataset no longer has;
    // whether anything changed. A dataset without fields changes nothing.
    bool GridMezokSzinkron(GridRef* grid, const QString& key);
    void GridBeallBetolt(GridRef* grid, const QString& key);

    // Commands of the dialog.
    // "Tábla beállítások MENTÉSE": the values the operator changed since loading (and the rows
    // deleted) written back to WWGRIDS in one transaction: all rows or none. Values the dialog
    // only shows (the dictionary's captions and widths) are not stored.
    void Mentes();
    void Ujrasorszamoz();             // "Újrasorszámoz": order 1, 2, ... as the rows stand
    void OsszLathato(bool visible);   // "Össz.mező.láth.megjel" / "Össz.mező.láth.ürít"
    void SorTorles();                 // "Sor törlése": the current row (removed on saving)
    void AlapFromSql();               // "Alap from SQL": the stored rows again, edits dropped
    void FeltoltesAlapadatokkal();    // "Feltöltése alapadatokkal": dictionary captions, widths
    void FeltoltesForrasTablabol();   // "Feltöltése forrás táblából": the source fields' own
    bool Kereso(const QString& text); // moves to the first row whose field or caption begins so

private:
    void readRows(const QString& key);
    void writeRow(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params);
    void copyRowsToEditingTable(bool newStructure);
    void rememberLoaded();
    // The dictionary's caption and width (the dialog's rule) into the editing table's current
    // row, which is being edited.
    void dictionaryIntoRow();

    // The values of each row (by WG_ID) as the dialog showed them when loaded.
    QHash<qint64, QVariantList> loaded_;
    TGridSettingsCore* settings_;
    TMerkantRutinsCore* rutins_;
    QList<qint64> deletedIds_;
};
