#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class GridRef;

namespace platform {
class DataSet;
class MemTable;
class MsConnection;
class MsQuery;
} // namespace platform

// One dictionary row (MEZOMEGNEV) of a field; a NULL width is an invalid QVariant.
struct MezoMegnevSor {
    QString megnev;  // MZ_MEGNEV: default caption
    QVariant hossz;  // MZ_HOSSZ: default width
    QString umegnev; // MZ_UMEGNEV: user caption
    QVariant uhossz; // MZ_UHOSSZ: user width

    // The caption and width the column builder and the default rows take: the user caption, else
    // the default caption (else unchanged); the user width when 1 or more, else the default width
    // when above 0 (else unchanged).
    void builderCaption(QString& caption, QVariant& width) const;
    // The direct fill's: the user caption when not empty and not the field's name, with the user
    // width when not NULL; else the default caption, with the default width when not NULL.
    void fillCaption(const QString& field, QString& caption, int& width) const;
    // The header settings dialog's: the default caption when not empty, the default width when
    // above 0; a NULL or zero width leaves the row's own.
    void dialogCaption(QString& caption, QVariant& width) const;
};

// Rights only take away: a read-only flag "F" becomes "T" without the enabled bit, a shown
// flag "T" becomes "F" without the visible bit.
void JogOszlopra(int maszk, QString& readOnly, QString& visible);

// Stored grid layouts (WWGRIDS) and the field caption dictionary (MEZOMEGNEV): builds a grid's
// columns from its stored rows, seeds rows for a grid seen the first time, saves a grid's
// captions and widths, and lays a grid out straight from its fields and the dictionary.
// Everything runs on one connection (the application connection); database errors reach the
// caller.
class TGridSettingsCore : public QObject {
    Q_OBJECT
public:
    explicit TGridSettingsCore(platform::MsConnection* connection, QObject* parent = nullptr);
    ~TGridSettingsCore() override;

    platform::MsConnection* connection() const { return connection_; }

    platform::MsQuery* msqTemp = nullptr;        // the stored rows of one grid
    platform::MsQuery* msqTemp2 = nullptr;       // default rows and saving
    platform::MsQuery* msqTemp3 = nullptr;       // deletes while saving
    platform::MsQuery* msqMezoMegnev = nullptr;  // the whole dictionary, kept open
    platform::MsQuery* msqMezoMent = nullptr;    // dictionary saves
    platform::MsQuery* msqMezoUj = nullptr;      // dictionary rows of new fields
    platform::MsQuery* msqMezoTiltott = nullptr; // component rights of the fields (JOGCOMP)
    platform::MemTable* cdsGrid = nullptr;       // buffer of default rows (WWGRIDS columns)

    // Fixed ids of the two grids that are found by id rather than by key.
    static int FormAzon(const QString& ownerName);
    static int GridAzon(const QString& ownerName, const QString& gridName);

    // Opens the stored rows on msqTemp; an empty key or a zero id leaves that condition out.
    void GridSorokMegnyit(const QString& key, int gridId = 0, int formId = 0);
    // Rebuilds the grid's columns from its stored rows (seeding them the first time). The
    // read-only list holds ",NAME," entries, ",*," for every column and ",!NAME," for an
    // exception. A width that is not a number stops the build with an Error.
    void GridFejlecBetolt(GridRef* grid, const QString& key, const QString& readOnlyList = {},
                          int maxColumns = 999, const QString& formType = {},
                          const QString& form = {}, const QString& ownerName = {});
    // Inserts default rows for a grid (only when its dataset is present and open).
    void GridFejlecAlap(GridRef* grid, const QString& key);
    // Saves the captions and widths the grid shows its fields with, then rebuilds its columns.
    void GridFejlecMent(GridRef* grid, const QString& key);

    // The dictionary query, opened on first use.
    void MezoMegnevNyit();
    void MezoMegnevFrissit();
    // Moves the dictionary to the first row of the field (letter case ignored).
    bool MezoMegnevKeres(const QString& field);
    // Finds the field's dictionary row and reads it; false when there is none.
    bool MezoMegnevOlvas(const QString& field, MezoMegnevSor& row);
    // Saves one field's captions and widths; the dictionary must be open.
    void MezoMegnevMent(const QString& field, const QString& caption, int userWidth, int width,
                        const QString& userCaption);
    // The dictionary row of a field that has none yet.
    void MezoMegnevUj(const QString& field, const QString& caption, int width);
    // Lays the grid out from its dataset's fields, the dictionary and the rights.
    void GridFejlecFeltolt(GridRef* grid, const QString& key, const QString& exclusionList = {},
                           bool forceReadOnly = false, bool apply = true,
                           const QString& formType = {});

    // Gives cdsGrid the columns of WWGRIDS, empty.
    void GridBufferLetrehoz();

    static const QString kInsertGrid; // the insert of a stored grid row

private:
    void runWrite(platform::MsQuery* q, const QString& text,
                  const std::vector<std::pair<QString, QVariant>>& params);

    platform::MsConnection* connection_;
};

// The one grid settings store of the shared routines object: owned by its core and working on
// the application connection, made on first need; null while the shared routines do not exist.
TGridSettingsCore* GridSettings();
