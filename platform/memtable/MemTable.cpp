/*
 * Keeps an in-memory table: field definitions become a TableData store of columns, and a cursor
 * moves over a view of its rows. The view is either the stored order itself (identity_) or view_,
 * a list of stored row numbers that the active filter keeps and the chosen order sorts, built by
 * applyView and patched by placeRow after each post. Editing goes through buffer_: append, insert
 * or edit fill it, setFieldValue changes it, and post writes it into the store. Cursor moves,
 * order and filter changes and saving first post any pending edit through checkBrowseMode. Loading
 * and creating settle the order and the filter before the table changes, then activate.
 */
#include "platform/memtable/MemTable.h"

#include "platform/Error.h"
#include "platform/memtable/BinaryTableFormat.h"
#include "platform/memtable/DataPacketXml.h"
#include "platform/memtable/FilterExpression.h"
#include "platform/os/AtomicFile.h"

#include <QBuffer>
#include <QCollator>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

namespace {

// Orders stored rows by key fields; rows with equal keys keep their stored order.
class RowOrder {
public:
    // One sort field; collator and sortKeys are set only for text columns.
    struct Key {
        const Column* column;
        bool descending;
        std::optional<QCollator> collator;
        std::vector<std::optional<QCollatorSortKey>> sortKeys; // by stored row, when prepared
    };

    // Each key pair is (column index, (descending, case-insensitive)); the column indexes must be
    // valid for data.columns. Text keys compare with a collator for the default locale.
    RowOrder(const TableData& data, const std::vector<std::pair<int, std::pair<bool, bool>>>& keys)
    {
        for (const auto& k : keys) {
            Key key{&data.columns[static_cast<size_t>(k.first)], k.second.first, {}, {}};
            if (key.column->kind == ColumnKind::Text) {
                key.collator.emplace(QLocale());
                key.collator->setCaseSensitivity(k.second.second ? Qt::CaseInsensitive
                                                                 : Qt::CaseSensitive);
            }
            keys_.push_back(std::move(key));
        }
    }

    // Computes collation keys of text columns for the rows, so that sorting compares bytes.
    void prepare(const std::vector<int>& rows, int rowCount)
    {
        // Only rows in the list get a key; other slots stay empty, and compare then falls back to
        // the collator.
        for (Key& k : keys_) {
            if (!k.collator)
                continue;
            k.sortKeys.assign(static_cast<size_t>(rowCount), std::nullopt);
            for (int r : rows)
                k.sortKeys[static_cast<size_t>(r)].emplace(
                    k.collator->sortKey(k.column->text.string(static_cast<size_t>(r))));
        }
    }

    // Strict ordering for std::sort and std::lower_bound: the first key that differs decides, and
    // descending flips its result. Rows with equal keys order by stored row number, so the result
    // is the same on every run.
    bool less(int a, int b) const
    {
        for (const Key& k : keys_) {
            int c = compare(k, a, b);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return a < b;
    }

private:
    // Returns a negative, zero or positive result, like a three-way compare.
    static int compare(const Key& k, int a, int b)
    {
        const Column& col = *k.column;
        const auto ra = static_cast<size_t>(a);
        const auto rb = static_cast<size_t>(b);
        const bool na = col.nulls[ra], nb = col.nulls[rb];
        // On non-text columns a NULL sorts before any value, or after it when the key is
        // descending; two NULLs are equal.
        if (col.kind != ColumnKind::Text && (na || nb))
            return na == nb ? 0 : na ? -1 : 1;
        switch (col.kind) {
        case ColumnKind::Text:
            // Prepared keys are used only when both rows have one; RowOrder in placeRow never
            // calls prepare and always takes the collator path.
            if (!k.sortKeys.empty() && k.sortKeys[ra] && k.sortKeys[rb])
                return k.sortKeys[ra]->compare(*k.sortKeys[rb]);
            return k.collator->compare(col.text.view(ra), col.text.view(rb));
        case ColumnKind::Int:
            // The second comparison converts to 0 or 1, so the result is -1, 0 or 1.
            return col.ints[ra] < col.ints[rb] ? -1 : col.ints[ra] > col.ints[rb];
        case ColumnKind::Float:
            return col.floats[ra] < col.floats[rb] ? -1 : col.floats[ra] > col.floats[rb];
        case ColumnKind::Bytes:
            return col.bytes[ra].compare(col.bytes[rb]);
        }
        return 0;
    }

    std::vector<Key> keys_;
};

// Splits a ';'-separated name list and trims each part, so "a; ;b;;" gives ["a", "b"].
QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString n = part.trimmed();
        if (!n.isEmpty())
            out << n;
    }
    return out;
}

