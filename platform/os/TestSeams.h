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
    void processEvents() override
    {
        ++eventRounds;
        if (onProcessEvents)
            onProcessEvents();
    }

    std::vector<int> waits;
    int eventRounds = 0;
    std::function<void(int)> onWait; // lets a test act while "time passes"
    std::function<void()> onProcessEvents; // lets a test act while a step waits (program, SQL)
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

class FakeProgress : public Progress {
public:
    void setMaximum(int m) override
    {
        max = m;
        maximums.push_back(m);
    }
    void setPosition(int p) override
    {
        pos = p;
        positions.push_back(p);
    }
    int maximum() const override { return max; }
    int position() const override { return pos; }

    int max = 0;
    int pos = 0;
    std::vector<int> maximums;  // every maximum set, in order
    std::vector<int> positions; // every position set, in order
};

// A timer whose ticks the test drives with tick().
class FakeTimer : public RepeatingTimer {
public:
    void start(int intervalMs) override
    {
        ms = intervalMs;
        active = true;
        ++starts;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    int interval() const override { return ms; }
    // One interval passes: runs onTick when the timer is active. Returns whether it ran.
    bool tick()
    {
        if (!active || !onTick)
            return false;
        onTick();
        return true;
    }

    bool active = false;
    int ms = 0;
    int starts = 0;
};

// Hands out FakeTimers and keeps a pointer to each for the test (valid while the owner keeps it).
class FakeTimerFactory : public TimerFactory {
public:
    std::unique_ptr<RepeatingTimer> createTimer() override
    {
        auto t = std::make_unique<FakeTimer>();
        timers.push_back(t.get());
        return t;
    }
    std::vector<FakeTimer*> timers;
};

class FakeClipboard : public Clipboard {
public:
    void setText(const QString& text) override { content = text; }
    QString text() const override { return content; }
    QString content;
};

} // namespace platform
