#pragma once

#include "grids/GridSettingsCore.h"
#include "grids/uMerkantGrid.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsQuery.h"
#include "runtime/RuntimeFixture.h"
#include "support/SqlFixture.h"

#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Grid settings on a SQLite database with the grid tables, a program folder, the test seams and
// helpers for memory tables and stored rows.
class GridFixture : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        db = std::make_unique<SqliteFixture>(QStringList{QStringLiteral("grids_tables.sql")});
        conn.setBackend(db->backend);
        settings = std::make_unique<TGridSettingsCore>(&conn);
    }
    void TearDown() override
    {
        settings.reset();
        conn.close();
        db.reset();
        RuntimeFixture::TearDown();
    }

    // A memory table with the fields and rows given (values in field order).
    static void fill(platform::MemTable& t, const std::vector<platform::FieldDef>& defs,
                     const std::vector<QVariantList>& rows = {})
    {
        for (const auto& d : defs)
            t.addFieldDef(d);
        t.createDataSet();
        for (const auto& r : rows) {
            t.append();
            for (int i = 0; i < r.size(); ++i)
                t.field(i).setValue(r[i]);
            t.post();
        }
        t.first();
    }

    // One stored row: key, order, field, caption, width, visible, read-only.
    void stored(const QString& key, int order, const QString& field, const QString& caption,
                const QVariant& width, const QString& visible = QStringLiteral("T"),
                const QString& readOnly = QStringLiteral("F"), const QString& group = {})
    {
        db->exec("INSERT INTO WWGRIDS (WG_GRIDNEV, WG_SORREND, WG_MEZO, WG_CIMKE, WG_HOSSZ, "
                 "WG_LATHATO, WG_VEDETT, WG_JOG, WG_MEZOCSOP) VALUES (:k, :o, :f, :c, :w, :v, :r, "
                 "0, :g)",
                 {{"k", key},
                  {"o", order},
                  {"f", field},
                  {"c", caption},
                  {"w", width},
                  {"v", visible},
                  {"r", readOnly},
                  {"g", group.isEmpty() ? QVariant() : group}});
    }
    // One dictionary row: field, table, caption, width, user caption, user width.
    void dictionary(const QString& field, const QString& table, const QVariant& caption,
                    const QVariant& width, const QVariant& userCaption = {},
                    const QVariant& userWidth = {})
    {
        db->exec("INSERT INTO MEZOMEGNEV (MZ_AZON, MZ_TABLANEV, MZ_MEGNEV, MZ_HOSSZ, MZ_UMEGNEV, "
                 "MZ_UHOSSZ) VALUES (:a, :t, :m, :h, :um, :uh)",
                 {{"a", field},
                  {"t", table},
                  {"m", caption},
                  {"h", width},
                  {"um", userCaption},
                  {"uh", userWidth}});
    }
    // A rights rule for a field: enabled, visible (texts "T"/"F").
    void rule(const QString& field, const QString& enable, const QString& visible)
    {
        db->exec("INSERT INTO JOGCOMP (JC_COMPTIP, JC_COMP, JC_FORM, JC_FORMVERZIO, JC_FORMTIP, "
                 "JC_CSOPJOG, JC_FELHJOG, JC_ENABLE, JC_VISIBLE, JC_TABSTOP) VALUES ('MEZO', :c, "
                 "'', 0, '', 0, 0, :e, :v, 'T')",
                 {{"c", field}, {"e", enable}, {"v", visible}});
    }
    // Opens a query on the test database.
    void openQuery(platform::MsQuery& q, const QString& sql)
    {
        q.setConnection(&conn);
        q.setSQL(sql);
        q.open();
    }
    // Stored rows of a key as "field|caption|width|visible|read-only|order", in order.
    QStringList storedRows(const QString& key)
    {
        QStringList out;
        for (const auto& r :
             db->rows("SELECT WG_MEZO, WG_CIMKE, WG_HOSSZ, WG_LATHATO, WG_VEDETT, WG_SORREND FROM "
                      "WWGRIDS WHERE WG_GRIDNEV = :k ORDER BY WG_SORREND, WG_MEZO",
                      {{"k", key}})) {
            QStringList parts;
            for (const QVariant& v : r)
                parts << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << parts.join(u'|');
        }
        return out;
    }

    platform::MsConnection conn;
    std::unique_ptr<SqliteFixture> db;
    std::unique_ptr<TGridSettingsCore> settings;
};
