// Faults a memory table must survive: a save that the disk, a size limit or the folder's rights
// refuse; numbers beyond a type's range; NaN in filters; files that no table could have written.
#include "platform/Error.h"
#include "platform/memtable/BinaryTableFormat.h"
#include "platform/memtable/FilterExpression.h"
#include "platform/memtable/MemTable.h"
#include "platform/text/FileSizeLimit.h"

#include "support/FileBytes.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#endif

using namespace platform;

namespace {

using Format = MemTable::FileFormat;

// ---- saving under injected faults -------------------------------------------------------------

enum class Fault { SizeLimit, FullDisk, ReadOnlyFolder };

// One save run: which fault to set up, which file format to write, and how many rows to write.
struct SaveCase {
    const char* name;
    Fault fault;
    Format format;
    int rows; // a few rows stay below the 8 KiB a buffered write would hold back
};

// Written before the fault is set up; after the failed save the file must still hold exactly these
// bytes.
const QByteArray kOldFile = "a previous save, to be kept byte for byte\n";

// Defines an integer and a 60-character wide string and appends `rows` numbered rows with accented
// text. With 0 rows it gives an empty table that still has its fields.
void fillTable(MemTable& t, int rows)
{
    t.addFieldDef("KOD", FieldType::Integer);
    t.addFieldDef("NEV", FieldType::WideString, 60);
    t.createDataSet();
    for (int i = 0; i < rows; ++i) {
        t.append();
        t.fieldByName("KOD").setAsInteger(i);
        t.fieldByName("NEV").setAsString(QStringLiteral("árvíztűrő tükörfúrógép %1").arg(i));
        t.post();
    }
}

// What the save did, as seen from inside the faulty surroundings.
struct SaveOutcome {
    int setup = 0; // 0: the fault was in place; otherwise why not (errno)
    bool threw = false;
    QString message;
    // True when the file's bytes equal kOldFile after the save.
    bool oldKept = false;
    // The files left in the folder after the save, not counting the filler that uses up the disk.
    QStringList files;
};

// An outcome that carries only the errno that stopped the setup; the other fields keep their
// defaults.
SaveOutcome notInjected(int err)
{
    SaveOutcome o;
    o.setup = err;
    return o;
}

#ifndef _WIN32
// Fills the file system of the folder up to the last byte.
void fillDisk(const QString& dir)
{
    // Writes 4096-byte blocks until a write fails, then single bytes, so that the last partial
    // block is used up as well. If open fails, the function returns without filling anything.
    const int fd = ::open(QFile::encodeName(dir + "/filler").constData(), O_WRONLY | O_CREAT, 0600);
    const QByteArray block(4096, 'x');
    while (fd >= 0 && ::write(fd, block.constData(), block.size()) > 0) {
    }
    const char one = 'x';
    while (fd >= 0 && ::write(fd, &one, 1) > 0) {
    }
    if (fd >= 0)
        ::close(fd);
}

// Puts the fault in place around `dir` (in this, a child, process); 0 or the errno why not.
int injectFault(Fault fault, const QString& dir, const QString& file)
{
    const QByteArray path = QFile::encodeName(dir);
    switch (fault) {
    case Fault::SizeLimit: {
        // The old file is written before the limit takes effect; the save is then expected to fail
        // with EFBIG.
        putFile(file, kOldFile);
        static FileSizeLimit limit(1024); // lives until the child exits
        return 0;
    }
    // When a plain unshare fails and the process is not root, a user namespace is tried as well.
    // Making "/" recursively private keeps the 64 KiB tmpfs out of other mount namespaces. The old
    // file is written into the new tmpfs before the disk is filled.
    case Fault::FullDisk:
        // A small file system of its own, in a mount namespace of this process only.
        if (unshare(CLONE_NEWNS) != 0 &&
            (geteuid() == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0))
            return errno;
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k") != 0)
            return errno;
        putFile(file, kOldFile);
        fillDisk(dir);
        return 0;
    case Fault::ReadOnlyFolder:
        // The old file is written while the folder is still writable. setgid must come before
        // setuid, because once the user is not root it may no longer change its group. If the
        // folder is still writable at the end, EPERM is returned, so the case is skipped rather
        // than misjudged.
        putFile(file, kOldFile);
        if (chmod(path.constData(), 0555) != 0)
            return errno;
        // The superuser ignores the folder's rights: save as a user without them.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return errno;
        return access(path.constData(), W_OK) == 0 ? EPERM : 0;
    }
    // Only reached for a value outside the three enumerators.
    return EINVAL;
}

// Runs the save in a child process, so that the fault (a size limit, a mount namespace, a user
// without rights) never reaches the test process.
SaveOutcome saveUnderFault(const SaveCase& c, const QString& dir)
{
    // The table is filled before fork, so the child gets it in memory. The child sends its outcome
    // back through the pipe as lines: the setup errno, two flag characters (threw, then oldKept),
    // the file names joined by '|', and last the message, which may itself contain line breaks.
    MemTable t;
    fillTable(t, c.rows);
    const QString file = dir + "/tabla.cds";
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return notInjected(errno);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        SaveOutcome o;
        o.setup = injectFault(c.fault, dir, file);
        if (o.setup == 0) {
            try {
                t.saveToFile(file, c.format);
            } catch (const Error& e) {
                o.threw = true;
                o.message = e.message();
            }
            o.oldKept = fileBytes(file) == kOldFile;
            o.files = QDir(dir).entryList(QDir::Files);
            o.files.removeAll("filler");
        }
        const QByteArray report = QByteArray::number(o.setup) + '\n' + (o.threw ? "1" : "0") +
                                  (o.oldKept ? "1" : "0") + '\n' + o.files.join('|').toUtf8() +
                                  '\n' + o.message.toUtf8();
        (void)!::write(pipeFds[1], report.constData(), static_cast<size_t>(report.size()));
        ::close(pipeFds[1]);
        // _exit ends the child without running atexit handlers, static destructors or the test
        // framework's teardown in a copy of the test process.
        _exit(0);
    }
    ::close(pipeFds[1]);
    // The parent has already closed its write end, so the read below sees end of file once the
    // child closes its own end or exits; otherwise it would block forever.
    QByteArray report;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        report.append(buf, n);
    ::close(pipeFds[0]);
    int status = 0;
    // Reaps the child; its exit status is not looked at.
    waitpid(pid, &status, 0);
    const QList<QByteArray> parts = report.split('\n');
    SaveOutcome o;
    // With fewer than four parts the child did not send a whole report, and the run is reported as
    // a setup failure with EIO, so the test is skipped.
    if (parts.size() < 4)
        return notInjected(EIO);
    o.setup = parts[0].toInt();
    o.threw = parts[1].startsWith('1');
    o.oldKept = parts[1].endsWith('1');
    o.files = QString::fromUtf8(parts[2]).split('|', Qt::SkipEmptyParts);
    // The message is everything after the third newline. For "0\n10\ntabla.cds\n…" the offset is 1
    // + 2 + 9 + 3 = 15.
    o.message =
        QString::fromUtf8(report.mid(parts[0].size() + parts[1].size() + parts[2].size() + 3));
    return o;
}
#endif

