#pragma once

#include "grids/GridRef.h"
#include "platform/memtable/DataSet.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <vector>

// A table model over any dataset, read in place: a cell is read from its row without moving the
// dataset's cursor and in constant time (DataSet::rowValue), so no row is copied. The model
// follows its dataset: rows appended, deleted, changed, filtered or reordered and a dataset
// opened, closed or reloaded reach the view through the dataset's change notification as the
// matching insert, remove, change and reset signals. The row being edited shows its edit buffer.
//
// NULL shows as an empty cell; dates, times and numbers as the family shows them; numbers are
// right-aligned. The columns are the grid's own (GridOszlop entries, bound to their fields by
// name, so a dataset reopened with another field order keeps each value under its caption), or,
// until the grid chooses, every visible field with the field's own caption and width. A column
// whose field the dataset does not have (a closed query) stays and shows nothing.
class DataSetModel : public QAbstractTableModel, private platform::DataSetObserver {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;

    platform::DataSet* dataSet() const { return data_; }
    void setDataSet(platform::DataSet* d);

    // The grid's own columns; an empty list shows no column.
    void setColumns(std::vector<GridOszlop> columns);
    // Back to every visible field as a column.
    void useFieldColumns();
    bool ownColumns() const { return own_; }
    // A column as shown: its field, width (characters), caption, read-only flag and group.
    GridOszlop column(int column) const;
    // A column's width changed in the view.
    void setColumnChars(int column, int chars);
    // Fields whose "T"/"F" values show as check boxes.
    void setCheckBoxFields(const QStringList& names);

    // Reads rows and fields again (binding the columns anew); the columns stay.
    void refresh();
    // The record number's row (0-based), -1 when there is no current row.
    int cursorRow() const;
    // Moves the dataset's cursor to a row.
    void moveCursor(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The field index of a column, -1 when the dataset has no such field.
    int fieldOfColumn(int column) const;
    // The column of a field (letter case ignored), -1 when none.
    int columnOfField(const QString& fieldName) const;
    // Message of the last refused edit (empty when the last edit was stored).
    QString lastError() const { return lastError_; }

signals:
    // An edit the dataset refused, with its message.
    void editRefused(const QString& message);
    // The columns were laid out anew (their number or widths may differ).
    void columnsChanged();

private:
    // DataSetObserver
    void rowsInserted(int first, int count) override;
    void rowsRemoved(int first, int count) override;
    void rowsChanged(int first, int last) override;
    void rowsReset() override;
    void structureChanged() override;
    void dataSetDestroyed() override;

    // Binds the columns to the dataset's fields; in the field mode the columns are the visible
    // fields. Called between a reset's begin and end.
    void bind();
    int liveCount() const;
    // The dataset's row of a row the view has, while the view is being told of rows inserted
    // or removed; -1 for a row that is gone.
    int dataSetRow(int row) const;
    bool editable() const;

    platform::DataSet* data_ = nullptr;
    bool own_ = false;
    // Field mode: width -1 and a null caption stand for the field's own.
    std::vector<GridOszlop> columns_;
    std::vector<int> fieldIndex_; // bound field of each column, -1 when none
    std::vector<bool> checkBox_;
    QStringList checkBoxFields_;
    int rows_ = 0;          // the rows the view was told of
    int pendingFirst_ = -1; // rows being told of: the first, and how the later ones moved
    int pendingShift_ = 0;
    QString lastError_;
};
