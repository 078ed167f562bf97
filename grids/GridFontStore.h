#pragma once

#include "grids/GridRef.h"

#include <QObject>
#include <QString>

namespace platform {
class MemTable;
}

// The cell and title fonts of grids kept per workstation, user right code, form and grid in the
// local file GRIDS/gridfont.xml under the program folder (a client-dataset XML data packet).
class TGridFontStore : public QObject {
    Q_OBJECT
public:
    explicit TGridFontStore(QObject* parent = nullptr);
    ~TGridFontStore() override;

    platform::MemTable* cdsGridFont = nullptr;

    static QString FileName(); // ProgramDir + "GRIDS" + separator + "gridfont.xml"
    // The row filter of one grid: every quote in the values doubled.
    static QString RowFilter(const QString& form, const QString& grid);
    // Adds the style flags of a stored value (tested against 8, 4, 2, 1) to a present style.
    static int AddStyleFlags(int present, int stored);

    // Resets cdsGridFont and creates it empty with its ten fields.
    void GridBetuTablaLetrehoz();
    // Stores the grid's fonts under its key (one row per key); the file is rewritten whole.
    // A file that exists but cannot be read raises its error and is left as it was.
    void GridBetuMent(GridRef* grid, const QString& form);
    // Applies the stored fonts of the grid; without a file or a row nothing changes.
    void GridBetuBetolt(GridRef* grid, const QString& form);

private:
    void ensureFolder();
};
