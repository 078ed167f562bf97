#pragma once

#include <QString>

// Names and texts made fit for an XML 1.0 document, so that every reader accepts the file.

// An element or attribute name: every character that an XML name may not hold (a blank, "#",
// "[", a colon, ...) becomes "_", and a name that does not begin with a letter or "_" gets a
// "_" in front ("1st" -> "_1st"). An empty name becomes the fallback.
QString XmlName(const QString& name, const QString& fallback);

// A text: each character that XML 1.0 does not allow at all (control characters other than tab,
// line feed and carriage return, U+FFFE, U+FFFF, a lone surrogate) becomes U+FFFD; neither raw
// nor as a character reference would a reader take them.
QString XmlText(const QString& text);
