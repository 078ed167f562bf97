/*
 * Builds the sample program's SQLite database. Ugyfelek and Cikkek generate customer and article
 * rows from fixed data. Script reads statements from the program's resources. Letrehoz runs the
 * table scripts and inserts the generated rows in one transaction. Biztosit builds a missing
 * database file under a temporary name through Letrehoz and renames it once complete. The rows
 * depend only on the fixed seed and the lists below.
 */
#include "sample/MintaDatabase.h"

#include "platform/Error.h"
#include "platform/sql/SqlBackend.h"
#include "platform/sql/SqlText.h"
#include "platform/sql/SqliteBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace MintaDatabase {

namespace {

// A small linear congruential generator: the same rows everywhere, without the library's
// unspecified distributions.
class Sorsolo {
public:
    explicit Sorsolo(quint32 seed) : state_(seed) {}
    // Each call advances the 32-bit state, wrapping around, and reduces the bits above the lowest
    // 8 modulo bound. bound must be positive.
    int operator()(int bound)
    {
        state_ = state_ * 1664525u + 1013904223u;
        // The lowest bits of this generator repeat with short periods, so they are shifted away.
        return int((state_ >> 8) % quint32(bound));
    }

private:
    quint32 state_;
};

// N is deduced from the array, so the drawn index is always within the list.
template <size_t N> QString pick(Sorsolo& s, const char* const (&list)[N])
{
    return QString::fromUtf8(list[s(int(N))]);
}

const char* const kVezeteknev[] = {"Kovács", "Szabó",    "Tóth",     "Horváth", "Varga", "Kiss",
                                   "Molnár", "Németh",   "Farkas",   "Balogh",  "Papp",  "Takács",
                                   "Juhász", "Lakatos",  "Mészáros", "Oláh",    "Simon", "Rácz",
                                   "Fekete", "Szilágyi", "Török",    "Fehér",   "Gál",   "Vincze"};
const char* const kUtonev[] = {"Anna",  "Béla",     "Csilla", "Dániel", "Erzsébet", "Ferenc",
                               "Gábor", "Hajnalka", "István", "Judit",  "Katalin",  "László",
                               "Mária", "Nóra",     "Ödön",   "Péter",  "Réka",     "Sándor",
                               "Tamás", "Zsófia",   "Zoltán", "Éva",    "Ágnes",    "Győző"};
const char* const kCegforma[] = {"Kft.", "Bt.", "Zrt.", "és Társa Kft.", "Kereskedőház Kft."};
const char* const kCegszo[] = {"Alföld",  "Dunamenti", "Tisza-parti", "Bakony", "Mátra",
                               "Balaton", "Hungária",  "Pannon",      "Kárpát", "Zemplén"};
struct Varos {
    const char* irsz;
    const char* nev;
};
const Varos kVarosok[] = {
    {"1052", "Budapest"},    {"4025", "Debrecen"},  {"6720", "Szeged"},
    {"7621", "Pécs"},        {"9021", "Győr"},      {"3525", "Miskolc"},
    {"4400", "Nyíregyháza"}, {"6000", "Kecskemét"}, {"8000", "Székesfehérvár"},
    {"9700", "Szombathely"}, {"3300", "Eger"},      {"8200", "Veszprém"},
    {"9400", "Sopron"},      {"2800", "Tatabánya"}, {"7400", "Kaposvár"}};
const char* const kUtca[] = {
    "Kossuth Lajos utca", "Petőfi Sándor utca", "Rákóczi út",      "Fő utca",
    "Széchenyi tér",      "Ady Endre utca",     "Dózsa György út", "Béke utca",
    "Arany János utca",   "Vörösmarty tér",     "Bem József utca", "Jókai Mór utca"};
const char* const kKategoria[] = {"Kisker", "Nagyker", "Törzsvevő", "Viszonteladó"};

struct Cikk {
    const char* nev;
    const char* me;
    int ar; // forint
};
const Cikk kCikkek[] = {{"Csavarhúzó készlet", "db", 4590},
                        {"Akkus fúrógép", "db", 32900},
                        {"Kalapács", "db", 3290},
                        {"Villáskulcs", "db", 1890},
                        {"Mérőszalag", "db", 1490},
                        {"Vízmérték", "db", 2790},
                        {"Kombinált fogó", "db", 2390},
                        {"Fémfűrész", "db", 3990},
                        {"Faragasztó", "kg", 2190},
                        {"Beltéri falfesték", "l", 1790},
                        {"Lakk", "l", 3490},
                        {"Csiszolópapír", "csomag", 990},
                        {"Facsavar", "doboz", 1290},
                        {"Tipli", "doboz", 890},
                        {"Villanyszerelő szalag", "db", 390},
                        {"Rézcső", "m", 2490},
                        {"Kerti slag", "m", 390},
                        {"Cement", "zsák", 2290},
                        {"Gipsz", "kg", 490},
                        {"Szilikon", "db", 1590}};
// The empty first variant leaves the article's base name unchanged.
const char* const kValtozat[] = {"",      " (kicsi)", " (közepes)", " (nagy)", " prémium",
                                 " 5 mm", " 8 mm",    " 10 mm",     " fehér",  " szürke"};

void exec(platform::SqlSession& s, const QString& sql, const platform::SqlParamList& params = {})
{
    s.execute(sql, params, false);
}

} // namespace