// Case-insensitive lookup of the first definition with that name; -1 when there is none.
int findDef(const std::vector<FieldDef>& defs, const QString& name)
{
    for (size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// One field condition of locate, the value already in the column's form.
struct LocateKey {
    const Column* column = nullptr;
    bool null = false;
    QString text;
    qint64 integer = 0;
    double number = 0;
    QByteArray bytes;

    // Text columns ignore the NULL flags, so a NULL key has empty text and matches empty text.
    // With partial set, a text matches when it starts with the key.
    bool matches(size_t r, Qt::CaseSensitivity cs, bool partial) const
    {
        const Column& c = *column;
        if (c.kind == ColumnKind::Text) {
            if (partial)
                return c.text.view(r).startsWith(text, cs);
            return c.text.equals(r, text, cs);
        }
        // On other columns, a NULL matches only a NULL, and a NULL on one side never matches a
        // value.
        if (c.nulls[r] || null)
            return c.nulls[r] && null;
        switch (c.kind) {
        case ColumnKind::Int:
            return c.ints[r] == integer;
        case ColumnKind::Float:
            return c.floats[r] == number;
        case ColumnKind::Bytes:
            return c.bytes[r] == bytes;
        case ColumnKind::Text:
            break;
        }
        return false;
    }
};

} // namespace

MemTable::MemTable(QObject* parent) : QObject(parent) {}

MemTable::~MemTable() = default;

// ---- structure ---------------------------------------------------------------------------

void MemTable::checkActive() const
{
    // Raises an Error naming the table by its object name.
    if (!active_)
        throw Error(QStringLiteral("A(z) %1 tábla nincs megnyitva.").arg(objectName()));
}

void MemTable::checkInactive(const char* what) const
{
    // Raises an Error naming the refused action.
    if (active_)
        throw Error(
            QStringLiteral("Nyitott táblán nem végezhető el: %1.").arg(QString::fromUtf8(what)));
}

void MemTable::addFieldDef(const QString& name, FieldType type, int size, bool required)
{
    addFieldDef(FieldDef{name, type, size, required});
}

void MemTable::addFieldDef(const FieldDef& def)
{
    // Definitions change only on a closed table; the checks below reject an empty or duplicate
    // name (case-insensitive), an unknown type and a negative size.
    checkInactive("mezőleírás felvétele");
    const QString name = def.name.trimmed();
    if (name.isEmpty())
        throw Error(QStringLiteral("A mező nevét meg kell adni."));
    if (findDef(defs_, name) >= 0)
        throw Error(QStringLiteral("A(z) %1 mező kétszer szerepel.").arg(name));
    if (def.type == FieldType::Unknown)
        throw Error(QStringLiteral("A(z) %1 mező típusa ismeretlen.").arg(name));
    if (def.size < 0)
        throw Error(QStringLiteral("A(z) %1 mező mérete hibás: %2.").arg(name).arg(def.size));
    FieldDef d = def;
    d.name = name;
    // Types without a size keep 0, so a size given for them is dropped.
    if (!hasSize(d.type))
        d.size = 0;
    defs_.push_back(d);
    // Any stored rows are dropped, and the next open builds a new store from defs_.
    created_ = false;
    data_.reset({});
}

void MemTable::clearFieldDefs()
{
    checkInactive("mezőleírások törlése");
    defs_.clear();
    created_ = false;
    data_.reset({});
}

void MemTable::clearFields()
{
    checkInactive("mezők törlése");
    clearFieldList();
}

void MemTable::makeFields()
{
    // Rebuilds the field list only when it differs from the store's definitions, so existing field
    // objects survive a close and reopen with the same structure.
    bool same = fieldCount() == static_cast<int>(data_.defs.size());
    for (int i = 0; same && i < fieldCount(); ++i) {
        const FieldDef& a = field(i).def();
        const FieldDef& b = data_.defs[static_cast<size_t>(i)];
        same = a.name == b.name && a.type == b.type && a.size == b.size && a.required == b.required;
    }
    if (!same)
        setFieldDefs(data_.defs);
}

// ---- ordering ----------------------------------------------------------------------------

void MemTable::addIndexDef(const IndexDef& def)
{
    // Allowed on an open table; the names in fields are resolved against the columns only when the
    // index is chosen.
    if (def.name.trimmed().isEmpty())
        throw Error(QStringLiteral("Az index nevét meg kell adni."));
    for (const IndexDef& d : indexDefs_) {
        if (d.name.compare(def.name, Qt::CaseInsensitive) == 0)
            throw Error(QStringLiteral("A(z) %1 index kétszer szerepel.").arg(def.name));
    }
    if (splitNames(def.fields).isEmpty())
        throw Error(QStringLiteral("A(z) %1 indexnek nincsenek mezői.").arg(def.name));
    indexDefs_.push_back(def);
}

void MemTable::clearIndexDefs()
{
    // Releases the chosen index first, so an open table falls back to the field-name order, which
    // is empty while a named index is chosen.
    if (!indexName_.isEmpty())
        setIndexName(QString());
    indexDefs_.clear();
}

// A named index wins over the field-name list and gives all its keys its own descending and case
// flags; the field-name list gives ascending, case-sensitive keys. An unknown index or field
// raises an Error, and no names give an empty list, which means stored order.
std::vector<MemTable::OrderKey> MemTable::resolveOrder(const std::vector<FieldDef>& defs) const
{
    std::vector<OrderKey> keys;
    QString names = indexFieldNames_;
    bool descending = false, ci = false;
    if (!indexName_.isEmpty()) {
        auto it = std::find_if(indexDefs_.begin(), indexDefs_.end(), [this](const IndexDef& d) {
            return d.name.compare(indexName_, Qt::CaseInsensitive) == 0;
        });
        if (it == indexDefs_.end())
            throw Error(QStringLiteral("Nincs %1 nevű index.").arg(indexName_));
        names = it->fields;
        descending = it->descending;
        ci = it->caseInsensitive;
    }
    for (const QString& n : splitNames(names)) {
        const int col = findDef(defs, n);
        if (col < 0)
            throw Error(QStringLiteral("Az index mezője nem található: %1.").arg(n));
        keys.push_back({col, descending, ci});
    }
    return keys;
}

void MemTable::setIndexName(const QString& name)
{
    const QString oldName = indexName_, oldFields = indexFieldNames_;
    // The index name and the field-name list exclude each other: choosing a name clears the list.
    indexName_ = name.trimmed();
    if (!indexName_.isEmpty())
        indexFieldNames_.clear();
    if (!active_)
        return; // checked when the table is created or opened
    try {
        // Resolving comes before posting any pending edit, so a bad name fails with the table
        // unchanged.
        std::vector<OrderKey> keys = resolveOrder(data_.defs);
        checkBrowseMode();
        // Remembers the current stored row so that the cursor stays on the same row in the new
        // order when it is still visible.
        const int keep = cur_ >= 0 && cur_ < viewCount() ? physicalRow(cur_) : -1;
        order_ = keys;
        applyView();
        notifyRowsReset();
        const int pos = keep >= 0 ? positionOf(keep) : -1;
        if (pos >= 0) {
            cur_ = pos;
            bof_ = eof_ = false;
        } else {
            first();
        }
    } catch (...) {
        // Any failure, including a failed post, restores both names.
        indexName_ = oldName;
        indexFieldNames_ = oldFields;
        throw;
    }
}

void MemTable::setIndexFieldNames(const QString& names)
{
    const QString oldName = indexName_, oldFields = indexFieldNames_;
    indexFieldNames_ = names.trimmed();
    indexName_.clear();
    try {
        // Runs the reorder with no index name, which keeps the new field list. On failure the
        // inner call restores only the values set here, so this restores the ones from before.
        setIndexName(QString());
    } catch (...) {
        indexName_ = oldName;
        indexFieldNames_ = oldFields;
        throw;
    }
}

// ---- life cycle --------------------------------------------------------------------------

std::unique_ptr<FilterExpression> MemTable::compileFilter(const std::vector<FieldDef>& defs) const
{
    // Empty text means no filter.
    if (filterText_.trimmed().isEmpty())
        return nullptr;
    try {
        return FilterExpression::compile(filterText_, defs, filterCaseInsensitive_);
    } catch (const Error&) {
        // A bad filter text is an error only while filtering is on; otherwise the table opens with
        // no expression.
        if (filtered_)
            throw;
        return nullptr; // compiled again when the filter is switched on
    }
}

void MemTable::createDataSet()
{
    // The field, order and filter checks come before close, so a failure leaves an open table as
    // it was.
    if (defs_.empty())
        throw Error(QStringLiteral("A táblának nincsenek mezői: előbb a mezőket kell megadni."));
    auto keys = resolveOrder(defs_);
    auto expr = compileFilter(defs_);
    if (active_)
        close();
    // Drops every stored row and builds empty columns from defs_.
    data_.reset(defs_);
    created_ = true;
    activate(std::move(keys), std::move(expr));
}

void MemTable::open()
{
    // Does nothing when already open; the first open without a created store creates one.
    if (active_)
        return;
    if (!created_) {
        createDataSet();
        return;
    }
    // Reuses the stored rows, which close keeps.
    auto keys = resolveOrder(data_.defs);
    auto expr = compileFilter(data_.defs);
    activate(std::move(keys), std::move(expr));
}

void MemTable::activate(std::vector<OrderKey> order, std::unique_ptr<FilterExpression> filter)
{
    // active_ and the Browse state must be set before first(), which calls checkActive and would
    // post a pending edit.
    order_ = std::move(order);
    filterExpr_ = std::move(filter);
    active_ = true;
    state_ = State::Browse;
    makeFields();
    applyView();
    first();
    notifyStructureChanged();
}

void MemTable::close()
{
    if (!active_)
        return;
    // A pending edit is dropped, not posted; data_ and created_ stay, so open shows the same rows
    // again.
    buffer_.clear();
    active_ = false;
    state_ = State::Inactive;
    identity_ = true;
    view_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    notifyStructureChanged();
}

void MemTable::emptyDataSet()
{
    // Drops a pending edit and every row; the definitions stay.
    checkActive();
    buffer_.clear();
    state_ = State::Browse;
    data_.clearRows();
    applyView();
    first();
    notifyRowsReset();
}

MemTable::State MemTable::state() const
{
    return state_;
}

// ---- filter ------------------------------------------------------------------------------

void MemTable::setFilter(const QString& text)
{
    std::unique_ptr<FilterExpression> expr;
    // Compiles against the store's definitions once created, else against defs_; with no
    // definitions the text is kept uncompiled.
    const std::vector<FieldDef>& defs = created_ ? data_.defs : defs_;
    if (!text.trimmed().isEmpty() && !defs.empty())
        expr = FilterExpression::compile(text, defs, filterCaseInsensitive_);
    // A compile error has already been raised by now, so a bad text leaves the old filter in
    // place.
    if (active_)
        checkBrowseMode();
    filterText_ = text;
    filterExpr_ = std::move(expr);
    // While filtering is off the expression is kept but the view is left as it is.
    if (active_ && filtered_) {
        applyView();
        first();
        notifyRowsReset();
    }
}

void MemTable::setFiltered(bool on)
{
    // Compiles a text that was kept uncompiled; a compile error raises before filtered_ changes.
    if (on && !filterExpr_ && !filterText_.trimmed().isEmpty()) {
        const std::vector<FieldDef>& defs = created_ ? data_.defs : defs_;
        if (!defs.empty() || active_)
            filterExpr_ = FilterExpression::compile(filterText_, defs, filterCaseInsensitive_);
    }
    if (active_)
        checkBrowseMode();
    filtered_ = on;
    if (active_) {
        applyView();
        first();
        notifyRowsReset();
    }
}

void MemTable::setFilterCaseInsensitive(bool on)
{
    // Recompiles the current text with the new case rule and restores the flag if that fails.
    const bool old = filterCaseInsensitive_;
    filterCaseInsensitive_ = on;
    try {
        setFilter(filterText_);
    } catch (...) {
        filterCaseInsensitive_ = old;
        throw;
    }
}

// ---- visible rows ------------------------------------------------------------------------

int MemTable::viewCount() const
{
    // 0 on a closed table; in identity mode positions equal stored row numbers and view_ is empty.
    if (!active_)
        return 0;
    return identity_ ? data_.rowCount : static_cast<int>(view_.size());
}

int MemTable::physicalRow(int pos) const
{
    // pos must lie in 0..viewCount()-1; no check is made here.
    return identity_ ? pos : view_[static_cast<size_t>(pos)];
}

// -1 when the stored row is outside the view; with view_ this is a linear search.
int MemTable::positionOf(int physical) const
{
    if (identity_)
        return physical >= 0 && physical < data_.rowCount ? physical : -1;
    auto it = std::find(view_.begin(), view_.end(), physical);
    return it == view_.end() ? -1 : static_cast<int>(it - view_.begin());
}

void MemTable::applyView()
{
    const bool filterOn = filtered_ && filterExpr_;
    // With no order and no effective filter the table falls back to identity mode and frees view_.
    if (!active_ || (order_.empty() && !filterOn)) {
        identity_ = true;
        view_.clear();
        return;
    }
    std::vector<int> rows;
    if (filterOn) {
        std::vector<uint8_t> mask;
        filterExpr_->evaluateAll(data_, mask);
        // The mask has one byte per stored row, so the count of ones sizes the result exactly.
        rows.reserve(static_cast<size_t>(std::count(mask.begin(), mask.end(), 1)));
        for (int r = 0; r < data_.rowCount; ++r) {
            if (mask[static_cast<size_t>(r)])
                rows.push_back(r);
        }
    } else {
        rows.resize(static_cast<size_t>(data_.rowCount));
        for (int r = 0; r < data_.rowCount; ++r)
            rows[static_cast<size_t>(r)] = r;
    }
    if (!order_.empty()) {
        std::vector<std::pair<int, std::pair<bool, bool>>> keys;
        for (const OrderKey& k : order_)
            keys.push_back({k.col, {k.descending, k.caseInsensitive}});
        RowOrder order(data_, keys);
        // Collation keys are computed once per row, so each comparison during the sort compares
        // bytes instead of collating the texts again.
        order.prepare(rows, data_.rowCount);
        std::sort(rows.begin(), rows.end(), [&order](int a, int b) { return order.less(a, b); });
    }
    identity_ = false;
    view_ = std::move(rows);
}

// Expects view_ already adjusted for shifted row numbers. Without an order view_ holds the
// filtered rows in ascending row number, so a plain lower_bound finds the slot: with view_
// {0,3,7}, row 5 goes to index 2, giving {0,3,5,7} and cur_ 2.
void MemTable::placeRow(int physical)
{
    // The row is not in view_; returns through cur_ when it is visible.
    if (filtered_ && filterExpr_ && !filterExpr_->matches(data_, physical)) {
        // -2 tells post that the row left the view; -1 elsewhere means no current row.
        cur_ = -2;
        return;
    }
    std::vector<int>::iterator it;
    if (order_.empty()) {
        it = std::lower_bound(view_.begin(), view_.end(), physical);
    } else {
        std::vector<std::pair<int, std::pair<bool, bool>>> keys;
        for (const OrderKey& k : order_)
            keys.push_back({k.col, {k.descending, k.caseInsensitive}});
        RowOrder order(data_, keys);
        // Rows with equal keys order by row number, so the row lands among its equals at its
        // stored place.
        it = std::lower_bound(view_.begin(), view_.end(), physical,
                              [&order](int a, int b) { return order.less(a, b); });
    }
    cur_ = static_cast<int>(it - view_.begin());
    view_.insert(it, physical);
}

// ---- cursor ------------------------------------------------------------------------------

void MemTable::checkBrowseMode()
{
    // Posts a pending insert or edit; a failed post, such as a missing required value, stops the
    // caller that asked for it.
    if (state_ == State::Insert || state_ == State::Edit)
        post();
}

void MemTable::first()
{
    checkActive();
    checkBrowseMode();
    const int n = viewCount();
    // bof is set even when rows exist; eof only when the view is empty.
    cur_ = n > 0 ? 0 : -1;
    bof_ = true;
    eof_ = n == 0;
}

void MemTable::last()
{
    checkActive();
    checkBrowseMode();
    const int n = viewCount();
    // -1 on an empty view.
    cur_ = n - 1;
    eof_ = true;
    bof_ = n == 0;
}

void MemTable::next()
{
    checkActive();
    checkBrowseMode();
    const int n = viewCount();
    if (n == 0) {
        bof_ = eof_ = true;
        return;
    }
    bof_ = false;
    // On the last row eof is set and the cursor stays put.
    if (cur_ < n - 1) {
        ++cur_;
        eof_ = false;
    } else {
        eof_ = true;
    }
}

void MemTable::prior()
{
    checkActive();
    checkBrowseMode();
    const int n = viewCount();
    if (n == 0) {
        bof_ = eof_ = true;
        return;
    }
    eof_ = false;
    // On the first row bof is set and the cursor stays put.
    if (cur_ > 0) {
        --cur_;
        bof_ = false;
    } else {
        bof_ = true;
    }
}

bool MemTable::eof() const
{
    // A closed table reports both ends.
    return !active_ || eof_;
}

bool MemTable::bof() const
{
    return !active_ || bof_;
}

int MemTable::recordCount() const
{
    return viewCount();
}

int MemTable::recNo() const
{
    // One-based position; 0 while inserting or with no current row.
    if (!active_ || state_ == State::Insert || cur_ < 0)
        return 0;
    return cur_ + 1;
}

void MemTable::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    const int n = viewCount();
    if (n == 0)
        return;
    // Out-of-range numbers clamp: with 5 rows, 9 gives the fifth row and 0 the first. An empty
    // view leaves the cursor as it is.
    cur_ = std::clamp(recNo, 1, n) - 1;
    bof_ = eof_ = false;
}

