#pragma once

#include <QString>

// The product's own settings (maker values that are not literals in code): read from
// "settings.ini" in ProgramDir when it holds the key, else defaultValue.
QString FamilySetting(const QString& section, const QString& key, const QString& defaultValue);
