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
    Bytes, // binary data of any length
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

    // Writing a value converts it with toFieldValue; a read-only field or a dataset outside
    // insert/edit raises an Error. Text of a Boolean field reads "True"/"False".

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
bool hasSize(FieldType t); // String, WideString: texts of a fixed maximum size
bool isNumericType(FieldType t);
bool isIntegerType(FieldType t);  // Integer, SmallInt, LargeInt
bool isDateTimeType(FieldType t); // Date, Time, DateTime, TimeStamp
QString fieldTypeName(FieldType t);
// Whether a value holds a number (an integer or floating-point QVariant, not a text or bool).
bool isNumberValue(const QVariant& v);

// The dates fields hold: from 0001-01-01 to 9999-12-31.
bool isSupportedDate(const QDate& d);

// Texts of values as people see them: the default locale's short date, long time (without a
// time zone) and decimal separator.
QString formatDate(const QDate& d);
QString formatTime(const QTime& t);
QString formatDateTime(const QDateTime& dt);
QString formatFloat(double v);

// The text of a value of a field of the type, as Field::asString gives it ("" for NULL), and the
// date-time of a value of a date or time type as Field::asDateTime gives it (invalid otherwise).
QString valueText(FieldType type, const QVariant& v);
QDateTime valueDateTime(FieldType type, const QVariant& v);

// Converts a value to what a field of the type holds: QString for text, qint64 for integers,
// double for Float and Currency (rounded to 4 decimals), bool, QDate, QTime, QDateTime (local
// wall-clock time) and QByteArray. A null or invalid value, or an empty text for a non-text type,
// gives NULL (an invalid QVariant). Booleans become "T"/"F" in text fields. A value that does not
// convert raises an Error, and so does a number beyond the type's range, a date outside
// isSupportedDate and a local date-time that does not exist (the hour skipped by daylight saving).
QVariant toFieldValue(FieldType type, const QVariant& v);

} // namespace platform
