#pragma once

#include <QString>

namespace platform {

// Windows wildcard matching of a file name: '*' any run, '?' one character, letter case ignored,
// with Windows' rules for names and masks ("*.*" matches names without a point too, a mask
// ending in "." matches names without an extension, '?' before a point or at the end also
// matches nothing, "*" before a point stops at the name's last point).
bool matchesFileMask(const QString& name, const QString& mask);

// True when the text holds a wildcard character ('*' or '?').
bool hasWildcards(const QString& text);

} // namespace platform