bool MemTable::locate(const QStringList& fieldNames, const QVariantList& values,
                      LocateOptions options)
{
    checkActive();
    QStringList names;
    // Each entry may hold several ';'-separated names, so {"a;b"} pairs with two values.
    for (const QString& n : fieldNames)
        names << splitNames(n);
    if (names.isEmpty())
        throw Error(QStringLiteral("A kereséshez legalább egy mezőt meg kell adni."));
    if (names.size() != values.size())
        throw Error(QStringLiteral("A keresés mezőinek és értékeinek száma eltér (%1 mező, %2 "
                                   "érték).")
                        .arg(names.size())
                        .arg(values.size()));
    std::vector<LocateKey> keys;
    for (int i = 0; i < names.size(); ++i) {
        const Field& f = fieldByName(names[i]);
        LocateKey k;
        k.column = &data_.columns[static_cast<size_t>(f.index())];
        const QVariant& raw = values[i];
        QVariant v;
        // A fractional number for an integer field matches nothing: 2.5 gives false, while 3.0
        // goes on as 3.
        if (isIntegerType(f.dataType()) && raw.metaType().id() == QMetaType::Double &&
            raw.toDouble() != std::trunc(raw.toDouble()))
            return false;
        try {
            v = toFieldValue(f.dataType(), raw);
        } catch (const Error&) {
            return false; // a value the field cannot hold matches no row
        }
        // An invalid or null value searches for NULL.
        k.null = !v.isValid() || v.isNull();
        switch (k.column->kind) {
        case ColumnKind::Text:
            k.text = k.null ? QString() : v.toString();
            break;
        case ColumnKind::Int:
            // Converts the value into the integer form the column stores for its field type.
            k.integer = k.null ? 0 : Column::encode(f.dataType(), v);
            break;
        case ColumnKind::Float:
            k.number = v.toDouble();
            break;
        case ColumnKind::Bytes:
            k.bytes = v.toByteArray();
            break;
        }
        keys.push_back(std::move(k));
    }
    // Any pending edit is posted only after the search values have converted, and before the rows
    // are scanned.
    checkBrowseMode();
    const Qt::CaseSensitivity cs =
        options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int n = viewCount();
    const auto matchesAll = [&](size_t r, size_t from) {
        for (size_t i = from; i < keys.size(); ++i) {
            if (!keys[i].matches(r, cs, options.partialKey))
                return false;
        }
        return true;
    };
    // A match moves the cursor; no match leaves it where it was.
    const auto found = [this](int pos) {
        cur_ = pos;
        bof_ = eof_ = false;
        return true;
    };
    const LocateKey& head = keys.front();
    // The fast path needs identity mode, because it scans stored rows as positions, and an exact
    // text match on the first field.
    if (identity_ && head.column->kind == ColumnKind::Text && !options.partialKey) {
        // Rows in stored order: the first text field picks the candidates in one pass over its
        // texts, and only those are matched against the other fields.
        const TextColumn& t = head.column->text;
        const auto end = static_cast<size_t>(n);
        for (size_t r = t.find(0, end, head.text, cs); r < end;
             r = t.find(r + 1, end, head.text, cs)) {
            if (matchesAll(r, 1))
                return found(static_cast<int>(r));
        }
        return false;
    }
    // General path: every visible row in view order, all fields checked.
    for (int pos = 0; pos < n; ++pos) {
        if (matchesAll(static_cast<size_t>(physicalRow(pos)), 0))
            return found(pos);
    }
    return false;
}

