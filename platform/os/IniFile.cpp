/*
 * Reads a profile file whole and keeps it as a list of Line records, each holding its raw bytes
 * and line end next to what they mean (section header, key with value, or other). The byte-order
 * mark found by parse sets encoding_, and encode, decode and unitSize use it for every line after
 * that. Edits build new lines as encoded text and run them through parseLine, so they are read
 * exactly as lines from disk would be. toBytes joins the mark, the raw lines, their line ends and
 * any stray byte back into the file.
 */
#include "platform/os/IniFile.h"

#include "platform/Error.h"
#include "platform/text/Cp1250.h"

#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Blanks and tabs only: a no-break space (0xA0) belongs to the text, as in the profile API.
QString trimBlanks(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

bool hasLineBreak(const QString& s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

// parse checks these in the order UTF-8, UTF-16 LE, UTF-16 BE, and removes the one it finds before
// splitting lines.
const QByteArray kUtf8Mark("\xEF\xBB\xBF");
const QByteArray kUtf16LeMark("\xFF\xFE");
const QByteArray kUtf16BeMark("\xFE\xFF");

// Windows-1250 has no mark, so the empty result makes toBytes write no prefix for such files.
QByteArray markOf(IniFile::Encoding e)
{
    switch (e) {
    case IniFile::Encoding::Utf8:
        return kUtf8Mark;
    case IniFile::Encoding::Utf16Le:
        return kUtf16LeMark;
    case IniFile::Encoding::Utf16Be:
        return kUtf16BeMark;
    case IniFile::Encoding::Cp1250:
        break;
    }
    return {};
}

} // namespace

IniFile::IniFile(const QString& path) : path_(path)
{
    const QFileInfo info(path);
    // A missing file leaves lines_ empty and encoding_ at Cp1250, so a later save writes a new
    // Windows-1250 file; exists_ stays false.
    if (!info.exists())
        return;
    parse(readWholeFile(path));
    // Set only after the read and parse have returned.
    exists_ = true;
}

bool IniFile::exists() const
{
    return exists_;
}

QString IniFile::fold(const QString& name)
{
    // Case folding makes "Setup", "SETUP" and "setup" compare equal in every lookup.
    return name.toCaseFolded();
}

int IniFile::unitSize() const
{
    return encoding_ == Encoding::Utf16Le || encoding_ == Encoding::Utf16Be ? 2 : 1;
}

QByteArray IniFile::encode(const QString& text) const
{
    switch (encoding_) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf16Le:
        return QStringEncoder(QStringConverter::Utf16LE).encode(text);
    case Encoding::Utf16Be:
        return QStringEncoder(QStringConverter::Utf16BE).encode(text);
    case Encoding::Cp1250:
        break;
    }
    return toCp1250(text);
}

QString IniFile::decode(const QByteArray& bytes) const
{
    // Each line on its own: a U+FEFF at the start of a line is a character of that line (the
    // file's mark is taken off before), and an incomplete character at its end is not held back.
    constexpr auto flags =
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    switch (encoding_) {
    case Encoding::Utf8:
        return QStringDecoder(QStringConverter::Utf8, flags).decode(bytes);
    case Encoding::Utf16Le:
        return QStringDecoder(QStringConverter::Utf16LE, flags).decode(bytes);
    case Encoding::Utf16Be:
        return QStringDecoder(QStringConverter::Utf16BE, flags).decode(bytes);
    case Encoding::Cp1250:
        break;
    }
    return fromCp1250(bytes);
}

// Decodes the line with the file's encoding and trims it; empty lines and lines starting with ';'
// stay Kind::Other.
IniFile::Line IniFile::parseLine(const QByteArray& raw, const QByteArray& eol) const
{
    Line line;
    line.raw = raw;
    line.eol = eol;
    const QString text = trimBlanks(decode(raw));
    if (text.isEmpty() || text.startsWith(u';'))
        return line;
    if (text.startsWith(u'[')) {
        // A line starting with '[' and having no ']' stays Other; any text after the ']' is
        // ignored, so "[ Main ] ;x" gives the section "Main".
        const qsizetype close = text.indexOf(u']');
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = trimBlanks(text.mid(1, close - 1));
            line.folded = fold(line.name);
        }
        return line;
    }
    const qsizetype eq = text.indexOf(u'=');
    // No '=' at all, or '=' as the first character, leaves the line Other.
    if (eq <= 0)
        return line;
    const QString key = trimBlanks(text.left(eq));
    if (key.isEmpty())
        return line;
    QString value = trimBlanks(text.mid(eq + 1));
    // Strips one pair of matching quotes: "'abc'" gives abc, while "'abc\"" and a lone '"' stay as
    // they are.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    line.kind = Kind::Key;
    line.name = key;
    line.folded = fold(key);
    line.value = value;
    return line;
}

