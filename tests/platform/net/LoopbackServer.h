#pragma once

#include "support/HostPath.h"
#include "support/HostProcess.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A test peer: a Python server script run on 127.0.0.1 on a free port, serving a temporary
// folder of its own. Started by start(), stopped (killed) by stop() or the destructor.
class LoopbackServer {
public:
    explicit LoopbackServer(const QString& script) : script_(script) {}
    ~LoopbackServer() { stop(); }

    // Arguments after the served folder (host paths); before start().
    void setExtraArguments(const QStringList& arguments) { extra_ = arguments; }
    // Starts the script and reads the port it listens on; false when it did not come up.
    bool start()
    {
        if (!dir_.isValid())
            return false;
        proc_.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{script_, HostPath(dir_.path())} + extra_);
        if (!proc_.waitForStarted(10000))
            return false;
        QByteArray line;
        while (!line.contains('\n')) {
            if (!proc_.waitForReadyRead(10000))
                return false;
            line += proc_.readAllStandardOutput();
        }
        port_ = line.trimmed().toInt();
        return port_ > 0;
    }
    void stop()
    {
        if (proc_.running()) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    bool running() const { return proc_.running(); }

    int port() const { return port_; }
    // The served folder (no trailing separator) and a path inside it.
    QString root() const { return dir_.path(); }
    QString path(const QString& relative) const { return dir_.path() + '/' + relative; }

private:
    QString script_;
    QStringList extra_;
    QTemporaryDir dir_;
    HostProcess proc_;
    int port_ = 0;
};