// ---- editing -----------------------------------------------------------------------------

QVariant MemTable::fieldValue(int index) const
{
    checkActive();
    // During an edit or insert the buffer shows the values being entered; index is not
    // range-checked.
    if (state_ == State::Insert || state_ == State::Edit)
        return buffer_[static_cast<size_t>(index)];
    // No current row gives an invalid QVariant.
    if (cur_ < 0 || cur_ >= viewCount())
        return {};
    return data_.value(index, physicalRow(cur_));
}

void MemTable::setFieldValue(int index, const QVariant& value)
{
    checkActive();
    if (state_ != State::Insert && state_ != State::Edit)
        throw Error(QStringLiteral("A(z) %1 mező nem írható: a tábla nincs szerkesztés vagy "
                                   "beszúrás alatt (előbb Edit, Insert vagy Append kell).")
                        .arg(data_.defs[static_cast<size_t>(index)].name));
    const FieldDef& def = data_.defs[static_cast<size_t>(index)];
    QVariant v = value;
    // Sized values are cut to the field size: size 5 turns "abcdefg" into "abcde".
    if (hasSize(def.type) && def.size > 0 && v.isValid() && v.toString().size() > def.size)
        v = v.toString().left(def.size);
    buffer_[static_cast<size_t>(index)] = v;
    // Only an edited row is in the view, so only then do observers redraw it.
    if (state_ == State::Edit)
        notifyRowsChanged(cur_, cur_);
}

