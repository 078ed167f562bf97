#pragma once

#include "installer/InstallWizard.h"
#include "platform/sql/MsConnection.h"
#include "platform/sql/ScriptedBackend.h"
#include "runtime/uGlobalDB.h"
#include "support/AppFixture.h"

#include <QCoreApplication>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// The program's objects with both installer connections on the scripted backend: the instance
// answers when masterUp, the application database when dbUp, and the backup lists two files.
class ScriptedWizardFixture : public AppFixture {
protected:
    using Reply = platform::ScriptedBackend::Reply;

    void SetUp() override
    {
        AppFixture::SetUp();
        backend = std::make_shared<platform::ScriptedBackend>();
        backend->setOpenCheck([this](const platform::ConnectionSettings& s) -> QString {
            if (s.database == "master")
                return masterUp() ? QString() : QStringLiteral("Server does not exist");
            return dbUp ? QString() : "Cannot open database \"" + s.database + "\"";
        });
        backend->on([](const QString& t) { return t.startsWith("RESTORE FILELISTONLY"); },
                    Reply::table({"LogicalName", "PhysicalName", "Type"},
                                 {{"KQ_Data", "C:\\x\\kq.mdf", "D"},
                                  {"KQ_Naplo", "C:\\x\\kq_log.ldf", "L"}}));
        fGlobalDB->mscMaster->setBackend(backend);
        fGlobalDB->mscMerkant->setBackend(backend);
    }

    void TearDown() override
    {
        wizard.reset();
        AppFixture::TearDown();
    }

    // A wizard whose setup runs are recorded and end with setupOutcome, opened on page 0.
    void openWizard()
    {
        wizard = std::make_unique<InstallWizard>(*fGlobalDB->mscMaster, *fGlobalDB->mscMerkant,
                                                 [this](const QString& c, bool, bool, bool) {
                                                     commands << c;
                                                     return setupOutcome;
                                                 });
        wizard->FormShow(QCoreApplication::applicationFilePath());
    }

    // The database answers once its CREATE DATABASE statement has been sent.
    void answerOnceCreated()
    {
        backend->on(
            [this](const QString& t) {
                if (t.startsWith(" CREATE DATABASE"))
                    dbUp = true;
                return false;
            },
            Reply::none());
    }

    // Statements sent on sessions of one database, in order.
    QStringList statementsOn(const QString& database) const
    {
        QStringList out;
        for (const auto& s : backend->statements())
            if (s.database == database)
                out << s.text;
        return out;
    }

    virtual bool masterUp() const { return masterAnswers; }

    std::shared_ptr<platform::ScriptedBackend> backend;
    std::unique_ptr<InstallWizard> wizard;
    bool masterAnswers = false;
    bool dbUp = false;
    QStringList commands;
    CommandOutcome setupOutcome{true, 0};
};