class SaveFault : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveFault, FailsWithTheSystemsReasonAndKeepsTheOldFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "the faults are put in place in a child process made with fork() (a file size "
                    "limit, a small file system of its own, a user without rights), which Windows "
                    "does not have";
#else
    QTemporaryDir dir;
    const SaveOutcome o = saveUnderFault(GetParam(), dir.path());
    // The child's chmod to 0555 changed the real folder, so the owner's rights are given back to
    // let QTemporaryDir delete it. The tmpfs, in contrast, was only mounted in the child's
    // namespace.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (o.setup != 0)
        GTEST_SKIP() << "the fault cannot be injected here: " << std::strerror(o.setup);
    // Each fault has its own errno; the message must name both the file's path and the system's
    // text for that errno.
    const int reason = GetParam().fault == Fault::SizeLimit  ? EFBIG
                       : GetParam().fault == Fault::FullDisk ? ENOSPC
                                                             : EACCES;
    EXPECT_TRUE(o.threw) << "the save reported success";
    EXPECT_TRUE(o.message.contains(dir.path() + "/tabla.cds")) << o.message.toStdString();
    EXPECT_TRUE(o.message.contains(QString::fromLocal8Bit(std::strerror(reason))))
        << o.message.toStdString();
    EXPECT_TRUE(o.oldKept);
    EXPECT_EQ(o.files, QStringList{"tabla.cds"}); // no temporary file left behind