QVariant MemTable::rowValue(int row, int field) const
{
    // row is a view position; an edited current row shows its buffer, while a row being inserted
    // is not in the view.
    if (!active_ || row < 0 || row >= viewCount())
        return {};
    if (state_ == State::Edit && row == cur_)
        return buffer_[static_cast<size_t>(field)];
    return data_.value(field, physicalRow(row));
}

void MemTable::append()
{
    checkActive();
    checkBrowseMode();
    // One invalid value per field; post stores the row after the last stored row.
    buffer_.assign(data_.defs.size(), QVariant());
    appending_ = true;
    state_ = State::Insert;
}

void MemTable::insert()
{
    checkActive();
    checkBrowseMode();
    const int n = viewCount();
    // The new row will go in front of the current stored row, or at the end when there is none.
    insertAt_ = cur_ >= 0 && cur_ < n ? physicalRow(cur_) : data_.rowCount;
    if (n == 0)
        insertAt_ = data_.rowCount;
    buffer_.assign(data_.defs.size(), QVariant());
    appending_ = false;
    state_ = State::Insert;
}

void MemTable::edit()
{
    checkActive();
    if (state_ == State::Insert || state_ == State::Edit)
        return;
    // An empty table or no current row turns edit into insert.
    if (viewCount() == 0 || cur_ < 0) {
        insert();
        return;
    }
    const int r = physicalRow(cur_);
    buffer_.resize(data_.defs.size());
    for (size_t i = 0; i < buffer_.size(); ++i)
        buffer_[i] = data_.value(static_cast<int>(i), r);
    state_ = State::Edit;
}

