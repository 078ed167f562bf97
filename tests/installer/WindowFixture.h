/*
 * Runs the real installer window offscreen for widget tests. Both global connections share one
 * scripted backend: opens of master succeed only while masterUp is set, and opens of any other
 * database only while dbUp is set. The wizard's command runner only appends each command to
 * commands and reports success. Tests reach widgets by object name through child, click and page.
 */
#pragma once

// The installer window offscreen, on the scripted backend: the master and the application
// database answer as the test sets masterUp and dbUp, and setup commands are only written down.
#include "installer/uMerkantInstall.h"
#include "platform/sql/ScriptedBackend.h"
#include "runtime/uGlobalDB.h"
#include "support/AppFixture.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

class WindowFixture : public AppFixture {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because it creates fMerkantInstall and fGlobalDB.
        AppFixture::SetUp();
        ASSERT_NE(fMerkantInstall, nullptr);
        w = fMerkantInstall;
        backend = std::make_shared<platform::ScriptedBackend>();
        backend->setOpenCheck([this](const platform::ConnectionSettings& s) -> QString {
            if (s.database == "master")
                return masterUp ? QString() : QStringLiteral("Server does not exist");
            return dbUp ? QString() : QStringLiteral("Cannot open database");
        });
        backend->on(
            [](const QString& t) { return t.startsWith("RESTORE FILELISTONLY"); },
            platform::ScriptedBackend::Reply::table({"LogicalName"}, {{"KQ_Data"}, {"KQ_Log"}}));
        fGlobalDB->mscMaster->setBackend(backend);
        fGlobalDB->mscMerkant->setBackend(backend);
        // Returning true tells the wizard the command succeeded, although nothing is executed.
        w->wizard().setCommandRunner([this](const QString& c, bool, bool, bool) {
            commands << c;
            return true;
        });
        w->show();
    }

    template <typename T> T* child(const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, so a missing widget is reported by name and the caller
        // receives null.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    void doubleClick(const char* name) { QTest::mouseDClick(child<QWidget>(name), Qt::LeftButton); }
    int page() { return child<QStackedWidget>("pcWizard")->currentIndex(); }

    TfMerkantInstall* w = nullptr;
    std::shared_ptr<platform::ScriptedBackend> backend;
    bool masterUp = false;
    bool dbUp = false;
    QStringList commands;
};
