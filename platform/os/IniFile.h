#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// A Windows profile file, read and written whole. A file that starts with a UTF-16 byte-order mark
// is UTF-16 (little or big endian), one with the UTF-8 mark UTF-8; both keep their encoding and
// mark when written back. Every other file, and every new one, is Windows-1250.
//
// Follows the profile API: section and key names compare without letter case, the first of
// duplicate sections or keys is the one read and written, a value is the text after the first
// "=" with surrounding blanks (and one pair of enclosing quotes) removed. Every line that is not
// changed is written back byte for byte: comments, unknown lines, order and line ends.
class IniFile {
public:
    enum class Encoding { Cp1250, Utf8, Utf16Le, Utf16Be };

    explicit IniFile(const QString& path); // reads the file if it exists; throws when unreadable
    const QString& path() const { return path_; }
    bool exists() const; // the file existed when read (or was saved)
    Encoding encoding() const { return encoding_; }

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // Changes the value in memory; a missing key is added after the last key of its section, a
    // missing section at the end of the file. Throws platform::Error for names or values that
    // cannot stand in a profile file (line breaks, "=" in a key, "]" in a section, empty names).
    void writeString(const QString& section, const QString& key, const QString& value);
    void save(); // throws platform::Error; atomic (temporary file, then rename)

    bool sectionExists(const QString& section) const;
    bool keyExists(const QString& section, const QString& key) const;
    QStringList sections() const;                   // first spelling of each, in file order
    QStringList keys(const QString& section) const; // keys of the (first) section, in order
    void eraseSection(const QString& section);      // every section of that name, with its lines
    void deleteKey(const QString& section, const QString& key); // the key's lines in the section

    // The file as it would be saved.
    QByteArray toBytes() const;
    // Replaces the contents with the given file bytes (as if read from disk).
    void parse(const QByteArray& bytes);

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QByteArray raw; // the line as on disk, without its line end
        QByteArray eol; // "\r\n", "\n", "\r" or empty for a last line without a break
        Kind kind = Kind::Other;
        QString name;   // section or key name as written (trimmed)
        QString folded; // name for comparisons
        QString value;  // key value as read
    };

    Line parseLine(const QByteArray& raw, const QByteArray& eol) const;
    // Text to bytes of the file's encoding and back (without the mark).
    QByteArray encode(const QString& text) const;
    QString decode(const QByteArray& bytes) const;
    int unitSize() const; // bytes of one code unit: 2 for UTF-16, else 1
    static QString fold(const QString& name);
    int findSection(const QString& folded, int from = 0) const;
    int sectionEnd(int header) const; // index of the next section header, or the line count
    int findKey(int header, const QString& folded) const;
    void insertLine(int at, Line line);

    QString path_;
    bool exists_ = false;
    Encoding encoding_ = Encoding::Cp1250;
    QList<Line> lines_;
    // A UTF-16 file cut inside its last code unit: the stray byte stays at the end of the file,
    // after any line added, so that added lines keep the code unit alignment.
    QByteArray partialUnit_;
};

// Reads one key / writes one key and saves, as the profile API does.
QString readProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& def = {});
void writeProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value);

} // namespace platform