void MemTable::post()
{
    checkActive();
    if (state_ != State::Insert && state_ != State::Edit)
        return;
    // Required fields are checked before anything changes, so a failed post keeps the Insert or
    // Edit state and its buffer.
    for (size_t i = 0; i < data_.defs.size(); ++i) {
        const FieldDef& d = data_.defs[i];
        const QVariant& v = buffer_[i];
        if (d.required && (!v.isValid() || v.isNull()))
            throw Error(QStringLiteral("A(z) %1 mező kitöltése kötelező.").arg(d.name));
    }
    int row;
    const bool inserting = state_ == State::Insert;
    if (inserting) {
        row = appending_ ? data_.rowCount : insertAt_;
        data_.insertRow(row);
        if (!identity_) {
            // insertRow moves every stored row from row on down by one, so view_ entries follow
            // them before placeRow adds the new row.
            for (int& v : view_) {
                if (v >= row)
                    ++v;
            }
        }
    } else {
        row = physicalRow(cur_);
        if (!identity_)
            view_.erase(view_.begin() + cur_);
    }
    for (size_t i = 0; i < buffer_.size(); ++i)
        data_.setValue(static_cast<int>(i), row, buffer_[i]);
    const int oldCur = cur_;
    buffer_.clear();
    state_ = State::Browse;
    bool shown = true;
    if (identity_) {
        cur_ = row;
    } else {
        placeRow(row);
        if (cur_ == -2) { // no longer visible: stay where it was
            shown = false;
            // The cursor keeps its old position, clamped to the view: old position 4 with 4 rows
            // left gives 3, and an empty view gives -1.
            cur_ = std::min(std::max(oldCur, 0), viewCount() - 1);
        }
    }
    bof_ = eof_ = viewCount() == 0;
    // Observers: a new row, a changed one, or one that moved or left the view.
    if (!inserting && shown && cur_ == oldCur) {
        notifyRowsChanged(cur_, cur_);
    } else {
        if (!inserting)
            notifyRowsRemoved(oldCur, 1);
        if (shown)
            notifyRowsInserted(cur_, 1);
    }
}

