#pragma once

#include <QString>

namespace platform {
class DataSet;
class Field;
} // namespace platform

// The two kinds of the family's data grids: the grid that takes its columns as tab-separated
// texts, and the grid with a collection of bound column objects.
enum class GridKind { TextList, ColumnCollection };

// One grid column as the stored settings describe it.
struct GridOszlop {
    QString field;
    int width = 0; // characters
    QString caption;
    QString readOnly = QStringLiteral("F"); // "T" or "F"
    QString group;                          // column group; empty: none

    // The text a text-list grid takes: field, tab, width, tab, caption, tab, read-only flag and,
    // with a group, tab and group.
    QString toText() const;
    // Reads such a text; false when it has fewer than four parts or a width that is no number.
    static bool fromText(const QString& text, GridOszlop& out);
};

// Style flags of a grid font: a sum of these.
enum GridFontStyle { StyleBold = 1, StyleItalic = 2, StyleUnderline = 4, StyleStrikeOut = 8 };

struct GridFontInfo {
    QString name;
    int size = 10; // points
    int style = 0; // GridFontStyle flags
};

// What the grid settings routines need of a grid.
class GridRef {
public:
    virtual ~GridRef() = default;

    virtual QString gridName() const = 0;
    virtual GridKind gridKind() const = 0;
    virtual platform::DataSet* gridDataSet() const = 0;
    // The field of the current column, or nullptr.
    virtual platform::Field* currentField() const = 0;
    // The field's column as the grid shows it (caption and width in characters, which the layout
    // save stores); a field without a column gives the field's own display caption and width.
    virtual GridOszlop fieldColumn(const platform::Field& field) const = 0;
    // Whether the grid shows the field in a column.
    virtual bool showsField(const platform::Field& field) const = 0;

    virtual GridFontInfo cellFont() const = 0;
    virtual void setCellFont(const GridFontInfo& font) = 0;
    virtual GridFontInfo titleFont() const = 0;
    virtual void setTitleFont(const GridFontInfo& font) = 0;

    // Column list: cleared, filled entry by entry, then applied (a text-list grid takes its new
    // list; a column-collection grid binds a column per entry at once, 8 pixels per character).
    // An empty list applied leaves the grid without columns.
    virtual void clearColumns() = 0;
    virtual void addColumn(const GridOszlop& column) = 0;
    virtual void applyColumns() = 0;
    // Repaints the grid.
    virtual void repaintGrid() = 0;
};
