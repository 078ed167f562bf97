#pragma once

#include "platform/memtable/MemTable.h"
#include "platform/sql/MsConnection.h"
#include "platform/sql/MsQuery.h"
#include "platform/text/Cp1250.h"
#include "runtime/Environment.h"
#include "runtime/GlobalRutinsCore.h"
#include "runtime/RuntimeFixture.h"

#include <QDir>
#include <QLocale>
#include <memory>
#include <vector>

// Program state for the export: the shared routines' non-visual state, the Hungarian locale the
// family's programs run with, a recorded "open for the user" action, and a sample memory table.
class ExportFixture : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        // As the program fills it at start-up: this system's own separators throughout.
        ProgramDir = QDir::toNativeSeparators(ProgramDir);
        QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
        core = std::make_unique<TGlobalRutinsCore>();
        opened().clear();
        SetShellHandler(&recordShell);
    }
    void TearDown() override
    {
        core.reset();
        SetShellHandler(nullptr);
        QLocale::setDefault(QLocale::c());
        RuntimeFixture::TearDown();
    }

    // The shared routines' queries on a connection of the test.
    void useConnection(platform::MsConnection& c)
    {
        for (platform::MsQuery* q :
             {core->msqTemp, core->msqImpTip, core->msqImpTipBol, core->msqImpTipBol2})
            q->setConnection(&c);
    }

    static std::vector<QString>& opened()
    {
        static std::vector<QString> list;
        return list;
    }
    static bool recordShell(const ShellRequest& r)
    {
        opened().push_back(r.target);
        return true;
    }

    // cdsMinta: KOD string(10), NEV string(40), MENNY integer, AR float, KELT date-time,
    // MEGJ memo; three rows with Hungarian letters, a separator and a line break in texts,
    // NULLs, an RTF text.
    std::unique_ptr<platform::MemTable> sample()
    {
        using platform::FieldType;
        auto t = std::make_unique<platform::MemTable>();
        t->setObjectName(QStringLiteral("cdsMinta"));
        t->addFieldDef(QStringLiteral("KOD"), FieldType::String, 10);
        t->addFieldDef(QStringLiteral("NEV"), FieldType::String, 40);
        t->addFieldDef(QStringLiteral("MENNY"), FieldType::Integer);
        t->addFieldDef(QStringLiteral("AR"), FieldType::Float);
        t->addFieldDef(QStringLiteral("KELT"), FieldType::DateTime);
        t->addFieldDef(QStringLiteral("MEGJ"), FieldType::Memo);
        t->createDataSet();
        const QVariantList rows[] = {
            {"A-1", QStringLiteral("Árvíztűrő tükörfúrógép"), 3, 1234.5,
             QDateTime(QDate(2024, 1, 31), QTime(0, 0)), "jegyzet"},
            {"B-2", QStringLiteral("Őszibarack; 1 kg"), QVariant(), QVariant(), QVariant(),
             "{\\rtf1\\ansi szöveg}"},
            {"C-3", QStringLiteral("két\r\nsor <b>"), 0, -0.25,
             QDateTime(QDate(2024, 12, 24), QTime(18, 30, 5)), QVariant()},
        };
        for (const QVariantList& r : rows) {
            t->append();
            for (int i = 0; i < r.size(); ++i)
                t->field(i).setValue(r[i]);
            t->post();
        }
        t->field(2).setDisplayLabel(QStringLiteral("Mennyiség"));
        t->field(3).setDisplayLabel(QStringLiteral("Ár"));
        t->first();
        return t;
    }

    // A memory table of the fields and rows, its cursor on the first row.
    static std::unique_ptr<platform::MemTable> tableOf(const std::vector<platform::FieldDef>& defs,
                                                       const std::vector<QVariantList>& rows)
    {
        auto t = std::make_unique<platform::MemTable>();
        for (const platform::FieldDef& d : defs)
            t->addFieldDef(d);
        t->createDataSet();
        for (const QVariantList& r : rows) {
            t->append();
            for (int i = 0; i < r.size(); ++i)
                t->field(i).setValue(r[i]);
            t->post();
        }
        t->first();
        return t;
    }

    // The sets of the document template example (EDI.txt, edi_expected.xml): an invoice header,
    // two lines and a summary row, each cursor on the first row.
    struct DocumentSets {
        std::unique_ptr<platform::MemTable> header, lines, summary;
    };
    static DocumentSets documentSets()
    {
        using platform::FieldType;
        return {tableOf({{"SF_ID", FieldType::Integer},
                         {"SF_KELTE", FieldType::DateTime},
                         {"SF_UGYFELNEV", FieldType::String, 50},
                         {"SF_DEVNEM", FieldType::String, 5}},
                        {{7, QDateTime(QDate(2024, 1, 31), QTime(0, 0)),
                          QStringLiteral("Kovács & Társa <Kft>"), "huf"}}),
                tableOf({{"ST_ID", FieldType::Integer},
                         {"ST_CIKKNEV", FieldType::String, 50},
                         {"ST_NE", FieldType::Float}},
                        {{1, "Csavar", 100.5}, {2, "Anya", 20}}),
                tableOf({{"SR_AFAKOD", FieldType::String, 5}, {"SR_NE", FieldType::Float}},
                        {{"27%", 120.5}})};
    }

    static QByteArray fixture(const QString& name)
    {
        return platform::readWholeFile(QStringLiteral(MERKANT_FIXTURES_DIR "/export/") + name);
    }

    std::unique_ptr<TGlobalRutinsCore> core;
};
