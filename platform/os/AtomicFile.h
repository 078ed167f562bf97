#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <functional>

namespace platform {

namespace detail {
// The temporary file of an AtomicFile. A failed write names the system's reason (after a write
// the system cut short, Qt's own text is "Unknown error") and is remembered, so that a commit
// after a write whose failure the caller did not check is refused.
class ReasonedFile : public QFile {
public:
    bool writeFailed() const { return writeFailed_; }
    void clearWriteFailure() { writeFailed_ = false; }

protected:
    qint64 writeData(const char* data, qint64 len) override;

private:
    bool writeFailed_ = false;
};
} // namespace detail

// How a commit leaves the content: forced to the disk before the rename (the default), or left
// to the system's own write-out: for a file rewritten often that may lose its last change in a
// power cut (a log), where waiting for the disk at every change would cost more than the change.
// Either way the rename puts the file in place whole.
enum class FileSync { ToDisk, Deferred };

// A file replaced whole or not at all. The new content goes to a temporary file in the target's
// folder, which commit() flushes, syncs to the disk and renames over the target. On any failure
// (the temporary file cannot be made, a write fails, the disk is full, the rename is refused) the
// temporary file is removed and the target stays as it was. A new file gets the usual rights of
// a new file (the process's file mode mask applies to it alone); a replaced one keeps its own.
class AtomicFile {
public:
    explicit AtomicFile(const QString& target, FileSync sync = FileSync::ToDisk);
    // A file named only once its content is written: made in folder, put in place by commitAs.
    struct NamedLater {
        QString folder;
    };
    explicit AtomicFile(NamedLater in);
    ~AtomicFile(); // an uncommitted temporary file is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Makes the temporary file and opens it for writing, unbuffered, so that a full disk shows
    // in the write that meets it. False, with errorString(), when it cannot be made.
    bool open();
    // The open temporary file. Libraries that write by name write to tempPath() instead.
    QIODevice& device() { return file_; }
    // Gives the open temporary file these rights (and so the target, at the commit), before
    // any byte reaches it; also over a replaced file's own. False, with errorString().
    bool setPermissions(QFileDevice::Permissions rights);
    // Writes bytes to the open temporary file. False, with errorString() naming the system's
    // reason, when they were not all written: the temporary file is gone then.
    bool write(QByteArrayView bytes);
    QString tempPath() const { return file_.fileName(); }
    QString target() const { return target_; }

    // Flushes, syncs and renames the temporary file over the target. False, with errorString(),
    // when any step fails or a write to device() failed before: the temporary file is gone then
    // and the target untouched.
    bool commit();
    // The same, over a target named only once the content is written; it must lie in the
    // folder the file was made in. A target that exists already keeps its own rights.
    bool commitAs(const QString& target);
    // Removes the temporary file; the target stays as it was.
    void discard();
    QString errorString() const { return error_; }

private:
    bool fail(const QString& why);
    bool notOpen(); // fail() for a call that needs the open temporary file

    QString target_;
    QString folder_; // where the temporary file is made
    detail::ReasonedFile file_;
    QString error_;
    bool made_ = false;
    FileSync sync_ = FileSync::ToDisk;
};

// Writes target whole through fill, which writes the content into the device and returns false
// when it cannot. Returns an empty text when the file is in place, else the reason (the device's
// or the file system's); the target is then as it was and no temporary file is left.
QString writeFileAtomically(const QString& target, const std::function<bool(QIODevice&)>& fill,
                            FileSync sync = FileSync::ToDisk);

// Copies source over target through writeFileAtomically.
QString copyFileAtomically(const QString& source, const QString& target);

} // namespace platform
