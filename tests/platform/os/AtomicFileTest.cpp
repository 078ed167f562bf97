#include "platform/os/AtomicFile.h"

#include "platform/text/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using platform::AtomicFile;
using platform::writeFileAtomically;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    void put(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytes(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    QStringList files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir dir;
};

} // namespace

// Every way a write can fail leaves the old file byte for byte and no temporary file beside it.
TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const QByteArray big(64 * 1024, 'x');
    const struct {
        const char* what;
        std::function<bool(QIODevice&)> fill;
        bool limitSize; // the disk fills up at 1000 bytes
    } cases[] = {
        {"a writer that gives up midway",
         [](QIODevice& d) {
             d.write("half of the new");
             return false;
         },
         false},
        {"a writer that throws midway",
         [](QIODevice& d) -> bool {
             d.write("half of the new");
             throw std::runtime_error("stopped");
         },
         false},
        {"a full disk", [&](QIODevice& d) { return d.write(big) == big.size(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef _WIN32
        if (c.limitSize)
            continue;
#endif
        put(QStringLiteral("a.txt"), "the old content");
        QString why;
        try {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.limitSize)
                limit = std::make_unique<FileSizeLimit>(1000);
            why = writeFileAtomically(path(QStringLiteral("a.txt")), c.fill);
        } catch (const std::runtime_error&) {
            why = QStringLiteral("thrown");
        }
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(bytes(QStringLiteral("a.txt")), "the old content");
        EXPECT_EQ(files(), QStringList{"a.txt"});
    }
}

// A write the system cuts short names the system's reason (Qt alone says "Unknown error"), and a
// commit after such a write is refused even when the writer did not look at the write's result.
TEST_F(AtomicFileTest, AWriteCutShortNamesTheSystemsReasonAndIsNeverCommitted)
{
#ifdef _WIN32
    GTEST_SKIP() << "the file size limit is a POSIX resource limit";
#else
    const QByteArray big(64 * 1024, 'x');
    const struct {
        const char* what;
        std::function<bool(AtomicFile&)> write;
    } cases[] = {
        {"through write()", [&](AtomicFile& f) { return f.write(big) && f.commit(); }},
        {"through the device, result unchecked",
         [&](AtomicFile& f) {
             f.device().write(big);
             f.device().write("more");
             return f.commit();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(QStringLiteral("a.txt"), "the old content");
        AtomicFile file(path(QStringLiteral("a.txt")));
        ASSERT_TRUE(file.open());
        bool written = false;
        {
            FileSizeLimit limit(1000);
            written = c.write(file);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(file.errorString(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        EXPECT_EQ(bytes(QStringLiteral("a.txt")), "the old content");
        EXPECT_EQ(files(), QStringList{"a.txt"});
    }
#endif
}

// Forced to the disk or not, a commit puts the file in place whole, new or replacing.
TEST_F(AtomicFileTest, ANewFileAndAReplacedOne)
{
    for (const auto sync : {platform::FileSync::ToDisk, platform::FileSync::Deferred}) {
        SCOPED_TRACE(sync == platform::FileSync::ToDisk ? "to disk" : "deferred");
        QFile::remove(path(QStringLiteral("new.txt")));
        EXPECT_EQ(writeFileAtomically(
                      path(QStringLiteral("new.txt")),
                      [](QIODevice& d) { return d.write("first") == 5; }, sync),
                  QString());
        EXPECT_EQ(bytes(QStringLiteral("new.txt")), "first");
        EXPECT_EQ(writeFileAtomically(
                      path(QStringLiteral("new.txt")),
                      [](QIODevice& d) { return d.write("second") == 6; }, sync),
                  QString());
        EXPECT_EQ(bytes(QStringLiteral("new.txt")), "second");
        EXPECT_EQ(files(), QStringList{"new.txt"});
#ifndef _WIN32 // a write cut short by the file size limit is never committed
        AtomicFile unchecked(path(QStringLiteral("new.txt")), sync);
        ASSERT_TRUE(unchecked.open());
        {
            FileSizeLimit limit(3);
            unchecked.device().write("third");
        }
        EXPECT_FALSE(unchecked.commit());
        EXPECT_EQ(bytes(QStringLiteral("new.txt")), "second");
        EXPECT_EQ(files(), QStringList{"new.txt"});
#endif
    }
}

#ifndef _WIN32
// A replaced file keeps its rights; a new one gets the usual rights of a new file.
TEST_F(AtomicFileTest, RightsOfNewAndReplacedFiles)
{
    put(QStringLiteral("own.txt"), "old");
    ::chmod(QFile::encodeName(path(QStringLiteral("own.txt"))).constData(), 0600);
    const mode_t old = ::umask(027);
    const QString a = writeFileAtomically(path(QStringLiteral("own.txt")),
                                          [](QIODevice& d) { return d.write("new") == 3; });
    const QString b = writeFileAtomically(path(QStringLiteral("fresh.txt")),
                                          [](QIODevice& d) { return d.write("new") == 3; });
    ::umask(old);
    ASSERT_EQ(a, QString());
    ASSERT_EQ(b, QString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("own.txt"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("fresh.txt"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}
#endif

// A file named only once it is written: made in its folder, nothing there until the commit, then
// under the name given; over an existing file it keeps that file's rights, a new one gets the
// usual rights of a new file (not those of any other file in the folder).
TEST_F(AtomicFileTest, NamedOnlyAtTheCommit)
{
    put(QStringLiteral("own.xml"), "old");
    put(QStringLiteral("other.xml"), "other");
#ifndef _WIN32
    ::chmod(QFile::encodeName(path(QStringLiteral("own.xml"))).constData(), 0600);
    ::chmod(QFile::encodeName(path(QStringLiteral("other.xml"))).constData(), 0604);
    const mode_t old = ::umask(027);
#endif
    const struct {
        const char* name;
        const char* before;
        unsigned rights;
    } cases[] = {{"own.xml", "old", 0600u}, {"fresh.xml", "<none>", 0640u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        AtomicFile file(AtomicFile::NamedLater{dir.path()});
        ASSERT_TRUE(file.open()) << qPrintable(file.errorString());
        EXPECT_EQ(QFileInfo(file.tempPath()).absolutePath(),
                  QFileInfo(dir.path()).absoluteFilePath());
        file.device().write("late");
        EXPECT_EQ(bytes(name), c.before);
        ASSERT_TRUE(file.commitAs(path(name))) << qPrintable(file.errorString());
        EXPECT_EQ(bytes(name), "late");
#ifndef _WIN32
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path(name)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.rights);
#endif
    }
#ifndef _WIN32
    ::umask(old);
#endif
    EXPECT_EQ(bytes(QStringLiteral("other.xml")), "other");
    EXPECT_EQ(files(), (QStringList{"fresh.xml", "other.xml", "own.xml"}));
}

// The temporary file cannot be made: the folder is missing or read-only.
TEST_F(AtomicFileTest, AMissingFolderTellsWhy)
{
    const QString missing =
        writeFileAtomically(path(QStringLiteral("no/such/a.txt")), [](QIODevice&) { return true; });
    EXPECT_FALSE(missing.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("no"))));
}

TEST_F(AtomicFileTest, AReadOnlyFolderKeepsItsFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "a folder's rights on Windows are its access list";
#else
    if (::geteuid() == 0)
        GTEST_SKIP() << "a read-only folder takes files from root";
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ro")));
    put(QStringLiteral("ro/a.txt"), "the old content");
    ::chmod(QFile::encodeName(path(QStringLiteral("ro"))).constData(), 0555);
    const QString why = writeFileAtomically(path(QStringLiteral("ro/a.txt")),
                                            [](QIODevice& d) { return d.write("new") == 3; });
    ::chmod(QFile::encodeName(path(QStringLiteral("ro"))).constData(), 0755);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(bytes(QStringLiteral("ro/a.txt")), "the old content");
    EXPECT_EQ(QDir(path(QStringLiteral("ro"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{"a.txt"});
#endif
}

// The rename is refused (the target is a folder with files in it): the temporary file goes and
// the folder stays.
TEST_F(AtomicFileTest, ARefusedRenameLeavesNoTemporaryFile)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("busy")));
    put(QStringLiteral("busy/inside.txt"), "kept");
    AtomicFile file(path(QStringLiteral("busy")));
    ASSERT_TRUE(file.open());
    file.device().write("new");
    EXPECT_FALSE(file.commit());
    EXPECT_FALSE(file.errorString().isEmpty());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(bytes(QStringLiteral("busy/inside.txt")), "kept");
}

// A library that writes by name writes to the temporary file; nothing reaches the target until
// the commit, and an object dropped without one leaves nothing.
TEST_F(AtomicFileTest, WrittenByNameAndDroppedWithoutCommit)
{
    put(QStringLiteral("book.xlsx"), "old");
    {
        AtomicFile file(path(QStringLiteral("book.xlsx")));
        ASSERT_TRUE(file.open());
        EXPECT_EQ(QFileInfo(file.tempPath()).absolutePath(),
                  QFileInfo(dir.path()).absoluteFilePath());
        file.device().close();
        QFile byName(file.tempPath());
        ASSERT_TRUE(byName.open(QIODevice::WriteOnly));
        byName.write("by name");
        byName.close();
        EXPECT_EQ(bytes(QStringLiteral("book.xlsx")), "old");
        ASSERT_TRUE(file.commit()) << qPrintable(file.errorString());
    }
    EXPECT_EQ(bytes(QStringLiteral("book.xlsx")), "by name");
    {
        AtomicFile dropped(path(QStringLiteral("book.xlsx")));
        ASSERT_TRUE(dropped.open());
        dropped.device().write("never");
    }
    EXPECT_EQ(bytes(QStringLiteral("book.xlsx")), "by name");
    EXPECT_EQ(files(), QStringList{"book.xlsx"});
}

TEST_F(AtomicFileTest, CopyOverKeepsTheTargetWhenTheSourceIsMissing)
{
    put(QStringLiteral("source.bin"), QByteArray("\x00\x01\xff", 3));
    put(QStringLiteral("target.bin"), "old");
    EXPECT_EQ(platform::copyFileAtomically(path(QStringLiteral("source.bin")),
                                           path(QStringLiteral("target.bin"))),
              QString());
    EXPECT_EQ(bytes(QStringLiteral("target.bin")), QByteArray("\x00\x01\xff", 3));
    EXPECT_FALSE(platform::copyFileAtomically(path(QStringLiteral("gone.bin")),
                                              path(QStringLiteral("target.bin")))
                     .isEmpty());
    EXPECT_EQ(bytes(QStringLiteral("target.bin")), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(files(), (QStringList{"source.bin", "target.bin"}));
}