void IniFile::parse(const QByteArray& file)
{
    lines_.clear();
    partialUnit_.clear();
    QByteArray bytes = file;
    // With no mark the file counts as Windows-1250.
    encoding_ = Encoding::Cp1250;
    for (const Encoding e : {Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be}) {
        if (bytes.startsWith(markOf(e))) {
            encoding_ = e;
            bytes.remove(0, markOf(e).size());
            break;
        }
    }
    // Lines end at CR, LF or CR LF, found as code units of the encoding.
    const int unit = unitSize();
    // Position of the byte that carries the character inside a code unit: 0 for UTF-16 LE and for
    // one-byte encodings, 1 for UTF-16 BE.
    const qsizetype low = encoding_ == Encoding::Utf16Le ? 0 : unit - 1; // the byte that counts
    // Any other byte of the unit that is not zero gives 'x', so a UTF-16 character such as LE
    // bytes 0D 01 is never taken for a CR.
    const auto unitAt = [&](qsizetype i) -> char {
        for (int k = 0; k < unit; ++k)
            if (k != low && bytes[i + k] != '\0')
                return 'x';
        return bytes[i + low];
    };
    // Rounds down to whole code units: 7 bytes of UTF-16 give n = 6, and the odd byte goes to
    // partialUnit_.
    const qsizetype n = bytes.size() - bytes.size() % unit;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const char c = unitAt(i);
        if (c != '\r' && c != '\n') {
            i += unit;
            continue;
        }
        const qsizetype eolLen =
            (c == '\r' && i + unit < n && unitAt(i + unit) == '\n') ? 2 * unit : unit;
        lines_.append(parseLine(bytes.mid(start, i - start), bytes.mid(i, eolLen)));
        i += eolLen;
        start = i;
    }
    // The last line, when it has no break, keeps an empty eol, so toBytes writes no break after
    // it.
    if (start < n)
        lines_.append(parseLine(bytes.mid(start, n - start), QByteArray()));
    partialUnit_ = bytes.mid(n);
}

QByteArray IniFile::toBytes() const
{
    // The total size is counted first so that out grows only once.
    qsizetype size = 0;
    for (const Line& l : lines_)
        size += l.raw.size() + l.eol.size();
    // Mark first and partialUnit_ last, the reverse of what parse took off.
    QByteArray out = markOf(encoding_);
    out.reserve(out.size() + size + partialUnit_.size());
    for (const Line& l : lines_) {
        out.append(l.raw);
        out.append(l.eol);
    }
    out.append(partialUnit_);
    return out;
}

int IniFile::findSection(const QString& folded, int from) const
{
    // from lets eraseSection continue the search after one removal; names are matched in folded
    // form only.
    for (int i = from; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section && lines_[i].folded == folded)
            return i;
    }
    return -1;
}

// Lines before the first header belong to no section; for the last section the result is the line
// count.
int IniFile::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section)
        ++i;
    return i;
}

int IniFile::findKey(int header, const QString& folded) const
{
    const int end = sectionEnd(header);
    // Only the first matching key counts, so later duplicates are never read or changed.
    for (int i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Key && lines_[i].folded == folded)
            return i;
    }
    return -1;
}

