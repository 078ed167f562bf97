#pragma once

#include "platform/memtable/Field.h"

#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class DataSet;

// Told what changed in a dataset, after the change. Row numbers are positions among the visible
// rows, from 0, as they stand after the change.
class DataSetObserver {
public:
    virtual ~DataSetObserver();
    virtual void rowsInserted(int first, int count) = 0;
    virtual void rowsRemoved(int first, int count) = 0;
    // Values of these rows changed (also the edit buffer of the row being edited).
    virtual void rowsChanged(int first, int last) = 0;
    // Every row may have changed: emptied, filtered, ordered again.
    virtual void rowsReset() = 0;
    // Fields and rows were replaced: opened, closed, created, loaded.
    virtual void structureChanged() = 0;
    // The dataset is being destroyed; it is not to be reached any more.
    virtual void dataSetDestroyed() = 0;
};

// Options of DataSet::locate.
struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // a text value matches a field that begins with it
};

// What memory tables, server queries and server tables have in common: fields, a cursor over
// rows, and editing of the current row.
class DataSet {
public:
    enum class State { Inactive, Browse, Insert, Edit };

    virtual ~DataSet();

    virtual bool active() const = 0;
    virtual State state() const = 0;

    // Fields, in definition order.
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int i) { return *fields_.at(static_cast<size_t>(i)); }
    const Field& field(int i) const { return *fields_.at(static_cast<size_t>(i)); }
    // Finds a field by name, letter case ignored; nullptr when there is none.
    Field* findField(const QString& name) const;
    // As findField, but a missing field raises an Error.
    Field& fieldByName(const QString& name) const;
    QStringList fieldNames() const;

    // Cursor. Record numbers count from 1; 0 when there is no current row.
    virtual void first() = 0;
    virtual void next() = 0;
    virtual void prior() = 0;
    virtual void last() = 0;
    virtual bool eof() const = 0;
    virtual bool bof() const = 0;
    virtual int recordCount() const = 0;
    virtual int recNo() const = 0;
    bool isEmpty() const { return recordCount() == 0; }

    // The value of a field in a visible row (position from 0), without moving the cursor, in
    // constant time; the row being edited gives its edit buffer. NULL: an invalid QVariant.
    virtual QVariant rowValue(int row, int field) const = 0;

    // Change notification: observers are told of every change of rows or structure.
    void addObserver(DataSetObserver* observer);
    void removeObserver(DataSetObserver* observer);

    // Moves to the first row whose fields equal the values; false (cursor unchanged) when none.
    virtual bool locate(const QStringList& fieldNames, const QVariantList& values,
                        LocateOptions options = {}) = 0;

    // Editing of rows. Read-only datasets raise an Error.
    virtual void append() = 0;
    virtual void insert() = 0;
    virtual void edit() = 0;
    virtual void post() = 0;
    virtual void cancel() = 0;
    virtual void deleteRecord() = 0;

protected:
    friend class Field;
    // Value of field index in the current row (in the edit buffer while inserting or editing).
    virtual QVariant fieldValue(int index) const = 0;
    // Writes a value of the current row's edit buffer; raises an Error outside insert/edit.
    virtual void setFieldValue(int index, const QVariant& value) = 0;

    // Replaces the field list with fields made from the definitions.
    void setFieldDefs(const std::vector<FieldDef>& defs);
    void clearFieldList() { fields_.clear(); }

    // Tell the observers (nothing to do without any).
    void notifyRowsInserted(int first, int count)
    {
        if (!observers_.empty())
            notify([=](DataSetObserver* o) { o->rowsInserted(first, count); });
    }
    void notifyRowsRemoved(int first, int count)
    {
        if (!observers_.empty())
            notify([=](DataSetObserver* o) { o->rowsRemoved(first, count); });
    }
    void notifyRowsChanged(int first, int last)
    {
        if (!observers_.empty())
            notify([=](DataSetObserver* o) { o->rowsChanged(first, last); });
    }
    void notifyRowsReset()
    {
        if (!observers_.empty())
            notify([](DataSetObserver* o) { o->rowsReset(); });
    }
    void notifyStructureChanged()
    {
        if (!observers_.empty())
            notify([](DataSetObserver* o) { o->structureChanged(); });
    }

private:
    void notify(const std::function<void(DataSetObserver*)>& tell);

    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<DataSetObserver*> observers_;
};

} // namespace platform
