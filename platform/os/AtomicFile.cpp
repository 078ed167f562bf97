/*
 * Replaces a file whole by writing to a hidden temporary file in the target's folder and renaming
 * it over the target at commit. The expected order is open, then write, device or setPermissions,
 * then commit or commitAs, or else discard. made_ is set while the temporary file exists. Every
 * failure goes through fail, which records the reason and removes the temporary file. ReasonedFile
 * turns a short write into an error that carries errno's text and remembers it, so commit refuses
 * the file. writeFileAtomically and copyFileAtomically run the whole sequence for callers that
 * only need the outcome.
 */
#include "platform/os/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// The system's text for the error of the call that just failed; fallback when it set none.
QString systemReason(int error, const QString& fallback)
{
    if (error != 0)
        return QString::fromLocal8Bit(std::strerror(error));
    return fallback.isEmpty() ? QStringLiteral("write failed") : fallback;
}

// Makes what was written to the file descriptor durable.
bool syncHandle(int handle)
{
#ifdef _WIN32
    return ::_commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}

// Makes the rename itself durable: the folder's entry list is synced (where folders can be).
void syncFolder(const QString& folder)
{
#ifndef _WIN32
    // Best effort: a folder that cannot be opened or synced is passed over silently.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

} // namespace

namespace detail {

// errno is cleared first so that after a short write it holds only this write's reason; -1 makes
// QFile treat the write as failed, and writeFailed_ stays set until the next open.
qint64 ReasonedFile::writeData(const char* data, qint64 len)
{
    errno = 0;
    const qint64 written = QFile::writeData(data, len);
    if (written == len)
        return written;
    // A write cut short leaves Qt without an error of its own; errno holds the reason of the
    // call that refused the rest (a full disk, a file size limit).
    const int error = errno;
    writeFailed_ = true;
    setErrorString(systemReason(error, errorString()));
    return -1;
}

} // namespace detail

// The temporary file is made beside the target, so the rename stays within one file system.
AtomicFile::AtomicFile(const QString& target, FileSync sync)
    : target_(target), folder_(QFileInfo(target).absolutePath()), sync_(sync)
{}

// target_ stays empty until commitAs names it.
AtomicFile::AtomicFile(NamedLater in) : folder_(QFileInfo(in.folder).absoluteFilePath()) {}

AtomicFile::~AtomicFile()
{
    discard();
}

// The reason is stored before discard, and false is returned, so callers can end with return
// fail(...).
bool AtomicFile::fail(const QString& why)
{
    error_ = why;
    discard();
    return false;
}

bool AtomicFile::open()
{
    // Reopening drops any earlier temporary file and error, so each open starts clean.
    discard();
    error_.clear();
    file_.clearWriteFailure();
    file_.setFileName(folder_ + QStringLiteral("/.~") +
                      QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp"));
    // NewOnly refuses a name that already exists, so two writers never share a temporary file.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return fail(file_.errorString());
    // Set only once the file exists, so a failed open leaves nothing for discard to remove.
    made_ = true;
    if (!target_.isEmpty() && QFileInfo::exists(target_) &&
        !file_.setPermissions(QFile::permissions(target_)))
        return fail(file_.errorString());
    return true;
}

// Reuses open's own reason when open failed.
bool AtomicFile::notOpen()
{
    // the reason open() failed, if it did
    return fail(error_.isEmpty() ? QStringLiteral("the file was not opened") : error_);
}

bool AtomicFile::setPermissions(QFileDevice::Permissions rights)
{
    if (!made_)
        return notOpen();
    if (!file_.setPermissions(rights))
        return fail(file_.errorString());
    return true;
}

bool AtomicFile::write(QByteArrayView bytes)
{
    if (!made_ || !file_.isOpen())
        return notOpen();
    if (file_.write(bytes.data(), bytes.size()) != bytes.size())
        return fail(file_.errorString());
    return true;
}

bool AtomicFile::commit()
{
    if (!made_)
        return notOpen();
    // Refuses a write that failed even if the caller did not check its result.
    if (file_.writeFailed())
        return fail(file_.errorString());
    if (file_.isOpen()) {
        if (!file_.flush())
            return fail(file_.errorString());
        errno = 0;
        if (sync_ == FileSync::ToDisk && !syncHandle(file_.handle()))
            return fail(systemReason(errno, file_.errorString()));
        file_.close();
    } else if (sync_ == FileSync::ToDisk) {
        // written by name (a library): synced through a handle of its own
        QFile written(file_.fileName());
        if (!written.open(QIODevice::ReadWrite))
            return fail(written.errorString());
        errno = 0;
        if (!syncHandle(written.handle()))
            return fail(systemReason(errno, written.errorString()));
    }
    // Catches an error raised while closing.
    if (file_.error() != QFileDevice::NoError)
        return fail(file_.errorString());
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(file_.fileName()).toStdString(),
                            QFile::encodeName(target_).toStdString(), ec);
    if (ec)
        return fail(QString::fromStdString(ec.message()));
    // The temporary name no longer exists, so discard must not try to remove it.
    made_ = false;
    if (sync_ == FileSync::ToDisk)
        syncFolder(QFileInfo(target_).absolutePath());
    return true;
}

bool AtomicFile::commitAs(const QString& target)
{
    // The rights of target_ were copied at open; a different existing target gives its own here.
    if (made_ && target != target_ && QFileInfo::exists(target) &&
        !file_.setPermissions(QFile::permissions(target)))
        return fail(file_.errorString());
    target_ = target;
    return commit();
}

void AtomicFile::discard()
{
    if (file_.isOpen())
        file_.close();
    if (made_) {
        QFile::remove(file_.fileName());
        made_ = false;
    }
}

QString writeFileAtomically(const QString& target, const std::function<bool(QIODevice&)>& fill,
                            FileSync sync)
{
    AtomicFile file(target, sync);
    if (!file.open())
        return file.errorString();
    if (!fill(file.device())) {
        // Read before discard, because discard closes the device.
        const QString why = file.device().errorString();
        file.discard();
        return why.isEmpty() ? QStringLiteral("write failed") : why;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QString copyFileAtomically(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QString readError;
    // A failed read ends the block loop with an empty block just as the end of the file does;
    // in.error() tells them apart, and that read error is returned instead of the device's.
    const QString why = writeFileAtomically(target, [&](QIODevice& out) {
        QByteArray block;
        while (!(block = in.read(1 << 20)).isEmpty())
            if (out.write(block) != block.size())
                return false;
        if (in.error() != QFileDevice::NoError)
            readError = in.errorString();
        return readError.isEmpty();
    });
    return readError.isEmpty() ? why : readError;
}

} // namespace platform
