#pragma once

#include <QString>

namespace platform {
class DataSet;
}

// Applies the replacement rules of a table with the fields hogy (integer), mit and mire (texts),
// in record order, each on the result of the previous one. hogy 1: every occurrence; 2: first,
// letter case ignored; 3: every, letter case ignored; other: first, letter case significant. An
// empty mit stands for one blank. A table that is missing or not open leaves the text unchanged.
QString ReplaceByRules(const QString& text, platform::DataSet* rules);
