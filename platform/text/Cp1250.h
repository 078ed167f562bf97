#pragma once

#include "platform/os/AtomicFile.h"

#include <QByteArray>
#include <QString>

// Windows-1250 (Central European) text: the code page of the family's shared files.
namespace platform {

// Characters outside the code page get Windows' best fit: a letter with diacritics becomes its
// bare letter ("õñàÿ" -> "onay"); anything else becomes '?' (one per character, surrogate pairs
// included).
QByteArray toCp1250(const QString& text);
// Appends text to out, byte for byte as toCp1250 encodes it, by one table look-up per character
// (the table, best fit included, is made on the first call: for long or many texts).
void appendCp1250(QByteArray& out, const QString& text);
// The byte toCp1250 gives one character outside the surrogate range.
char cp1250Byte(char16_t c);
// Every byte decodes; the five bytes Windows leaves undefined map to the same control code point
// as Windows gives them (0x81 -> U+0081, ...).
QString fromCp1250(const QByteArray& bytes);
// True when every character of text has a byte of its own in the code page.
bool isCp1250Encodable(const QString& text);

// Reads a whole Windows-1250 text file; throws platform::Error when it cannot be read.
QString readCp1250File(const QString& path);
// Writes the whole file through a temporary file in the same folder (AtomicFile); throws
// platform::Error. The content is forced to the disk before the rename unless sync says
// otherwise.
void writeCp1250File(const QString& path, const QString& text, FileSync sync = FileSync::ToDisk);

// Reads/writes the raw bytes of a whole file, with the same errors as above.
QByteArray readWholeFile(const QString& path);
void writeWholeFile(const QString& path, const QByteArray& bytes, FileSync sync = FileSync::ToDisk);

} // namespace platform
