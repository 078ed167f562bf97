#pragma once

#include "grids/DataSetModel.h"
#include "grids/GridRef.h"

#include <QStringList>
#include <QTableView>

class QSortFilterProxyModel;

// The family's data grid over any dataset. The text-list kind takes its columns as texts
// ("field\twidth\tcaption\tread-only[\tgroup]") in Selected and shows them when they are applied,
// sized by the cell font's character width; the column-collection kind binds one column per
// entry, 8 pixels per character, captions as titles. The grid keeps its columns' captions,
// widths and visibility itself (two grids over one dataset keep their own; the layout save
// reads them from the grid); the dataset's fields are not changed. Both kinds follow the
// dataset's rows as they change, move the dataset's cursor with the current row, and ask for
// the popup on a right click.
class TMerkantGrid : public QTableView, public GridRef {
    Q_OBJECT
public:
    explicit TMerkantGrid(GridKind kind, QWidget* parent = nullptr);
    ~TMerkantGrid() override;

    void setDataSet(platform::DataSet* dataSet);
    DataSetModel* dataModel() const { return model_; }

    // Column list of the text-list kind.
    QStringList Selected;
    // Fields whose "T"/"F" values are check boxes.
    void setCheckBoxFields(const QStringList& names);

    // Rows, fields and the current row read again (the model follows its dataset by itself; this
    // brings the current row to the dataset's cursor).
    void refreshFromDataSet();
    // Shows only the rows whose named fields contain the text (letter case ignored); an empty
    // text shows every row.
    void setRowFilter(const QStringList& fieldNames, const QString& text);

    // Width of a column in characters and in pixels.
    int columnChars(int column) const;
    int pixelsPerChar() const;
    // Captions as shown (group and caption), in column order.
    QStringList columnCaptions() const;
    QStringList columnFields() const;
    QStringList columnGroups() const;

    // GridRef
    QString gridName() const override { return objectName(); }
    GridKind gridKind() const override { return kind_; }
    platform::DataSet* gridDataSet() const override;
    platform::Field* currentField() const override;
    GridOszlop fieldColumn(const platform::Field& field) const override;
    bool showsField(const platform::Field& field) const override;
    GridFontInfo cellFont() const override;
    void setCellFont(const GridFontInfo& font) override;
    GridFontInfo titleFont() const override;
    void setTitleFont(const GridFontInfo& font) override;
    void clearColumns() override;
    void addColumn(const GridOszlop& column) override;
    void applyColumns() override;
    void repaintGrid() override;

    static GridFontInfo fontInfo(const QFont& font);
    static QFont toFont(const GridFontInfo& info, const QFont& base);

signals:
    // Right click: the popup is wanted at this global position.
    void popupRequested(const QPoint& globalPos);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyWidths();
    void showCursorRow();
    void sectionResized(int logical, int oldSize, int newSize);
    int sourceRow(const QModelIndex& index) const;

    GridKind kind_;
    DataSetModel* model_;
    QSortFilterProxyModel* proxy_ = nullptr;
    std::vector<GridOszlop> pending_; // entries of the column collection
    bool applying_ = false;
};
