#pragma once

#include "platform/os/Seams.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

// Test implementations of the seams: they record what was asked and answer from what the test set.
namespace platform {

class FakeWaiter : public Waiter {
public:
    void wait(int ms) override
    {
        waits.push_back(ms);
        if (onWait)
            onWait(ms);
    }
    void processEvents() override { ++eventRounds; }

    std::vector<int> waits;
    int eventRounds = 0;
    std::function<void(int)> onWait; // lets a test act while "time passes"
};

class FakeKeys : public Keys {
public:
    bool shift() const override { return shiftHeld; }
    bool ctrl() const override { return ctrlHeld; }

    bool shiftHeld = false;
    bool ctrlHeld = false;
};

class FakeClock : public Clock {
public:
    QDateTime now() const override
    {
        QDateTime t = current;
        current = current.addMSecs(stepMs);
        return t;
    }

    mutable QDateTime current = QDateTime(QDate(2026, 12, 10), QTime(9, 30, 0));
    qint64 stepMs = 0; // added after every reading
};

class FakeDialogs : public Dialogs {
public:
    enum class Kind { Message, Box, OpenFile, BrowseFolder, Statement };
    struct Record {
        Kind kind;
        QString text;    // message text, title or statement
        QString buttons; // button list (messages) or start folder (pickers)
        MsgKind msgKind = MsgKind::Information;
        BoxKind boxKind = BoxKind::Plain;
    };

    int message(const QString& text, MsgKind kind, const QString& buttons) override
    {
        records.push_back({Kind::Message, text, buttons, kind, BoxKind::Plain});
        if (answers.empty())
            return defaultAnswer;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    void messageBox(const QString& text, BoxKind kind) override
    {
        records.push_back({Kind::Box, text, {}, MsgKind::Information, kind});
    }
    QString openFile(const QString& title, const QString& startFolder, const QString&) override
    {
        records.push_back({Kind::OpenFile, title, startFolder});
        return take(fileAnswers);
    }
    QString browseFolder(const QString& title, const QString& startFolder, bool) override
    {
        records.push_back({Kind::BrowseFolder, title, startFolder});
        return take(folderAnswers);
    }
    void showStatement(const QString& statement) override
    {
        records.push_back({Kind::Statement, statement, {}});
    }

    // Texts of the records of one kind, in order.
    QStringList texts(Kind kind) const
    {
        QStringList out;
        for (const auto& r : records)
            if (r.kind == kind)
                out << r.text;
        return out;
    }
    QStringList messages() const { return texts(Kind::Message); }

    std::vector<Record> records;
    std::deque<int> answers; // next answers of message(); defaultAnswer when empty
    int defaultAnswer = 1;
    std::deque<QString> fileAnswers;   // empty text when exhausted (cancelled)
    std::deque<QString> folderAnswers; // empty text when exhausted (cancelled)

private:
    static QString take(std::deque<QString>& q)
    {
        if (q.empty())
            return {};
        QString s = q.front();
        q.pop_front();
        return s;
    }
};

} // namespace platform
