/*
 * Presents a dataset as a Qt table model whose cells are read by row index through rowValue rather
 * than by moving the cursor. setDataSet registers the model as the dataset's observer, and the
 * observer callbacks turn the dataset's insert, remove, change and reset notices into Qt model
 * signals. rows_ records how many rows the view has been told of. bind rebuilds the column list
 * (in field mode), the per-column field indexes and the check-box flags, and every caller runs it
 * between beginResetModel and endResetModel. Edits arrive through setData, which moves the cursor,
 * edits, sets the field as a string and posts, turning a platform::Error into editRefused.
 */
#include "grids/DataSetModel.h"

#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/MsTable.h"

using platform::DataSet;

namespace {

// Moves a dataset's cursor to a record number (1-based).
void moveTo(DataSet& d, int recNo)
{
    // A MemTable can jump straight to the record; any other dataset is walked one record at a
    // time.
    if (auto* m = dynamic_cast<platform::MemTable*>(&d)) {
        m->setRecNo(recNo);
        return;
    }
    // A record number below 1 means there is no current record, so first() gives the walk a
    // starting point. Each walk stops at eof or bof, so a target past either end leaves the cursor
    // on the last or first record.
    if (d.recNo() < 1)
        d.first();
    while (d.recNo() < recNo && !d.eof())
        d.next();
    while (d.recNo() > recNo && !d.bof())
        d.prior();
}

// NULL or invalid values become an empty string, so such cells show blank. Dates, times and floats
// use the platform formatters: a Currency value of 12.5 goes through formatFloat. Booleans show as
// "True" or "False", and every other type shows as toString.
QVariant displayText(const QVariant& v, platform::FieldType type)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (type) {
    case platform::FieldType::Date:
        return platform::formatDate(v.toDate());
    case platform::FieldType::Time:
        return platform::formatTime(v.toTime());
    case platform::FieldType::DateTime:
    case platform::FieldType::TimeStamp:
        return platform::formatDateTime(v.toDateTime());
    case platform::FieldType::Float:
    case platform::FieldType::Currency:
        return platform::formatFloat(v.toDouble());
    case platform::FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

} // namespace

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// Undoes the addObserver made in setDataSet.
DataSetModel::~DataSetModel()
{
    if (data_)
        data_->removeObserver(this);
}

void DataSetModel::setDataSet(DataSet* d)
{
    // The whole swap happens inside one reset. The old dataset is detached before the pointer
    // changes, so its later notices no longer reach this model.
    beginResetModel();
    if (data_)
        data_->removeObserver(this);
    data_ = d;
    if (data_)
        data_->addObserver(this);
    bind();
    endResetModel();
    // Sent because the column count or widths may differ after binding to another dataset.
    emit columnsChanged();
}

int DataSetModel::liveCount() const
{
    // A missing or closed dataset counts as zero rows.
    return data_ && data_->active() ? data_->recordCount() : 0;
}

void DataSetModel::bind()
{
    // Columns are rebuilt only in field mode and only when the dataset has fields. Own columns, or
    // a dataset with no fields, leave columns_ as it is.
    if (!own_ && data_ && data_->fieldCount() > 0) {
        // Without fields (a closed query) the columns shown last stay.
        std::vector<GridOszlop> kept;
        for (int i = 0; i < data_->fieldCount(); ++i) {
            const platform::Field& f = data_->field(i);
            if (!f.visible())
                continue;
            GridOszlop c;
            c.field = f.fieldName();
            c.width = -1;
            // columns_ still holds the old list at this point, so a width the view set survives.
            // For example, field NAME at width 15 keeps 15 even if it moves to another column.
            const int before = columnOfField(c.field);
            if (before >= 0) // a width the view gave it stays
                c.width = columns_[size_t(before)].width;
            kept.push_back(c);
        }
        columns_ = std::move(kept);
    }
    // Runs in both modes. The index and check-box vectors are kept parallel to columns_ and are
    // looked up by name, so a reordered dataset still maps each column correctly. A column whose
    // field is missing gets -1.
    fieldIndex_.assign(columns_.size(), -1);
    checkBox_.assign(columns_.size(), false);
    for (size_t c = 0; c < columns_.size(); ++c) {
        const platform::Field* f = data_ ? data_->findField(columns_[c].field) : nullptr;
        fieldIndex_[c] = f ? f->index() : -1;
        checkBox_[c] = checkBoxFields_.contains(columns_[c].field, Qt::CaseInsensitive);
    }
    // Safe to reset here because bind only runs inside a model reset.
    rows_ = liveCount();
}

void DataSetModel::setColumns(std::vector<GridOszlop> columns)
{
    beginResetModel();
    // own_ is set before bind, so bind keeps the given list instead of rebuilding it from the
    // fields.
    own_ = true;
    columns_ = std::move(columns);
    bind();
    endResetModel();
    emit columnsChanged();
}

void DataSetModel::useFieldColumns()
{
    beginResetModel();
    own_ = false;
    // After clearing, bind rebuilds from the visible fields. If the dataset has no fields, the
    // list stays empty.
    columns_.clear();
    bind();
    endResetModel();
    emit columnsChanged();
}

GridOszlop DataSetModel::column(int column) const
{
    // An out-of-range column gives a default-constructed GridOszlop.
    if (column < 0 || column >= int(columns_.size()))
        return {};
    GridOszlop c = columns_[size_t(column)];
    // Own columns are returned as stored. In field mode a bound column takes the field's label
    // and, when its width is -1, the field's display width. An unbound column shows its field
    // name, and its width is clamped to at least 0.
    if (!own_) {
        const int f = fieldIndex_[size_t(column)];
        if (f >= 0) {
            const platform::Field& field = data_->field(f);
            c.caption = field.displayLabel();
            if (c.width < 0)
                c.width = field.displayWidth();
        } else {
            c.caption = c.field;
            c.width = std::max(c.width, 0);
        }
    }
    return c;
}

void DataSetModel::setColumnChars(int column, int chars)
{
    // Out-of-range columns are ignored. No signal is sent; bind carries the stored width over
    // later.
    if (column >= 0 && column < int(columns_.size()))
        columns_[size_t(column)].width = chars;
}

void DataSetModel::setCheckBoxFields(const QStringList& names)
{
    // A reset is used because check boxes change both what DisplayRole returns and the item flags.
    beginResetModel();
    checkBoxFields_ = names;
    bind();
    endResetModel();
}

void DataSetModel::refresh()
{
    beginResetModel();
    bind();
    endResetModel();
    emit columnsChanged();
}

int DataSetModel::cursorRow() const
{
    if (!data_ || !data_->active())
        return -1;
    // Record numbers are 1-based, so record 1 is row 0.
    return data_->recNo() - 1;
}

void DataSetModel::moveCursor(int row)
{
    // The row is checked against the rows the view knows (rowCount), not against liveCount.
    if (!data_ || !data_->active() || row < 0 || row >= rowCount())
        return;
    // Skips the walk when the cursor is already on that record.
    if (data_->recNo() != row + 1)
        moveTo(*data_, row + 1);
}

// ---- the dataset's notifications ---------------------------------------------------------------

void DataSetModel::rowsInserted(int first, int count)
{
    if (count <= 0)
        return;
    // A notice that does not fit what the view has falls back to a full reset. Example: with rows_
    // 10, inserting first 10 and count 2 passes only if liveCount is 12.
    if (first < 0 || first > rows_ || rows_ + count != liveCount()) {
        rowsReset();
        return;
    }
    // The dataset has changed already; until the view is told, its rows are read where the view
    // still has them.
    pendingFirst_ = first;
    // Set before beginInsertRows so that data() called during it maps view rows through
    // dataSetRow. It is cleared before rows_ grows, so after endInsertRows rows map one to one.
    pendingShift_ = count;
    beginInsertRows({}, first, first + count - 1);
    pendingFirst_ = -1;
    rows_ += count;
    endInsertRows();
}

void DataSetModel::rowsRemoved(int first, int count)
{
    if (count <= 0)
        return;
    // The removed range must lie wholly inside the rows the view knows.
    if (first < 0 || first + count > rows_ || rows_ - count != liveCount()) {
        rowsReset();
        return;
    }
    pendingFirst_ = first;
    // A negative shift marks a removal for dataSetRow.
    pendingShift_ = -count;
    beginRemoveRows({}, first, first + count - 1);
    pendingFirst_ = -1;
    rows_ -= count;
    endRemoveRows();
}

void DataSetModel::rowsChanged(int first, int last)
{
    // The range is clamped to the view's rows. Example: first -3, last 50 with rows_ 20 gives rows
    // 0..19. No signal is sent when nothing remains or there are no columns.
    first = std::max(first, 0);
    last = std::min(last, rows_ - 1);
    if (first > last || columns_.empty())
        return;
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void DataSetModel::rowsReset()
{
    // Only the row count is taken again; the columns stay bound.
    beginResetModel();
    rows_ = liveCount();
    endResetModel();
}

void DataSetModel::structureChanged()
{
    refresh();
}

void DataSetModel::dataSetDestroyed()
{
    // The pointer is dropped without removeObserver. bind then keeps the columns, sets every field
    // index to -1 and sets rows_ to 0.
    beginResetModel();
    data_ = nullptr;
    bind();
    endResetModel();
}

// ---- reading and editing -----------------------------------------------------------------------

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

int DataSetModel::fieldOfColumn(int column) const
{
    if (column < 0 || column >= int(fieldIndex_.size()))
        return -1;
    return fieldIndex_[size_t(column)];
}

int DataSetModel::columnOfField(const QString& fieldName) const
{
    // Linear search; the first case-insensitive match wins.
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

int DataSetModel::dataSetRow(int row) const
{
    // During an insert at 5 with a shift of 2, view row 4 reads dataset row 4 and view row 5 reads
    // row 7. During a removal at 5 with a shift of -2, view rows 5 and 6 give -1, and view row 7
    // reads row 5.
    if (pendingFirst_ < 0 || row < pendingFirst_)
        return row;
    if (pendingShift_ > 0)
        return row + pendingShift_;
    return row >= pendingFirst_ - pendingShift_ ? row + pendingShift_ : -1; // -1: removed
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    const int f = fieldOfColumn(index.column());
    // Bounded by rows_, the rows the view knows, which may differ from the dataset's count while a
    // notice is handled.
    if (f < 0 || index.row() < 0 || index.row() >= rows_)
        return {};
    const int row = dataSetRow(index.row());
    if (row < 0)
        return {};
    const bool checkBox = checkBox_[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A check-box column shows no text, but EditRole still returns its text.
        if (checkBox && role == Qt::DisplayRole)
            return {};
        // EditRole also passes through displayText, so an editor starts from the formatted text.
        return displayText(data_->rowValue(row, f), data_->field(f).dataType());
    case Qt::CheckStateRole:
        if (!checkBox)
            return {};
        // Only an exact "T" is checked; "F", NULL and any other value show unchecked.
        return data_->rowValue(row, f).toString() == QLatin1String("T") ? Qt::Checked
                                                                        : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (platform::isNumericType(data_->field(f).dataType()))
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
    // Vertical headers are blank.
    if (orientation == Qt::Vertical)
        return QString();
    if (section < 0 || section >= int(columns_.size()))
        return {};
    const GridOszlop c = column(section);
    // A non-blank group gives a two-line header, "group" then "caption".
    return c.group.trimmed().isEmpty() ? c.caption : c.group + u'\n' + c.caption;
}

bool DataSetModel::editable() const
{
    if (!data_)
        return false;
    // MemTable and MsTable are always editable, an MsQuery only when not read-only, and any other
    // dataset type never.
    if (dynamic_cast<platform::MemTable*>(data_) || dynamic_cast<platform::MsTable*>(data_))
        return true;
    auto* q = dynamic_cast<platform::MsQuery*>(data_);
    return q && !q->readOnly();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int f = fieldOfColumn(index.column());
    if (f < 0)
        return fl;
    // The column's own read-only flag is the string "T".
    const bool readOnly = columns_[size_t(index.column())].readOnly == QLatin1String("T");
    if (editable() && !readOnly && !data_->field(f).readOnly())
        fl |= checkBox_[size_t(index.column())] ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return fl;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int f = fieldOfColumn(index.column());
    // Refuses cells that flags() marks as not editable before the cursor is moved.
    if (f < 0 || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const bool checkBox = checkBox_[size_t(index.column())];
    // A check-box column accepts CheckStateRole or EditRole; other columns accept only EditRole.
    if (!(checkBox && role == Qt::CheckStateRole) && role != Qt::EditRole)
        return false;
    // Cleared so that lastError is empty after an edit that is stored.
    lastError_.clear();
    try {
        // The edit applies to the current record, so the cursor is moved to the row first.
        moveCursor(index.row());
        data_->edit();
        platform::Field& field = data_->field(f);
        if (role == Qt::CheckStateRole)
            field.setAsString(value.toInt() == Qt::Checked ? QStringLiteral("T")
                                                           : QStringLiteral("F"));
        else
            field.setAsString(value.toString());
        data_->post(); // the dataset tells the view what changed
    } catch (const platform::Error& e) {
        lastError_ = e.message();
        // A refused edit is cancelled unless the dataset is already browsing, so the dataset is
        // not left in edit state.
        if (data_->state() != DataSet::State::Browse)
            data_->cancel();
        emit editRefused(lastError_);
        return false;
    }
    return true;
}