void MemTable::cancel()
{
    if (state_ != State::Insert && state_ != State::Edit)
        return;
    // Only an edit showed buffer values in the view, so only then must observers redraw the stored
    // ones.
    const bool editing = state_ == State::Edit;
    buffer_.clear();
    state_ = State::Browse;
    if (editing)
        notifyRowsChanged(cur_, cur_);
}

void MemTable::deleteRecord()
{
    checkActive();
    // A row being inserted is not stored yet, so dropping the buffer deletes it.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    // Any pending edit is dropped before the stored row goes.
    cancel();
    const int n = viewCount();
    if (n == 0 || cur_ < 0)
        throw Error(QStringLiteral("Üres táblából nem lehet sort törölni."));
    const int row = physicalRow(cur_);
    const int removed = cur_;
    data_.eraseRow(row);
    if (!identity_) {
        view_.erase(view_.begin() + cur_);
        // Rows after the erased one move up by one in the store, so view_ numbers above it shrink.
        for (int& v : view_) {
            if (v > row)
                --v;
        }
    }
    const int left = viewCount();
    const bool wasLast = cur_ >= left;
    if (left == 0) {
        cur_ = -1;
        bof_ = eof_ = true;
    } else {
        // The cursor keeps its position and so lands on the following row; deleting the last row
        // moves it to the new last row and sets eof. With 3 rows and the third deleted, cursor 1
        // and eof true.
        cur_ = std::min(cur_, left - 1);
        bof_ = false;
        eof_ = wasLast;
    }
    notifyRowsRemoved(removed, 1);
}

