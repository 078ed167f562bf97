#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <vector>

namespace platform {
class SqlSession;
}

// The sample program's embedded database: the family's tables, the base rows and a few hundred
// generated customers and articles, made in one transaction on a new database file.
namespace MintaDatabase {

// Generated rows, the same on every machine: customers (NEV, IRSZ, VAROS, CIM, ORSZAG, KATEGORIA)
// and articles (CIKKSZAM, MEGNEV, ME, EGYSEGAR).
std::vector<QVariantList> Ugyfelek(int count);
std::vector<QVariantList> Cikkek(int count);

constexpr int UgyfelDarab = 300;
constexpr int CikkDarab = 200;

// The statements of a script of the program's resources (":/minta/sql/<name>"): they end with ";"
// at the end of a line; lines beginning with "--" are comments.
QStringList Script(const QString& name);

// Creates the tables and fills them on an open session of an empty database; the customers are
// recorded by "Telepítés" at the time given. Everything or nothing: an error rolls back and
// reaches the caller.
void Letrehoz(platform::SqlSession& session, const QDateTime& now);

// Creates the database file (its folder too) when it does not exist yet; true when it was made
// now. Raises platform::Error (with the file's path in the text) when it cannot be made; no half
// made file is left behind.
bool Biztosit(const QString& path, const QDateTime& now);

} // namespace MintaDatabase
