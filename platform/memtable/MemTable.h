#pragma once

#include "platform/memtable/DataSet.h"
#include "platform/memtable/TableData.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;

namespace platform {

class FilterExpression;

// The family's memory table (client dataset): typed rows kept in memory, walked with a cursor,
// located, ordered, filtered, and saved to or loaded from a file whole.
//
// Life cycle: define fields (addFieldDef), createDataSet() makes the table open and empty.
// close() hides the rows without discarding them; open() shows them again (or creates the table
// from its definitions when it was never created). The usual reset before re-creating is
//   if (t.active()) { t.emptyDataSet(); t.close(); }
//   t.clearFields(); t.clearFieldDefs(); t.clearIndexDefs(); t.setIndexFieldNames({});
//
// Rows are ordered as stored (append adds at the end, insert before the current row) unless an
// index orders them (setIndexFieldNames / setIndexName). While a filter is on, walking, locating
// and counting see only the matching rows. Every error is a platform::Error and leaves the table
// as it was.
class MemTable : public QObject, public DataSet {
    Q_OBJECT
public:
    enum class FileFormat {
        Binary, // our own self-describing format (magic, version, definitions, rows, checksum)
        Xml     // the client-dataset XML data packet
    };

    struct IndexDef {
        QString name;
        QString fields; // "A;B"
        bool descending = false;
        bool caseInsensitive = false;
    };

    explicit MemTable(QObject* parent = nullptr);
    ~MemTable() override;

    // Field definitions. Changing them is allowed only while the table is closed; the rows kept
    // by a closed table are dropped when its structure changes.
    const std::vector<FieldDef>& fieldDefs() const { return defs_; }
    void addFieldDef(const QString& name, FieldType type, int size = 0, bool required = false);
    void addFieldDef(const FieldDef& def);
    void clearFieldDefs();
    // Drops the field objects (closed table only); createDataSet/open make them anew.
    void clearFields();

    // Index definitions and the active ordering. Texts are ordered by the locale's collation.
    // An open table checks the field names at once (an unknown one raises an Error and keeps the
    // previous ordering); a closed table checks them when it is created or opened.
    const std::vector<IndexDef>& indexDefs() const { return indexDefs_; }
    void addIndexDef(const IndexDef& def);
    void clearIndexDefs();
    QString indexName() const { return indexName_; }
    void setIndexName(const QString& name); // "" orders rows as stored
    QString indexFieldNames() const { return indexFieldNames_; }
    void setIndexFieldNames(const QString& names); // "A;B", ascending; "" orders as stored
    // The reset before a table is defined anew: emptied and closed when open, then without
    // fields, field definitions, index definitions or index order.
    void resetStructure();

    // Life cycle.
    void createDataSet();
    void open();
    void close();
    void emptyDataSet();

    // Filter (syntax in FilterExpression.h). setFilter compiles the text at once when the table
    // has fields; a malformed text raises an Error and keeps the previous filter.
    QString filter() const { return filterText_; }
    void setFilter(const QString& text);
    bool filtered() const { return filtered_; }
    void setFiltered(bool on);
    bool filterCaseInsensitive() const { return filterCaseInsensitive_; }
    void setFilterCaseInsensitive(bool on);

    // Files: the whole table with its structure. A file is written through a temporary file in
    // the same folder, so a failure never leaves half a file. Loading recognises the format from
    // the content, replaces structure and rows, opens the table on its first row, and refuses a
    // damaged, truncated or foreign file with an Error, leaving the table unchanged.
    void saveToFile(const QString& path, FileFormat format = FileFormat::Binary);
    void saveToStream(QIODevice& device, FileFormat format = FileFormat::Binary);
    QByteArray saveToBytes(FileFormat format = FileFormat::Binary);
    void loadFromFile(const QString& path);
    void loadFromStream(QIODevice& device);
    void loadFromBytes(const QByteArray& bytes);

    // Moves to the row with this record number (1-based, among the visible rows).
    void setRecNo(int recNo);

    // DataSet
    bool active() const override { return active_; }
    State state() const override;
    void first() override;
    void next() override;
    void prior() override;
    void last() override;
    bool eof() const override;
    bool bof() const override;
    int recordCount() const override;
    int recNo() const override;
    // Field names may also be given as one "A;B" entry. Values are converted to the fields'
    // types; a value that does not convert matches nothing.
    bool locate(const QStringList& fieldNames, const QVariantList& values,
                LocateOptions options = {}) override;
    void append() override;
    void insert() override;
    void edit() override;
    void post() override;
    void cancel() override;
    void deleteRecord() override;
    QVariant rowValue(int row, int field) const override;

protected:
    QVariant fieldValue(int index) const override;
    void setFieldValue(int index, const QVariant& value) override;

private:
    struct OrderKey {
        int col;
        bool descending;
        bool caseInsensitive;
    };

    void checkActive() const;
    void checkInactive(const char* what) const;
    void checkBrowseMode(); // posts a pending insert or edit
    void makeFields();
    // Opens the stored rows with the ordering and filter already checked against them.
    void activate(std::vector<OrderKey> order, std::unique_ptr<FilterExpression> filter);
    std::vector<OrderKey> resolveOrder(const std::vector<FieldDef>& defs) const;
    std::unique_ptr<FilterExpression> compileFilter(const std::vector<FieldDef>& defs) const;
    void applyView(); // rebuilds the visible row list from order and filter
    int viewCount() const;
    int physicalRow(int pos) const;
    int positionOf(int physical) const; // -1 when the row is not visible
    void placeRow(int physical);        // puts a stored row into the view after it changed
    void loadData(TableData&& data);
    void writeDevice(QIODevice& device, FileFormat format);

    std::vector<FieldDef> defs_;
    TableData data_;
    bool created_ = false;
    bool active_ = false;
    State state_ = State::Inactive;

    // Visible rows: positions map to stored rows. identity_ means every stored row in stored
    // order, without a list.
    bool identity_ = true;
    std::vector<int> view_;
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;

    // Edit buffer of Insert and Edit states.
    std::vector<QVariant> buffer_;
    int insertAt_ = 0; // stored position of the row being inserted
    bool appending_ = false;

    std::vector<IndexDef> indexDefs_;
    QString indexName_;
    QString indexFieldNames_;
    std::vector<OrderKey> order_;

    QString filterText_;
    bool filtered_ = false;
    bool filterCaseInsensitive_ = false;
    std::unique_ptr<FilterExpression> filterExpr_;
};

} // namespace platform