// ---- files -------------------------------------------------------------------------------

QByteArray MemTable::saveToBytes(FileFormat format)
{
    checkActive();
    checkBrowseMode();
    // Writes every stored row, not only the filtered view; any format other than Xml writes the
    // binary form.
    return format == FileFormat::Xml ? DataPacketXml::write(data_)
                                     : BinaryTableFormat::write(data_);
}

void MemTable::writeDevice(QIODevice& device, FileFormat format)
{
    const QByteArray bytes = saveToBytes(format);
    // A short write raises an Error with the device's error text.
    if (device.write(bytes) != bytes.size())
        throw Error(QStringLiteral("A tábla mentése nem sikerült: %1").arg(device.errorString()));
}

void MemTable::saveToStream(QIODevice& device, FileFormat format)
{
    writeDevice(device, format);
}

void MemTable::saveToFile(const QString& path, FileFormat format)
{
    // The bytes are built, and any pending edit posted, before the file is opened, so a failure
    // there leaves the file untouched.
    const QByteArray bytes = saveToBytes(format);
    AtomicFile file(path);
    if (!file.open())
        throw Error(QStringLiteral("A(z) %1 fájl nem írható: %2").arg(path, file.errorString()));
    // A failed write or commit raises an Error with the file's error text.
    if (!file.write(bytes) || !file.commit())
        throw Error(QStringLiteral("A(z) %1 fájl mentése nem sikerült, a régi fájl megmaradt: %2")
                        .arg(path, file.errorString()));
}

void MemTable::loadFromBytes(const QByteArray& bytes)
{
    TableData data;
    // The binary format is tried first, then the XML data packet; anything else raises an Error.
    if (BinaryTableFormat::recognizes(bytes))
        data = BinaryTableFormat::read(bytes);
    else if (DataPacketXml::recognizes(bytes))
        data = DataPacketXml::read(bytes);
    else
        throw Error(QStringLiteral("A fájl nem memóriatábla: sem adatcsomag (XML), sem a tábla "
                                   "saját formátuma."));
    // The loaded data is checked before the table is touched.
    data.checkLoaded();
    loadData(std::move(data));
}

void MemTable::loadFromStream(QIODevice& device)
{
    // Reads everything left on the device.
    loadFromBytes(device.readAll());
}

void MemTable::loadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("A(z) %1 fájl nem olvasható: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    try {
        loadFromBytes(bytes);
    } catch (const Error& e) {
        // Adds the path to the load error.
        throw Error(QStringLiteral("A(z) %1 fájl nem tölthető be: %2").arg(path, e.message()));
    }
}

void MemTable::loadData(TableData&& data)
{
    // Everything that can fail is settled before the table changes.
    auto keys = resolveOrder(data.defs);
    auto expr = compileFilter(data.defs);
    buffer_.clear();
    // The file's definitions replace defs_, and any pending edit is dropped without posting.
    defs_ = data.defs;
    data_ = std::move(data);
    created_ = true;
    activate(std::move(keys), std::move(expr));
}

void MemTable::resetStructure()
{
    // The rows are emptied before closing, since the definitions can only be cleared on a closed
    // table.
    if (active()) {
        emptyDataSet();
        close();
    }
    clearFields();
    clearFieldDefs();
    clearIndexDefs();
    // On the closed table this clears both the index name and the field-name list.
    setIndexFieldNames({});
}

} // namespace platform
