#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace platform {

class DataSet;

// Field types of the family's datasets.
enum class FieldType {
    String,     // single-byte text of a fixed maximum size
    WideString, // Unicode text of a fixed maximum size
    Memo,       // text of any length
    Integer,
    SmallInt,
    LargeInt,
    Float,
    Currency,
    Boolean,
    Date,
    Time,
    DateTime,
    TimeStamp,
    Bytes,      // binary data of any length
    Unknown
};

// A field definition: what a dataset is created from.
struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters for String/WideString, 0 otherwise
    bool required = false;
};

// One field of a dataset: its definition, its presentation settings and the value of the current
// row. Values are read and written through the owning dataset.
class Field {
public:
    Field(DataSet* owner, int index, const FieldDef& def);

    DataSet* dataSet() const { return owner_; }
    int index() const { return index_; }
    const FieldDef& def() const { return def_; }
    const QString& fieldName() const { return def_.name; }
    FieldType dataType() const { return def_.type; }
    int size() const { return def_.size; }

    QString displayLabel() const { return displayLabel_.isEmpty() ? def_.name : displayLabel_; }
    void setDisplayLabel(const QString& s) { displayLabel_ = s; }
    int displayWidth() const;
    void setDisplayWidth(int w) { displayWidth_ = w; }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }

    // Value of the current row. A NULL value is an invalid or null QVariant.
    bool isNull() const;
    QVariant value() const;
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    QDateTime asDateTime() const;
    bool asBoolean() const;

    void setValue(const QVariant& v);
    void setAsString(const QString& s);
    void setAsInteger(qint64 v);
    void setAsFloat(double v);
    void setAsDateTime(const QDateTime& v);
    void setAsBoolean(bool v);
    void clear(); // sets NULL

private:
    DataSet* owner_;
    int index_;
    FieldDef def_;
    QString displayLabel_;
    int displayWidth_ = -1; // -1: derived from the type and size
    bool visible_ = true;
    bool readOnly_ = false;
};

bool isTextType(FieldType t);
bool isNumericType(FieldType t);

} // namespace platform