void IniFile::insertLine(int at, Line line)
{
    // The line before gets a break of its own when it was the unterminated last line.
    if (at > 0 && lines_[at - 1].eol.isEmpty())
        lines_[at - 1].eol = encode(QStringLiteral("\r\n"));
    lines_.insert(at, std::move(line));
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const int header = findSection(fold(trimBlanks(section)));
    if (header < 0)
        return def;
    const int k = findKey(header, fold(trimBlanks(key)));
    return k < 0 ? def : lines_[k].value;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString sec = trimBlanks(section);
    const QString k = trimBlanks(key);
    // These checks reject names that a reread would split or read differently; for example the key
    // "a=b" would come back as the key "a". The message shows the argument before trimming.
    if (sec.isEmpty() || hasLineBreak(sec) || sec.contains(u']'))
        throw Error(QStringLiteral("Érvénytelen szakasznév: \"%1\"").arg(section));
    if (k.isEmpty() || hasLineBreak(k) || k.contains(u'=') || k.startsWith(u';') ||
        k.startsWith(u'['))
        throw Error(QStringLiteral("Érvénytelen kulcsnév: \"%1\"").arg(key));
    if (hasLineBreak(value))
        throw Error(QStringLiteral("Az érték nem tartalmazhat sortörést: %1").arg(k));

    // Going through parseLine gives the new Line the same name, folded and value fields that
    // reading the file back would give.
    const auto keyLine = [&](const QString& name) {
        return parseLine(encode(name + u'=' + value), encode(QStringLiteral("\r\n")));
    };

    const int header = findSection(fold(sec));
    if (header < 0) {
        // A missing section is added at the end of the file together with its key; insertLine
        // first ends an unterminated last line.
        insertLine(lines_.size(),
                   parseLine(encode(u'[' + sec + u']'), encode(QStringLiteral("\r\n"))));
        insertLine(lines_.size(), keyLine(k));
        return;
    }
    const int existing = findKey(header, fold(k));
    if (existing >= 0) {
        Line& line = lines_[existing];
        if (line.value == value)
            return; // nothing changes: the line stays as written
        // Keeps the key's spelling from the file and its old line end, so a "\n" in a file with LF
        // line ends stays "\n".
        Line replaced = keyLine(line.name);
        replaced.eol = line.eol;
        line = std::move(replaced);
        return;
    }
    const int end = sectionEnd(header);
    int at = header + 1;
    // The new key goes after the last key line and before any trailing comments or blank lines.
    // Example: header at 3, keys at 4 and 5, a blank line at 6 and the next header at 7 give at =
    // 6. A section with no keys gets it right after its header.
    for (int i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Key)
            at = i + 1;
    }
    insertLine(at, keyLine(k));
}

void IniFile::save()
{
    writeWholeFile(path_, toBytes());
    // Stays false when writeWholeFile throws.
    exists_ = true;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(fold(trimBlanks(section))) >= 0;
}

bool IniFile::keyExists(const QString& section, const QString& key) const
{
    const int header = findSection(fold(trimBlanks(section)));
    return header >= 0 && findKey(header, fold(trimBlanks(key))) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    QSet<QString> seen;
    for (const Line& l : lines_) {
        // The set holds folded names, so the first spelling of a section is listed and later ones
        // of the same name are skipped.
        if (l.kind == Kind::Section && !seen.contains(l.folded)) {
            seen.insert(l.folded);
            out.append(l.name);
        }
    }
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    const int header = findSection(fold(trimBlanks(section)));
    if (header < 0)
        return out;
    QSet<QString> seen;
    const int end = sectionEnd(header);
    // Only the first section of that name is searched, and duplicate keys in it are listed once.
    for (int i = header + 1; i < end; ++i) {
        const Line& l = lines_[i];
        if (l.kind == Kind::Key && !seen.contains(l.folded)) {
            seen.insert(l.folded);
            out.append(l.name);
        }
    }
    return out;
}

void IniFile::eraseSection(const QString& section)
{
    const QString folded = fold(trimBlanks(section));
    // The search restarts at header because the removal moves the next line into that index; each
    // pass removes a header and every line up to the next header.
    for (int header = findSection(folded); header >= 0; header = findSection(folded, header))
        lines_.remove(header, sectionEnd(header) - header);
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    const int header = findSection(fold(trimBlanks(section)));
    if (header < 0)
        return;
    const QString folded = fold(trimBlanks(key));
    // Removes every line of the key in the first section of that name only; findKey scans again
    // from the header after each removal.
    for (int k = findKey(header, folded); k >= 0; k = findKey(header, folded))
        lines_.remove(k);
}

QString readProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& def)
{
    // As the profile API: a file that cannot be read gives the default.
    try {
        return IniFile(path).readString(section, key, def);
    } catch (const Error&) {
        return def;
    }
}

void writeProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value)
{
    // Errors from reading, from the name and value checks and from saving all reach the caller; an
    // unchanged value is still saved.
    IniFile ini(path);
    ini.writeString(section, key, value);
    ini.save();
}

} // namespace platform
