#pragma once

#include "platform/sql/MsConnection.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/ScriptedBackend.h"
#include "platform/sql/SqlBackend.h"
#include "platform/sql/SqliteBackend.h"
#include "platform/sql/SqlText.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

// SQL backends for tests. Each helper installs its backend as the process-wide default for its
// lifetime and puts the previous one back afterwards, so that every MsConnection of the code
// under test reaches it.

// A private SQLite database (a temporary file) with the family's tables of fixtures/sql.
class SqliteFixture {
public:
    explicit SqliteFixture(const QStringList& scripts = {QStringLiteral("merkant_tables.sql")})
        : backend(std::make_shared<platform::SqliteBackend>()),
          previous_(platform::SqlBackend::defaultBackend())
    {
        platform::SqlBackend::setDefaultBackend(backend);
        admin.setBackend(backend);
        admin.open();
        for (const QString& s : scripts)
            runScript(s);
    }
    ~SqliteFixture()
    {
        admin.close();
        platform::SqlBackend::setDefaultBackend(previous_);
    }
    SqliteFixture(const SqliteFixture&) = delete;
    SqliteFixture& operator=(const SqliteFixture&) = delete;

    // Runs a script of fixtures/sql: statements end with ";" at the end of a line; lines
    // beginning with "--" are comments.
    void runScript(const QString& name)
    {
        QFile f(QStringLiteral(MERKANT_FIXTURES_DIR "/sql/") + name);
        if (!f.open(QIODevice::ReadOnly))
            throw platform::Error(QStringLiteral("Missing SQL fixture: ") + f.fileName());
        for (const QString& statement : platform::SqlText::splitScript(QString::fromUtf8(f.readAll())))
            exec(statement);
    }

    // Runs one statement with optional :name parameters.
    void exec(const QString& sql, const platform::SqlParamList& params = {})
    {
        admin.session()->execute(sql, params, false);
    }

    // Rows of a select, NULL as an invalid QVariant.
    std::vector<QVariantList> rows(const QString& sql, const platform::SqlParamList& params = {})
    {
        return admin.session()->execute(sql, params, true).rows;
    }

    std::shared_ptr<platform::SqliteBackend> backend;
    platform::MsConnection admin; // a connection of the fixture's own

private:
    std::shared_ptr<platform::SqlBackend> previous_;
};

// A scripted stand-in server: records statements and answers from the script.
class ScriptedFixture {
public:
    ScriptedFixture()
        : backend(std::make_shared<platform::ScriptedBackend>()),
          previous_(platform::SqlBackend::defaultBackend())
    {
        platform::SqlBackend::setDefaultBackend(backend);
    }
    ~ScriptedFixture() { platform::SqlBackend::setDefaultBackend(previous_); }
    ScriptedFixture(const ScriptedFixture&) = delete;
    ScriptedFixture& operator=(const ScriptedFixture&) = delete;

    std::shared_ptr<platform::ScriptedBackend> backend;

private:
    std::shared_ptr<platform::SqlBackend> previous_;
};
