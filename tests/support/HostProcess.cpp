/*
 * Runs a host program either directly as a QProcess or, under Wine, through a host runner reached
 * over TCP. start picks the mode once, and every later call branches on it. In the remote mode
 * both sides exchange frames of one tag byte, a four-byte big-endian length and a payload. pump
 * decodes the incoming frames into the started and finished flags, buffered output and error, and
 * the exit code. The wait and read methods call pump until their condition holds or their deadline
 * runs out.
 */
#include "support/HostProcess.h"

#include "support/HostPath.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

HostProcess::~HostProcess()
{
    // Remotely the stop goes out as a 'K' frame, and the wait lets the runner's exit frame arrive
    // before the socket is dropped.
    if (remote_) {
        if (running()) {
            kill();
            waitForFinished(5000);
        }
        socket_.abort();
    } else if (local_.state() != QProcess::NotRunning) {
        local_.kill();
        local_.waitForFinished(5000);
    }
}

void HostProcess::start(const QString& program, const QStringList& arguments)
{
    remote_ = UnderWine();
    if (!remote_) {
        if (!errorFile_.isEmpty())
            local_.setStandardErrorFile(errorFile_);
        local_.start(program, arguments);
        return;
    }
    // The runner is named "host:port"; the last colon splits it, so a runner with no colon counts
    // as not set.
    const QString runner = qEnvironmentVariable("MERKANT_HOST_RUNNER");
    const int colon = runner.lastIndexOf(u':');
    if (colon < 0) {
        failure_ = QStringLiteral("under Wine the host's programs are started by the host runner "
                                  "that scripts/test-windows.sh runs; MERKANT_HOST_RUNNER is not set");
        finished_ = true;
        return;
    }
    socket_.connectToHost(runner.left(colon), runner.mid(colon + 1).toUShort());
    if (!socket_.waitForConnected(10000)) {
        failure_ = QStringLiteral("the host runner at %1 does not answer: %2")
                       .arg(runner, socket_.errorString());
        finished_ = true;
        return;
    }
    // The request is one compact JSON line; the standard error file is turned into a host path
    // because the runner opens it on Linux.
    QJsonObject request{{"program", program}, {"args", QJsonArray::fromStringList(arguments)}};
    if (!errorFile_.isEmpty())
        request["stderr"] = HostPath(errorFile_);
    socket_.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    socket_.flush();
}

bool HostProcess::waitForStarted(int msecs)
{
    if (!remote_)
        return local_.waitForStarted(msecs);
    const QDeadlineTimer deadline(msecs);
    // The loop only gives up when a pump brought nothing and the deadline has passed, so frames
    // that keep arriving are still read until the program starts or ends.
    while (!started_ && !finished_)
        if (!pump(int(deadline.remainingTime())) && deadline.hasExpired())
            break;
    return started_;
}

bool HostProcess::waitForReadyRead(int msecs)
{
    if (!remote_)
        return local_.waitForReadyRead(msecs);
    const qsizetype before = out_.size();
    const QDeadlineTimer deadline(msecs);
    while (out_.size() == before && !finished_)
        if (!pump(int(deadline.remainingTime())) && deadline.hasExpired())
            break;
    return out_.size() != before;
}

bool HostProcess::canReadLine() const
{
    if (!remote_)
        return local_.canReadLine();
    const_cast<HostProcess*>(this)->pump(0);
    return out_.contains('\n');
}

QByteArray HostProcess::readLine()
{
    if (!remote_)
        return local_.readLine();
    pump(0);
    const qsizetype end = out_.indexOf('\n');
    // With no newline buffered, the whole rest is returned as the last, unterminated line.
    const QByteArray line = end < 0 ? out_ : out_.left(end + 1);
    out_.remove(0, line.size());
    return line;
}

QByteArray HostProcess::readAllStandardOutput()
{
    if (!remote_)
        return local_.readAllStandardOutput();
    pump(0);
    return std::exchange(out_, {});
}

QByteArray HostProcess::readAllStandardError()
{
    if (!remote_)
        return local_.readAllStandardError();
    pump(0);
    // The start failure is appended so that a test printing standard error also sees why the
    // runner could not run the program.
    return std::exchange(err_, {}) + failure_.toUtf8();
}

void HostProcess::closeWriteChannel()
{
    if (!remote_)
        local_.closeWriteChannel();
    else
        send('C');
}

bool HostProcess::waitForFinished(int msecs)
{
    if (!remote_)
        return local_.waitForFinished(msecs);
    const QDeadlineTimer deadline(msecs);
    while (!finished_)
        if (!pump(int(deadline.remainingTime())) && deadline.hasExpired())
            break;
    // An end through an 'F' frame or a lost runner leaves exitCode_ at -1, so it counts as no
    // proper exit.
    return finished_ && exitCode_ != -1;
}

void HostProcess::kill()
{
    if (!remote_)
        local_.kill();
    else
        send('K');
}

bool HostProcess::running() const
{
    if (!remote_)
        return local_.state() == QProcess::Running;
    const_cast<HostProcess*>(this)->pump(0);
    return started_ && !finished_;
}

int HostProcess::exitCode() const
{
    return remote_ ? exitCode_ : local_.exitCode();
}

QString HostProcess::errorString() const
{
    return remote_ ? failure_ : local_.errorString();
}

void HostProcess::send(char tag, const QByteArray& data)
{
    if (socket_.state() != QAbstractSocket::ConnectedState)
        return;
    // Frame example: 'C' with no data is sent as 'C' 00 00 00 00.
    char head[5] = {tag};
    qToBigEndian(quint32(data.size()), head + 1);
    socket_.write(head, 5);
    socket_.write(data);
    socket_.flush();
}

bool HostProcess::pump(int msecs)
{
    if (socket_.bytesAvailable() == 0 && socket_.state() == QAbstractSocket::ConnectedState)
        socket_.waitForReadyRead(qMax(0, msecs));
    const QByteArray got = socket_.readAll();
    in_ += got;
    while (in_.size() >= 5) {
        const quint32 size = qFromBigEndian<quint32>(in_.constData() + 1);
        // A frame whose payload has not fully arrived stays in in_ until a later pump completes
        // it.
        if (quint32(in_.size() - 5) < size)
            break;
        const char tag = in_[0];
        const QByteArray data = in_.mid(5, size);
        in_.remove(0, 5 + qsizetype(size));
        switch (tag) {
        case 'S': started_ = true; break;
        case 'F':
            failure_ = QString::fromUtf8(data);
            finished_ = true;
            break;
        case 'O': out_ += data; break;
        case 'E': err_ += data; break;
        case 'X':
            exitCode_ = qFromBigEndian<qint32>(data.constData());
            finished_ = true;
            break;
        default: break;
        }
    }
    // A closed connection with nothing left to read ends the program, so no wait blocks on a
    // runner that is gone.
    if (socket_.state() != QAbstractSocket::ConnectedState && socket_.bytesAvailable() == 0)
        finished_ = true; // the runner went away
    return !got.isEmpty();
}
