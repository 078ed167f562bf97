#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "support/HostPath.h"
#include "support/HostProcess.h"

// A SQL Server stand-in on 127.0.0.1 that speaks the TDS protocol (tests/fixtures/tds), started
// for one test and stopped with it. It answers only the statements the test scripted and writes
// down every statement it received.
class TdsStandIn {
public:
    // One statement as the server received it.
    struct Statement {
        QString kind; // "batch", "rpc" or "prepare"
        QString text;
        QByteArray utf16; // the text's bytes on the wire
        QJsonArray params;
        bool unexpected = false;
    };

    TdsStandIn(const QString& login, const QString& password, const QString& browserInstance = {})
    {
        if (!dir_.isValid())
            return;
        scriptPath_ = dir_.filePath("script.json");
        logPath_ = dir_.filePath("log.jsonl");
        setScript({});
        const QString script = QStringLiteral(MERKANT_FIXTURES_DIR "/tds/tds_server.py");
        QStringList args{script, "--script", HostPath(scriptPath_), "--log", HostPath(logPath_)};
        args << "--login" << login << "--password" << password;
        if (!browserInstance.isEmpty())
            args << "--browser-instance" << browserInstance;
        process_.setStandardErrorFile(dir_.filePath("stderr.txt"));
        // The distribution's interpreter: the first python3 on PATH may be another one.
        process_.start(QStringLiteral("/usr/bin/python3"), args);
        if (!process_.waitForStarted(10000))
            return;
        const int lines = browserInstance.isEmpty() ? 1 : 2;
        for (int i = 0; i < lines; ++i) {
            while (!process_.canReadLine())
                if (!process_.waitForReadyRead(10000))
                    return;
            const QList<QByteArray> words = process_.readLine().trimmed().split(' ');
            if (words.size() != 2)
                return;
            (words[0] == "PORT" ? port_ : browserPort_) = words[1].toUShort();
        }
    }

    ~TdsStandIn()
    {
        // The server ends when its standard input closes.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    bool running() const { return port_ != 0; }
    // What the server wrote to its standard error (its faults).
    QString errors() const
    {
        QFile f(dir_.filePath("stderr.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    quint16 port() const { return port_; }
    quint16 browserPort() const { return browserPort_; }

    // A rule answering the statement that equals text exactly with the given results.
    static QJsonObject exact(const QString& text, const QJsonArray& results = {})
    {
        return QJsonObject{{"exact", text}, {"results", results}};
    }
    // A rule answering every statement that the regular expression matches as a whole.
    static QJsonObject matching(const QString& pattern, const QJsonArray& results = {})
    {
        return QJsonObject{{"match", pattern}, {"results", results}};
    }
    // A result set: columns as (name, type) pairs, rows as arrays of values (null for NULL).
    static QJsonObject rows(const std::vector<std::pair<QString, QString>>& columns,
                            const std::vector<QJsonArray>& rowValues)
    {
        QJsonArray cols;
        for (const auto& [name, type] : columns)
            cols.append(QJsonArray{name, type});
        QJsonArray values;
        for (const QJsonArray& row : rowValues)
            values.append(row);
        return QJsonObject{{"columns", cols}, {"rows", values}};
    }
    static QJsonObject error(int number, int cls, const QString& text)
    {
        return QJsonObject{
            {"error", QJsonObject{{"number", number}, {"class", cls}, {"state", 1}, {"text", text}}}};
    }
    static QJsonObject message(int number, const QString& text)
    {
        return QJsonObject{{"message", QJsonObject{{"number", number}, {"text", text}}}};
    }
    static QJsonObject rowCount(int n) { return QJsonObject{{"rowcount", n}}; }

    // Replaces the script; extra holds top-level keys ("databases", "login_delay").
    void setScript(const QJsonArray& rules, const QJsonObject& extra = {})
    {
        QJsonObject script = extra;
        script["rules"] = rules;
        QFile f(scriptPath_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QJsonDocument(script).toJson());
        QFile::remove(scriptPath_ + ".used");
    }

    // Statements received so far (logins and the driver's own SET statements left out).
    std::vector<Statement> statements() const
    {
        std::vector<Statement> out;
        for (const QJsonObject& o : logEntries()) {
            const QString kind = o.value("kind").toString();
            if (kind == "login" || o.value("housekeeping").toBool())
                continue;
            out.push_back({kind, o.value("text").toString(),
                           QByteArray::fromHex(o.value("hex").toString().toLatin1()),
                           o.value("params").toArray(), o.value("unexpected").toBool()});
        }
        return out;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Statement& s : statements())
            out << s.text;
        return out;
    }
    // Statements that no rule expected.
    QStringList unexpected() const
    {
        QStringList out;
        for (const Statement& s : statements())
            if (s.unexpected)
                out << s.text;
        return out;
    }
    // Logins received: login name and database of each.
    QStringList logins() const
    {
        QStringList out;
        for (const QJsonObject& o : logEntries())
            if (o.value("kind").toString() == "login")
                out << o.value("login").toString() + "@" + o.value("database").toString();
        return out;
    }
    void clearLog() { QFile::remove(logPath_); }

private:
    std::vector<QJsonObject> logEntries() const
    {
        std::vector<QJsonObject> out;
        QFile f(logPath_);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out.push_back(QJsonDocument::fromJson(line).object());
        return out;
    }

    QTemporaryDir dir_;
    QString scriptPath_, logPath_;
    mutable HostProcess process_;
    quint16 port_ = 0, browserPort_ = 0;
};
