#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVariantList>
#include <vector>

namespace platform {
class DataSet;
}

// A table model over any dataset, read in place: a cell is read by moving the dataset's cursor to
// its row and back (position and end flags restored), so no row is copied except the one row
// being painted. NULL shows as an empty cell; dates, times and numbers as the family shows them;
// numbers are right-aligned. Columns are chosen by the grid; without a choice every visible
// field is a column.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        int field = -1; // index of the dataset field
        QString caption;
        int width = 10; // characters
        bool readOnly = false;
        QString group;
        bool checkBox = false; // "T"/"F" values shown as a check box
    };

    explicit DataSetModel(QObject* parent = nullptr);

    platform::DataSet* dataSet() const { return data_; }
    void setDataSet(platform::DataSet* d);

    const std::vector<Column>& columns() const { return columns_; }
    void setColumns(std::vector<Column> columns); // empty: every visible field
    // A column's width changed in the view.
    void setColumnChars(int column, int chars);
    // Fields whose "T"/"F" values show as check boxes.
    void setCheckBoxFields(const QStringList& names);

    // The dataset changed (rows, structure or values): the view reads it again.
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

    // The field index of a column, -1 when none.
    int fieldOfColumn(int column) const;
    // Message of the last refused edit (empty when the last edit was stored).
    QString lastError() const { return lastError_; }

signals:
    // An edit the dataset refused, with its message.
    void editRefused(const QString& message);

private:
    void rebuildDefaultColumns();
    const QVariantList& rowValues(int row) const; // texts or raw values of one row
    bool editable() const;

    platform::DataSet* data_ = nullptr;
    std::vector<Column> columns_;
    bool defaultColumns_ = true;
    QStringList checkBoxFields_;
    mutable int cachedRow_ = -1;
    mutable QVariantList cache_;
    QString lastError_;
};
