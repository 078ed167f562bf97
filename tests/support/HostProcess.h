#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

// A program of the Linux host that a test talks to through its standard input and output (the
// Python test peers). On Linux it is a QProcess. A Windows test program under Wine can start a
// Linux program but gets neither pipes to it nor a handle to wait for or stop it, so there the
// program is started by the host runner (tests/fixtures/host/host_runner.py) that
// scripts/test-windows.sh runs and names in MERKANT_HOST_RUNNER ("127.0.0.1:port"); the runner
// relays the program's input, output and end. Paths among the arguments must be host paths
// (HostPath).
class HostProcess {
public:
    HostProcess() = default;
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // The program's standard error goes to this file (a path of this system) instead.
    void setStandardErrorFile(const QString& path) { errorFile_ = path; }
    void start(const QString& program, const QStringList& arguments);
    bool waitForStarted(int msecs);
    // Waits until new standard output arrives; false at the time limit or the program's end.
    bool waitForReadyRead(int msecs);
    bool canReadLine() const;
    QByteArray readLine();
    QByteArray readAllStandardOutput();
    QByteArray readAllStandardError();
    void closeWriteChannel();
    bool waitForFinished(int msecs);
    void kill();
    bool running() const;
    int exitCode() const;
    // Why the program could not be started, if it could not.
    QString errorString() const;

private:
    bool remote() const { return remote_; }
    // Reads what the runner sent within msecs (0: only what is there); false when nothing came.
    bool pump(int msecs);
    void send(char tag, const QByteArray& data = {});

    bool remote_ = false;
    QString errorFile_;
    QProcess local_;
    QTcpSocket socket_;
    QByteArray in_, out_, err_;
    QString failure_;
    bool started_ = false, finished_ = false;
    int exitCode_ = -1;
};
