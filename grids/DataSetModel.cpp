#include "grids/DataSetModel.h"

#include "platform/Error.h"
#include "platform/memtable/DataSet.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/MsTable.h"

using platform::DataSet;

namespace {

// Moves a dataset's cursor to a record number (1-based).
void moveTo(DataSet& d, int recNo)
{
    if (auto* m = dynamic_cast<platform::MemTable*>(&d)) {
        m->setRecNo(recNo);
        return;
    }
    if (d.recNo() < 1)
        d.first();
    while (d.recNo() < recNo && !d.eof())
        d.next();
    while (d.recNo() > recNo && !d.bof())
        d.prior();
}

// Keeps a dataset's position and end flags across a read of another row.
class CursorKeeper {
public:
    explicit CursorKeeper(DataSet& d) : d_(d), recNo_(d.recNo()), eof_(d.eof()), bof_(d.bof()) {}
    ~CursorKeeper()
    {
        try {
            if (recNo_ >= 1)
                moveTo(d_, recNo_);
            if (eof_)
                d_.next();
            if (bof_)
                d_.prior();
        } catch (...) {
        }
    }

private:
    DataSet& d_;
    int recNo_;
    bool eof_, bof_;
};

} // namespace

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(DataSet* d)
{
    beginResetModel();
    data_ = d;
    cachedRow_ = -1;
    if (defaultColumns_)
        rebuildDefaultColumns();
    endResetModel();
}

void DataSetModel::rebuildDefaultColumns()
{
    columns_.clear();
    if (!data_)
        return;
    for (int i = 0; i < data_->fieldCount(); ++i) {
        const platform::Field& f = data_->field(i);
        if (!f.visible())
            continue;
        Column c;
        c.field = i;
        c.caption = f.displayLabel();
        c.width = f.displayWidth();
        c.readOnly = f.readOnly();
        c.checkBox = checkBoxFields_.contains(f.fieldName(), Qt::CaseInsensitive);
        columns_.push_back(c);
    }
}

void DataSetModel::setColumns(std::vector<Column> columns)
{
    beginResetModel();
    defaultColumns_ = columns.empty();
    columns_ = std::move(columns);
    for (Column& c : columns_)
        if (data_ && c.field >= 0 && c.field < data_->fieldCount())
            c.checkBox =
                checkBoxFields_.contains(data_->field(c.field).fieldName(), Qt::CaseInsensitive);
    if (defaultColumns_)
        rebuildDefaultColumns();
    cachedRow_ = -1;
    endResetModel();
}

void DataSetModel::setColumnChars(int column, int chars)
{
    if (column >= 0 && column < int(columns_.size()))
        columns_[size_t(column)].width = chars;
}

void DataSetModel::setCheckBoxFields(const QStringList& names)
{
    checkBoxFields_ = names;
    std::vector<Column> kept = defaultColumns_ ? std::vector<Column>() : columns_;
    setColumns(std::move(kept));
}

void DataSetModel::refresh()
{
    beginResetModel();
    cachedRow_ = -1;
    if (defaultColumns_)
        rebuildDefaultColumns();
    else if (data_)
        // Columns whose field is gone (the structure changed) are dropped.
        std::erase_if(columns_, [this](const Column& c) { return c.field >= data_->fieldCount(); });
    endResetModel();
}

int DataSetModel::cursorRow() const
{
    if (!data_ || !data_->active())
        return -1;
    return data_->recNo() - 1;
}

void DataSetModel::moveCursor(int row)
{
    if (!data_ || !data_->active() || row < 0 || row >= rowCount())
        return;
    if (data_->recNo() != row + 1)
        moveTo(*data_, row + 1);
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !data_ || !data_->active())
        return 0;
    return data_->recordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

int DataSetModel::fieldOfColumn(int column) const
{
    if (column < 0 || column >= int(columns_.size()) || !data_)
        return -1;
    const int f = columns_[size_t(column)].field;
    return f < data_->fieldCount() ? f : -1;
}

const QVariantList& DataSetModel::rowValues(int row) const
{
    if (cachedRow_ == row)
        return cache_;
    cache_.clear();
    cachedRow_ = -1;
    DataSet& d = *data_;
    const bool current = d.recNo() == row + 1;
    if (!current && d.state() != DataSet::State::Browse)
        return cache_; // another row is being edited: only that row is read
    auto read = [&] {
        for (int i = 0; i < d.fieldCount(); ++i)
            cache_ << (d.field(i).isNull() ? QVariant() : d.field(i).value());
    };
    if (current) {
        read();
    } else {
        CursorKeeper keep(d);
        moveTo(d, row + 1);
        read();
    }
    cachedRow_ = d.state() == DataSet::State::Browse ? row : -1;
    return cache_;
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    const int f = fieldOfColumn(index.column());
    if (!index.isValid() || f < 0 || index.row() >= rowCount())
        return {};
    const Column& c = columns_[size_t(index.column())];
    const platform::FieldType type = data_->field(f).dataType();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (c.checkBox && role == Qt::DisplayRole)
            return {};
        const QVariantList& values = rowValues(index.row());
        if (f >= values.size())
            return {};
        const QVariant& v = values[f];
        if (!v.isValid() || v.isNull())
            return QString();
        if (type == platform::FieldType::Date)
            return platform::formatDate(v.toDate());
        if (type == platform::FieldType::Time)
            return platform::formatTime(v.toTime());
        if (platform::isDateTimeType(type))
            return platform::formatDateTime(v.toDateTime());
        if (type == platform::FieldType::Float || type == platform::FieldType::Currency)
            return platform::formatFloat(v.toDouble());
        if (type == platform::FieldType::Boolean)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return v.toString();
    }
    case Qt::CheckStateRole: {
        if (!c.checkBox)
            return {};
        const QVariantList& values = rowValues(index.row());
        const bool on = f < values.size() && values[f].toString() == QLatin1String("T");
        return on ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole:
        if (platform::isNumericType(type))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return QString();
    if (section < 0 || section >= int(columns_.size()))
        return {};
    const Column& c = columns_[size_t(section)];
    return c.group.trimmed().isEmpty() ? c.caption : c.group + u'\n' + c.caption;
}

bool DataSetModel::editable() const
{
    if (!data_)
        return false;
    if (dynamic_cast<platform::MemTable*>(data_) || dynamic_cast<platform::MsTable*>(data_))
        return true;
    auto* q = dynamic_cast<platform::MsQuery*>(data_);
    return q && !q->readOnly();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int f = fieldOfColumn(index.column());
    if (f < 0)
        return fl;
    const Column& c = columns_[size_t(index.column())];
    if (editable() && !c.readOnly && !data_->field(f).readOnly())
        fl |= c.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return fl;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int f = fieldOfColumn(index.column());
    if (f < 0 || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const Column& c = columns_[size_t(index.column())];
    lastError_.clear();
    try {
        moveCursor(index.row());
        data_->edit();
        platform::Field& field = data_->field(f);
        if (c.checkBox && role == Qt::CheckStateRole)
            field.setAsString(value.toInt() == Qt::Checked ? QStringLiteral("T")
                                                           : QStringLiteral("F"));
        else if (role == Qt::EditRole)
            field.setAsString(value.toString());
        else {
            data_->cancel();
            return false;
        }
        data_->post();
    } catch (const platform::Error& e) {
        lastError_ = e.message();
        if (data_->state() != DataSet::State::Browse)
            data_->cancel();
        emit editRefused(lastError_);
        return false;
    }
    cachedRow_ = -1;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}