std::vector<QVariantList> Ugyfelek(int count)
{
    // A fixed seed, so the same count gives the same customers on every run.
    Sorsolo s(20261210u);
    std::vector<QVariantList> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        QString nev;
        // Roughly one customer in three gets a company name made of a place word, a surname and a
        // company form; the others get a surname and a given name. Each draw also moves the
        // generator on, so every later field depends on the earlier ones.
        if (s(3) == 0)
            nev = pick(s, kCegszo) + u' ' + pick(s, kVezeteknev) + u' ' + pick(s, kCegforma);
        else
            nev = pick(s, kVezeteknev) + u' ' + pick(s, kUtonev);
        const Varos& v = kVarosok[s(int(std::size(kVarosok)))];
        // House numbers run from 1 to 120.
        const QString cim = pick(s, kUtca) + u' ' + QString::number(1 + s(120)) + u'.';
        rows.push_back({nev, QString::fromLatin1(v.irsz), QString::fromUtf8(v.nev), cim,
                        QStringLiteral("Magyarország"), pick(s, kKategoria)});
    }
    return rows;
}

std::vector<QVariantList> Cikkek(int count)
{
    std::vector<QVariantList> rows;
    rows.reserve(size_t(count));
    const int kinds = int(std::size(kCikkek));
    for (int i = 0; i < count; ++i) {
        // Articles cycle through the 20 kinds, and the variant changes every 20 rows. With 200
        // rows, each kind and variant pair appears exactly once.
        const Cikk& c = kCikkek[i % kinds];
        const int valtozat = (i / kinds) % int(std::size(kValtozat));
        // Each variant step adds 15% and i % 7 adds up to 60. For i = 25: kind 5 (2790) and
        // variant 1, so 2790 × 1.15 + 4 × 10 = 3248.5, with code "C-0026".
        const double ar = c.ar * (1.0 + 0.15 * valtozat) + (i % 7) * 10;
        rows.push_back({QStringLiteral("C-%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                        QString::fromUtf8(c.nev) + QString::fromUtf8(kValtozat[valtozat]),
                        QString::fromUtf8(c.me), qRound(ar * 100) / 100.0});
    }
    return rows;
}

QStringList Script(const QString& name)
{
    // Read from the program's Qt resources. A missing resource raises platform::Error naming the
    // script.
    QFile f(QStringLiteral(":/minta/sql/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("A program erőforrásai közül hiányzik: ") + name);
    return platform::SqlText::splitScript(QString::fromUtf8(f.readAll()));
}

void Letrehoz(platform::SqlSession& session, const QDateTime& now)
{
    // The transaction covers the table creation and every insert, so a failure partway leaves the
    // database empty.
    session.beginTransaction();
    try {
        // Of the export's script only the import type tables: the rest is the tests' own data.
        for (const char* name : {"users_tables.sql", "grids_tables.sql", "merkant_tables.sql",
                                 "export_tables.sql", "minta_tables.sql", "minta_alap.sql"})
            for (const QString& statement : Script(name))
                if (QLatin1String(name) != QLatin1String("export_tables.sql") ||
                    statement.startsWith(QLatin1String("CREATE TABLE IMPTIP")))
                    exec(session, statement);
        // Every customer gets 'F' in UF_TOROLT and is recorded with the time passed in.
        for (const QVariantList& r : Ugyfelek(UgyfelDarab))
            exec(session,
                 QStringLiteral("insert into UGYFEL (NEV, IRSZ, VAROS, CIM, ORSZAG, KATEGORIA, "
                                "UF_TOROLT, uf_rogzito, uf_rogzdatum) values (:NEV, :IRSZ, "
                                ":VAROS, :CIM, :ORSZAG, :KATEGORIA, 'F', :ROGZITO, :DATUM)"),
                 {{"NEV", r[0]},
                  {"IRSZ", r[1]},
                  {"VAROS", r[2]},
                  {"CIM", r[3]},
                  {"ORSZAG", r[4]},
                  {"KATEGORIA", r[5]},
                  {"ROGZITO", QStringLiteral("Telepítés")},
                  {"DATUM", now}});
        for (const QVariantList& r : Cikkek(CikkDarab))
            exec(session,
                 QStringLiteral("insert into CIKKTORZS (CIKKSZAM, MEGNEV, ME, EGYSEGAR) values "
                                "(:CIKKSZAM, :MEGNEV, :ME, :EGYSEGAR)"),
                 {{"CIKKSZAM", r[0]}, {"MEGNEV", r[1]}, {"ME", r[2]}, {"EGYSEGAR", r[3]}});
        session.commit();
    } catch (...) {
        session.rollback();
        // After the rollback, the original exception reaches the caller unchanged.
        throw;
    }
}

bool Biztosit(const QString& path, const QDateTime& now)
{
    // An existing file is neither opened nor checked.
    if (QFileInfo::exists(path))
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw platform::Error(QStringLiteral("Az adatbázis mappája nem hozható létre: ") +
                              QDir::toNativeSeparators(folder));
    // Made under a temporary name and renamed when complete.
    const QString part = path + QStringLiteral(".keszul");
    // Clears a leftover temporary file from an earlier failed attempt.
    QFile::remove(part);
    try {
        platform::SqliteBackend backend(part);
        backend.setDurable(true); // on the disk before it gets its name
        std::unique_ptr<platform::SqlSession> session = backend.open({});
        // The backend and session go out of scope at the end of this block, before the rename.
        Letrehoz(*session, now);
    } catch (const platform::Error& e) {
        QFile::remove(part);
        throw platform::Error(QStringLiteral("Az adatbázis nem hozható létre: ") +
                              QDir::toNativeSeparators(path) +
                              QStringLiteral("\n\rEredeti hiba: ") + e.message());
    }
    // A failed rename also removes the finished temporary file, so nothing half made stays behind.
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw platform::Error(QStringLiteral("Az adatbázis nem hozható létre: ") +
                              QDir::toNativeSeparators(path));
    }
    return true;
}

} // namespace MintaDatabase