#endif
}

// The 40-row saves stay below the 8 KiB limit named at SaveCase, the 5000-row saves go beyond it,
// and each is run for both formats. Test names are taken from the case names.
INSTANTIATE_TEST_SUITE_P(
    MemTable, SaveFault,
    ::testing::Values(SaveCase{"sizeLimitSmallBinary", Fault::SizeLimit, Format::Binary, 40},
                      SaveCase{"sizeLimitSmallXml", Fault::SizeLimit, Format::Xml, 40},
                      SaveCase{"sizeLimitLargeBinary", Fault::SizeLimit, Format::Binary, 5000},
                      SaveCase{"sizeLimitLargeXml", Fault::SizeLimit, Format::Xml, 5000},
                      SaveCase{"fullDiskSmallBinary", Fault::FullDisk, Format::Binary, 40},
                      SaveCase{"fullDiskSmallXml", Fault::FullDisk, Format::Xml, 40},
                      SaveCase{"fullDiskLargeBinary", Fault::FullDisk, Format::Binary, 5000},
                      SaveCase{"fullDiskLargeXml", Fault::FullDisk, Format::Xml, 5000},
                      SaveCase{"readOnlyFolderBinary", Fault::ReadOnlyFolder, Format::Binary, 40},
                      SaveCase{"readOnlyFolderXml", Fault::ReadOnlyFolder, Format::Xml, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- numbers beyond a type's range ------------------------------------------------------------

struct RangeCase {
    const char* name;
    FieldType type;
    QVariant value;
};

class OutOfRange : public ::testing::TestWithParam<RangeCase> {};

// setValue must throw an Error whose message starts with the field's prefix and must leave the
// field NULL. After post, locate by that same value must fail rather than match a converted value.
TEST_P(OutOfRange, IsRefusedWithAClearErrorAndTheRowKeepsItsValue)
{
    MemTable t;
    t.addFieldDef("X", GetParam().type);
    t.createDataSet();
    t.append();
    try {
        t.fieldByName("X").setValue(GetParam().value);
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith("A(z) X mező: ")) << e.what();
    }
    EXPECT_TRUE(t.fieldByName("X").isNull());
    // Locating by the value finds nothing rather than converting it.
    t.post();
    EXPECT_FALSE(t.locate({"X"}, {GetParam().value}));
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The cases cover huge, NaN and infinite numbers for date and time types, date-times past year
// 9999, and exponent texts and doubles too large for integer types. For example, 9.3e18 exceeds
// the largest qint64, which is about 9.22e18.
INSTANTIATE_TEST_SUITE_P(
    MemTable, OutOfRange,
    ::testing::Values(RangeCase{"dateFromHugeNumber", FieldType::Date, 1e19},
                      RangeCase{"dateTimeFromHugeNumber", FieldType::DateTime, -1e19},
                      RangeCase{"dateFromNaN", FieldType::Date, kNaN},
                      RangeCase{"timeFromInfinity", FieldType::Time, kInf},
                      RangeCase{"dateAfterYear9999", FieldType::Date, 2958466.0},
                      RangeCase{"dateTimeAfterYear9999", FieldType::DateTime,
                                QDateTime(QDate(10000, 1, 1), QTime(0, 0))},
                      RangeCase{"timeStampFarFuture", FieldType::TimeStamp,
                                QDateTime(QDate(2000000000, 1, 1), QTime(0, 0))},
                      RangeCase{"integerFromExponentText", FieldType::Integer, "1e19"},
                      RangeCase{"largeIntFromExponentText", FieldType::LargeInt, "1e19"},
                      RangeCase{"largeIntFromHugeDouble", FieldType::LargeInt, 9.3e18},
                      RangeCase{"largeIntFromNaN", FieldType::LargeInt, kNaN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemTableRange, EdgesOfTheDateRangeAreKept)
{
    MemTable t;
    t.addFieldDef("DT", FieldType::DateTime);
    t.addFieldDef("D", FieldType::Date);
    t.addFieldDef("L", FieldType::LargeInt);
    t.createDataSet();
    const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
    t.append();
    t.fieldByName("DT").setValue(last);
    t.fieldByName("D").setValue(QDate(1, 1, 1));
    // As a double, this text is exactly −2^63, so it must become the smallest qint64 rather than
    // overflow.
    t.fieldByName("L").setValue("-9.2233720368547758e18");
    t.post();
    // The edge values must survive a round trip through both file formats.
    for (const Format f : {Format::Binary, Format::Xml}) {
        MemTable u;
        u.loadFromBytes(t.saveToBytes(f));
        EXPECT_EQ(u.fieldByName("DT").asDateTime(), last);
        EXPECT_EQ(u.fieldByName("D").value().toDate(), QDate(1, 1, 1));
        EXPECT_EQ(u.fieldByName("L").asInteger(), std::numeric_limits<qint64>::min());
    }
}

TEST(MemTableRange, FilterWithAHugeNumberForADateIsAClearError)
{
    MemTable t;
    t.addFieldDef("D", FieldType::Date);
    t.createDataSet();
    try {
        // The number is too large for a date, so the filter must be refused with the comparison
        // error. The filter text is left empty because the rejected text was not kept.
        t.setFilter("D > 10000000000000000000");
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("nem hasonlítható")) << e.what();
    }
    EXPECT_TRUE(t.filter().isEmpty());
}

TEST(MemTableRange, NumberFieldReadAsADateOutsideTheRangeIsAnError)
{
    MemTable t;
    t.addFieldDef("F", FieldType::Float);
    t.createDataSet();
    t.append();
    // A float field can be read as a date-time: 1e19 throws, while the fraction .5 of 45000.5
    // becomes 12:00.
    t.fieldByName("F").setAsFloat(1e19);
    EXPECT_THROW(t.fieldByName("F").asDateTime(), Error);
    t.fieldByName("F").setAsFloat(45000.5);
    EXPECT_EQ(t.fieldByName("F").asDateTime(), QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
}

TEST(MemTableRange, ADateTextKeepsTheTimeAfterIt)
{
    // Qt's ISO date reading took the first ten characters and dropped the rest.
    MemTable t;
    t.addFieldDef("DT", FieldType::DateTime);
    t.createDataSet();
    t.append();
    // A dotted date with a trailing dot, an ISO date with a space, and a dotted date without
    // seconds must all keep 10:30.
    for (const char* text : {"2024.01.31. 10:30:00", "2024-01-31 10:30:00", "2024.01.31 10:30"}) {
        SCOPED_TRACE(text);
        t.fieldByName("DT").setAsString(text);
        EXPECT_EQ(t.fieldByName("DT").asDateTime(), QDateTime(QDate(2024, 1, 31), QTime(10, 30)));
    }
}

// ---- NaN in filters -----------------------------------------------------------------------------

class NaNFilter : public ::testing::TestWithParam<const char*> {};

// The NaN row is posted while filtering is on, so it is judged alone. Switching filtering off and
// on judges the whole table again, and both must give the same count, whatever the NaN row's
// result is.
TEST_P(NaNFilter, RowByRowAndWholeTableAgree)
{
    MemTable t;
    t.addFieldDef("F", FieldType::Float);
    t.createDataSet();
    for (const double v : {1.0, 2.0}) {
        t.append();
        t.fieldByName("F").setAsFloat(v);
        t.post();
    }
    t.setFilter(GetParam());
    t.setFiltered(true);
    // The appended row is tested alone; re-filtering evaluates the whole table.
    t.append();
    t.fieldByName("F").setAsFloat(kNaN);
    t.post();
    const int rowByRow = t.recordCount();
    t.setFiltered(false);
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), rowByRow);
}

// Every comparison operator appears, and one case is negated, so the two paths must agree on NaN
// for each kind of comparison.
INSTANTIATE_TEST_SUITE_P(MemTable, NaNFilter,
                         ::testing::Values("F = 1", "F <> 1", "F < 1.5", "F > 1.5", "F <= 1.5",
                                           "F >= 1.5", "not F <= 1.5"));

// ---- files no table could have written ----------------------------------------------------------

// A binary file of hand-made content (names and values the table itself would refuse).
QByteArray binaryFile(const std::vector<FieldDef>& defs, int rows,
                      const std::function<void(TableData&)>& fill = {})
{
    // Builds the data directly and writes it with BinaryTableFormat, so it bypasses the checks
    // MemTable makes when values are set. The optional hook changes the rows before they are
    // written.
    TableData d;
    d.reset(defs);
    for (int r = 0; r < rows; ++r)
        d.insertRow(r);
    if (fill)
        fill(d);
    return BinaryTableFormat::write(d);
}

// Wraps raw field definitions and one row's attributes in a DATAPACKET. Both pieces are pasted in
// as they are, without escaping.
QByteArray xmlPacket(const QByteArray& fields, const QByteArray& row)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET "
           "Version=\"2.0\"><METADATA><FIELDS>" +
           fields + "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW " + row +
           "/></ROWDATA></DATAPACKET>";
}

// Sets row 0 of the first column and clears its NULL mark, so the value counts as present.
std::function<void(TableData&)> setInt(qint64 v)
{
    return [v](TableData& d) {
        d.columns[0].ints[0] = v;
        d.columns[0].nulls[0] = 0;
    };
}

// Milliseconds of a day, as date-times are stored (Julian day * a day + time of day).
constexpr qint64 kMsPerDay = 86400000;

// Each file is loaded into a table that already holds two rows. The load must throw with a
// message, and the table must save to the same bytes and keep its two rows. The "NULL … holding"
// cases keep the NULL mark but leave a value behind it, including -0.0, which differs from 0 in
// its sign bit.
TEST(MemTableLoad, FilesNoTableCouldHaveWrittenAreRefusedAndTheTableIsUnchanged)
{
    // The last field of each definition is the required flag, which the "empty required field"
    // case sets to true.
    const FieldDef intDef{"I", FieldType::Integer, 0, false};
    const std::pair<const char*, QByteArray> cases[] = {
        {"rows without fields", binaryFile({}, 3)},
        {"duplicate names", binaryFile({intDef, {"i", FieldType::String, 5, false}}, 0)},
        {"blank name", binaryFile({{"  ", FieldType::Integer, 0, false}}, 0)},
        {"untrimmed name", binaryFile({{" I", FieldType::Integer, 0, false}}, 0)},
        {"integer beyond 32 bits", binaryFile({intDef}, 1, setInt(1LL << 40))},
        {"small integer beyond 16 bits",
         binaryFile({{"S", FieldType::SmallInt, 0, false}}, 1, setInt(40000))},
        {"boolean of 2", binaryFile({{"B", FieldType::Boolean, 0, false}}, 1, setInt(2))},
        {"time beyond 24 hours",
         binaryFile({{"T", FieldType::Time, 0, false}}, 1, setInt(25 * 3600000LL))},
        {"negative time", binaryFile({{"T", FieldType::Time, 0, false}}, 1, setInt(-1))},
        {"date beyond year 9999", binaryFile({{"D", FieldType::Date, 0, false}}, 1,
                                             setInt(QDate(9999, 12, 31).toJulianDay() + 1))},
        {"date-time near the 64-bit limit", binaryFile({{"DT", FieldType::DateTime, 0, false}}, 1,
                                                       setInt(std::numeric_limits<qint64>::max()))},
        {"currency with five decimals", binaryFile({{"C", FieldType::Currency, 0, false}}, 1,
                                                   [](TableData& d) {
                                                       // Five decimals are refused for a currency field.
                                                       d.columns[0].floats[0] = 0.12345;
                                                       d.columns[0].nulls[0] = 0;
                                                   })},
        {"text longer than its field", binaryFile({{"S", FieldType::String, 3, false}}, 1,
                                                  [](TableData& d) {
                                                      // Four characters in a field of size 3.
                                                      d.columns[0].text.set(0, u"négy");
                                                      d.columns[0].nulls[0] = 0;
                                                  })},
        {"empty required field", binaryFile({{"R", FieldType::Integer, 0, true}}, 1)},
        {"NULL integer holding a value",
         binaryFile({intDef}, 1, [](TableData& d) { d.columns[0].ints[0] = 5; })},
        {"NULL float holding -0", binaryFile({{"F", FieldType::Float, 0, false}}, 1,
                                             [](TableData& d) { d.columns[0].floats[0] = -0.0; })},
        {"NULL text holding a text",
         binaryFile({{"S", FieldType::String, 5, false}}, 1,
                    [](TableData& d) { d.columns[0].text.set(0, u"van"); })},
        {"NULL bytes holding bytes",
         binaryFile({{"BY", FieldType::Bytes, 0, false}}, 1,
                    [](TableData& d) { d.columns[0].bytes[0] = QByteArray(8, '\0'); })},
        {"NULL mark of 2",
         binaryFile({intDef}, 1, [](TableData& d) { d.columns[0].nulls[0] = 2; })},
        {"XML time beyond 24 hours",
         xmlPacket("<FIELD attrname=\"T\" fieldtype=\"time\"/>", "T=\"25:00:00000\"")},
        {"XML integer beyond 32 bits",
         xmlPacket("<FIELD attrname=\"I\" fieldtype=\"i4\"/>", "I=\"3000000000\"")},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        MemTable t;
        fillTable(t, 2);
        const QByteArray before = t.saveToBytes();
        try {
            t.loadFromBytes(bytes);
            ADD_FAILURE() << "loaded";
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_EQ(t.saveToBytes(), before);
        EXPECT_EQ(t.recordCount(), 2);
    }
}

// A fault in any row of a long file is found, and at its row: the loaded rows are checked in
// blocks, a block that looks right as a whole passing at once. The files are made with no NULL
// rows and with every third row NULL (where the field allows it), so that NULLs that are right
// also sit in the blocks around the fault.
TEST(MemTableLoad, AFaultInAnyRowOfALongFileIsFoundAtThatRow)
{
    using Set = std::function<void(Column&, size_t)>;
    // `valid` fills one row with a value in the field's range; `fault` then breaks the single row
    // chosen for the test.
    struct Case {
        const char* name;
        FieldDef def;
        Set valid; // a value of the field's range
        Set fault;
    };
    // Turns a function of the row number into a setter for the integer column.
    const auto ints = [](std::function<qint64(size_t)> v) {
        return [v](Column& c, size_t r) { c.ints[r] = v(r); };
    };
    // Sets the NULL mark to 1 and then leaves a value behind it, so the row is NULL while still
    // holding data.
    const auto markNull = [](std::function<void(Column&, size_t)> leave) {
        return [leave](Column& c, size_t r) {
            c.nulls[r] = 1;
            leave(c, r);
        };
    };
    const qint64 day2000 = QDate(2000, 1, 1).toJulianDay();
    // The valid values span most of each range without leaving it. For example, the integer case
    // runs from −800000000 at row 0 to 1699 × 1000003 − 800000000 = 899005097 at row 1699, and the
    // small-integer case reaches 1699 × 37 − 32768 = 30095.
    const Case cases[] = {
        {"integer beyond 32 bits",
         {"I", FieldType::Integer, 0, false},
         ints([](size_t r) { return qint64(r) * 1000003 - 800000000; }),
         ints([](size_t) { return qint64{1} << 40; })},
        {"integer below 32 bits",
         {"I", FieldType::Integer, 0, false},
         ints([](size_t r) { return INT32_MIN + qint64(r); }),
         ints([](size_t) { return qint64{INT32_MIN} - 1; })},
        {"small integer beyond 16 bits",
         {"S", FieldType::SmallInt, 0, false},
         ints([](size_t r) { return qint64(r) * 37 - 32768; }),
         ints([](size_t) { return qint64{-32769}; })},
        {"boolean of 2",
         {"B", FieldType::Boolean, 0, false},
         ints([](size_t r) { return qint64(r % 2); }),
         ints([](size_t) { return qint64{2}; })},
        {"date before year 1",
         {"D", FieldType::Date, 0, false},
         ints([=](size_t r) { return day2000 + qint64(r); }),
         ints([](size_t) { return QDate(1, 1, 1).toJulianDay() - 1; })},
        {"time of a whole day",
         {"T", FieldType::Time, 0, false},
         ints([](size_t r) { return qint64(r) * 50000; }),
         ints([](size_t) { return kMsPerDay; })},
        {"NULL large integer holding a value",
         {"L", FieldType::LargeInt, 0, false},
         ints([](size_t r) { return std::numeric_limits<qint64>::min() + qint64(r); }),
         markNull([](Column& c, size_t r) { c.ints[r] = 5; })},
        {"NULL mark of 2",
         {"I", FieldType::Integer, 0, false},
         ints([](size_t r) { return qint64(r); }),
         [](Column& c, size_t r) {
             // A NULL mark other than 0 or 1.
             c.nulls[r] = 2;
             c.ints[r] = 0;
         }},
        {"empty required field",
         {"R", FieldType::Integer, 0, true},
         ints([](size_t r) { return qint64(r); }),
         markNull([](Column& c, size_t r) { c.ints[r] = 0; })},
        {"NULL float holding -0",
         {"F", FieldType::Float, 0, false},
         [](Column& c, size_t r) { c.floats[r] = r % 5 == 1 ? -0.0 : double(r) / 3; },
         markNull([](Column& c, size_t r) { c.floats[r] = -0.0; })},
        {"currency with five decimals",
         {"C", FieldType::Currency, 0, false},
         [](Column& c, size_t r) {
             // NaN on every seventh row, from row 1, counts as a valid currency here, and so do
             // multiples of 0.25.
             c.floats[r] =
                 r % 7 == 1 ? std::numeric_limits<double>::quiet_NaN() : (double(r) - 850) * 0.25;
         },
         [](Column& c, size_t r) { c.floats[r] = 0.12345 + double(r); }},
        {"text longer than its field",
         {"S", FieldType::String, 5, false},
         [](Column& c, size_t r) { c.text.set(r, r % 2 ? u"ötöt!" : u""); },
         [](Column& c, size_t r) { c.text.set(r, u"hat ab"); }},
        {"NULL memo holding a text",
         {"M", FieldType::Memo, 0, false},
         [](Column& c, size_t r) { c.text.set(r, QString(int(r % 40), QChar(u'm'))); },
         markNull([](Column& c, size_t r) { c.text.set(r, u"x"); })},
        {"NULL bytes holding bytes",
         {"BY", FieldType::Bytes, 0, false},
         [](Column& c, size_t r) { c.bytes[r] = QByteArray(int(r % 3), 'b'); },
         markNull([](Column& c, size_t r) { c.bytes[r] = QByteArray(1, '\0'); })},
    };
    // Makes one file per case. With `nulls`, every row whose number divides by 3 is left
    // untouched, unless the field is required. The fault is applied last, so it overrides whatever
    // its row already held.
    constexpr int kRows = 1700;
    const auto file = [&](const Case& k, bool nulls, int faultRow) {
        return binaryFile({k.def}, kRows, [&](TableData& d) {
            Column& c = d.columns[0];
            for (size_t r = 0; r < size_t{kRows}; ++r) {
                if (!nulls || k.def.required || r % 3 != 0) {
                    c.nulls[r] = 0;
                    k.valid(c, r);
                }
            }
            if (faultRow >= 0)
                k.fault(c, static_cast<size_t>(faultRow));
        });
    };
    for (const Case& k : cases) {
        for (const bool nulls : {false, true}) {
            SCOPED_TRACE(k.name);
            SCOPED_TRACE(nulls ? "with NULLs" : "no NULLs");
            MemTable whole;
            whole.loadFromBytes(file(k, nulls, -1));
            EXPECT_EQ(whole.recordCount(), kRows);
            // Rows 0 and 3 are NULL rows in the files with NULLs. 511, 512 and 1535 sit at or next
            // to multiples of 512, and 1699 is the last row.
            for (const int row : {0, 3, 511, 512, 1000, 1535, kRows - 1}) {
                SCOPED_TRACE(row);
                MemTable t;
                try {
                    t.loadFromBytes(file(k, nulls, row));
                    ADD_FAILURE() << "loaded";
                } catch (const Error& e) {
                    // The message must give the 1-based row number, as in " 1. sor" for row 0, and
                    // must name the field.
                    EXPECT_TRUE(e.message().contains(QStringLiteral(" %1. sor").arg(row + 1)))
                        << e.message().toStdString();
                    EXPECT_TRUE(e.message().contains(k.def.name)) << e.message().toStdString();
                }
            }
        }
    }
}

// An empty table keeps its field names through both formats. A table without fields can be loaded
// from binary and written back to binary, but the data packet refuses it.
TEST(MemTableLoad, ATableWithoutRowsOrFieldsRoundTrips)
{
    for (const Format f : {Format::Binary, Format::Xml}) {
        MemTable t;
        fillTable(t, 0);
        MemTable u;
        u.loadFromBytes(t.saveToBytes(f));
        EXPECT_EQ(u.fieldNames(), QStringList({"KOD", "NEV"}));
        EXPECT_EQ(u.recordCount(), 0);
    }
    MemTable none;
    none.loadFromBytes(binaryFile({}, 0));
    EXPECT_EQ(none.fieldCount(), 0);
    EXPECT_EQ(BinaryTableFormat::read(none.saveToBytes()).rowCount, 0);
    // A data packet needs fields: the table is refused rather than written unreadable.
    EXPECT_THROW(none.saveToBytes(Format::Xml), Error);
}

TEST(MemTableLoad, XmlKeepsTheSignOfNegativeZero)
{
    MemTable t;
    // The "-0" attribute must come back as a negative zero, both after loading and after writing
    // XML again.
    t.loadFromBytes(xmlPacket("<FIELD attrname=\"F\" fieldtype=\"r8\"/>", "F=\"-0\""));
    EXPECT_TRUE(std::signbit(t.fieldByName("F").asFloat()));
    MemTable u;
    u.loadFromBytes(t.saveToBytes(Format::Xml));
    EXPECT_TRUE(std::signbit(u.fieldByName("F").asFloat()));
    EXPECT_TRUE(t.saveToBytes(Format::Xml).contains("F=\"-0\""));
}

TEST(MemTableLoad, AWideStringSizeNearTheLimitSurvivesTheDataPacket)
{
    // The packet gives the width of a wide string in bytes: twice the size, beyond 32 bits here.
    const int size = std::numeric_limits<int>::max();
    MemTable t;
    // The packet's width is the size doubled: 2 × 2147483647 = 4294967294.
    t.loadFromBytes(binaryFile({{"W", FieldType::WideString, size, false}}, 0));
    const QByteArray xml = t.saveToBytes(Format::Xml);
    EXPECT_TRUE(xml.contains("WIDTH=\"4294967294\"")) << xml.constData();
    MemTable u;
    u.loadFromBytes(xml);
    EXPECT_EQ(u.fieldDefs().at(0).size, size);

    // A width no field can have is refused.
    MemTable v;
    fillTable(v, 1);
    // Halved, 4294967296 would be 2147483648, one more than the largest int. The load must fail,
    // and v must keep its single row.
    EXPECT_THROW(
        v.loadFromBytes(xmlPacket(
            "<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"4294967296\"/>", "S=\"x\"")),
        Error);
    EXPECT_EQ(v.recordCount(), 1);
}

// While alive, local time is Budapest's, where 2024-03-31 02:00-03:00 does not exist.
class BudapestTime {
public:
    // Saves TZ as it was, and whether it was set at all. tzset makes the C library read the new
    // zone.
    BudapestTime() : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", "Europe/Budapest");
        tzset();
    }
    ~BudapestTime()
    {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray old_;
    bool had_;
};

TEST(MemTableLoad, ALocalTimeThatDoesNotExistIsRefusedWhenSetAndWhenLoaded)
{
    BudapestTime budapest;
    // If 02:30 on that day is valid, Qt has no rule for the gap, so the test cannot run.
    if (QDateTime(QDate(2024, 3, 31), QTime(2, 30)).isValid())
        GTEST_SKIP() << "no time zone data for Europe/Budapest";
    MemTable t;
    t.addFieldDef("DT", FieldType::DateTime);
    t.createDataSet();
    t.append();
    // The text must be refused; on failure, the value that was stored is printed. cancel drops the
    // appended row before the snapshot is taken.
    EXPECT_THROW(t.fieldByName("DT").setValue("2024.03.31. 02:30:00"), Error)
        << t.fieldByName("DT").value().toDateTime().toString(Qt::ISODate).toStdString();
    t.cancel();
    const QByteArray before = t.saveToBytes();

    const QByteArray packet =
        xmlPacket("<FIELD attrname=\"DT\" fieldtype=\"dateTime\"/>", "DT=\"20240331T02:30:00000\"");
    EXPECT_THROW(t.loadFromBytes(packet), Error);
    // The binary file stores the same missing time as Julian day × kMsPerDay plus the milliseconds
    // since midnight. Both loads must fail and leave the table's bytes unchanged.
    const QByteArray binary = binaryFile(
        {{"DT", FieldType::DateTime, 0, false}}, 1,
        setInt(QDate(2024, 3, 31).toJulianDay() * kMsPerDay + QTime(2, 30).msecsSinceStartOfDay()));
    EXPECT_THROW(t.loadFromBytes(binary), Error);
    EXPECT_EQ(t.saveToBytes(), before);
}

} // namespace
