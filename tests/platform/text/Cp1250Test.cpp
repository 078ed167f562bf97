#include "platform/text/Cp1250.h"
#include "platform/Error.h"
#include "platform/text/FileSizeLimit.h"

#include "support/FileBytes.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

struct Letter {
    char16_t ch;
    unsigned char byte;
};

// Every Hungarian accented letter with its Windows-1250 byte.
const Letter kHungarian[] = {
    {u'á', 0xE1}, {u'Á', 0xC1}, {u'é', 0xE9}, {u'É', 0xC9}, {u'í', 0xED}, {u'Í', 0xCD},
    {u'ó', 0xF3}, {u'Ó', 0xD3}, {u'ö', 0xF6}, {u'Ö', 0xD6}, {u'ő', 0xF5}, {u'Ő', 0xD5},
    {u'ú', 0xFA}, {u'Ú', 0xDA}, {u'ü', 0xFC}, {u'Ü', 0xDC}, {u'ű', 0xFB}, {u'Ű', 0xDB},
};

} // namespace

TEST(Cp1250, HungarianLettersMapToTheirBytesBothWays)
{
    for (const Letter& l : kHungarian) {
        const QString s(QChar(l.ch));
        SCOPED_TRACE(s.toStdString());
        EXPECT_EQ(toCp1250(s), QByteArray(1, char(l.byte)));
        EXPECT_EQ(fromCp1250(QByteArray(1, char(l.byte))), s);
    }
    const QString sentence = QStringLiteral("Árvíztűrő tükörfúrógép, ŐŰ őű");
    EXPECT_EQ(fromCp1250(toCp1250(sentence)), sentence);
}

TEST(Cp1250, EveryByteDecodesAndEncodesBack)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = fromCp1250(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1250(text), all);
    EXPECT_TRUE(isCp1250Encodable(text));
}

TEST(Cp1250, SelectedBytesDecodeAsWindowsDoes)
{
    const struct {
        unsigned char byte;
        char16_t expected;
    } cases[] = {
        // Bytes Windows leaves undefined map to the control code point of the same number.
        {0x81, 0x0081}, {0x83, 0x0083}, {0x88, 0x0088}, {0x90, 0x0090}, {0x98, 0x0098},
        {0x80, 0x20AC}, {0x8A, 0x0160}, {0x9A, 0x0161}, {0x8E, 0x017D}, {0x9E, 0x017E},
        {0x84, 0x201E}, {0x96, 0x2013}, {0xA0, 0x00A0}, {0xA3, 0x0141}, {0xB9, 0x0105},
        {0xC8, 0x010C}, {0xE8, 0x010D}, {0xD7, 0x00D7}, {0xDF, 0x00DF}, {0xFF, 0x02D9},
        {0x41, u'A'},   {0x00, 0x0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        const QString s = fromCp1250(QByteArray(1, char(c.byte)));
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(s[0].unicode(), c.expected);
    }
}

TEST(Cp1250, LettersOutsideThePageGetTheirBareLetterOtherCharactersAQuestionMark)
{
    const struct {
        QString text;
        QByteArray expected;
    } cases[] = {
        // Latin-1 look-alikes of ő and ű are not in the page: Windows writes the bare letter.
        {QStringLiteral("õñàÿ"), "onay"},
        {QStringLiteral("Õ Û ñ"), "O U n"},
        {QStringLiteral("ǖĀ"), "uA"}, // two marks, and a capital
        // Letters of the page keep their own byte, also beside best-fit ones.
        {QStringLiteral("őõ"), "\xF5o"},
        // No letter to fall back on.
        {QStringLiteral("ø"), "?"},
        {QString(QChar(0x0301)), "?"}, // a combining mark alone
        {QStringLiteral("a中b"), "a?b"},
        // A character beyond the basic plane is one replacement, not two.
        {QStringLiteral("x\U0001F600y"), "x?y"},
        // A control code point that no byte decodes to.
        {QString(QChar(0x0080)), "?"},
        // A lone surrogate.
        {QString(QChar(0xD800)) + u'z', "?z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(toCp1250(c.text), c.expected);
        EXPECT_FALSE(isCp1250Encodable(c.text));
    }
    EXPECT_EQ(toCp1250(QString(QChar(0))), QByteArray(1, '\0'));
}

TEST(Cp1250File, WritesBytesOfTheCodePageAndReadsThemBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("szoveg.txt");
    const QString text = QStringLiteral("első sor\r\nmásodik: Űr €\r\n");
    writeCp1250File(path, text);
    EXPECT_EQ(fileBytes(path), toCp1250(text));
    EXPECT_EQ(fileBytes(path), QByteArray("els\xF5 sor\r\nm\xE1sodik: \xDBr \x80\r\n"));
    EXPECT_EQ(readCp1250File(path), text);
}

TEST(Cp1250File, RewritingReplacesTheWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    putFile(path, QByteArray(1000, 'x'));
    writeCp1250File(path, QStringLiteral("rövid"));
    EXPECT_EQ(fileBytes(path), QByteArray("r\xF6vid"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
}

TEST(Cp1250File, UnreadableFilesRaiseAnErrorNamingThePath)
{
    QTemporaryDir dir;
    for (const QString& path : {dir.filePath("nincs.txt"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        try {
            readCp1250File(path);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(path));
        }
    }
}

TEST(Cp1250File, FailedWriteRaisesAnErrorAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    // Into a folder that does not exist.
    EXPECT_THROW(writeCp1250File(dir.filePath("nincs/a.txt"), "x"), Error);
    EXPECT_FALSE(QFile::exists(dir.filePath("nincs")));

    // The disk fills up half-way through the new contents.
    const QString path = dir.filePath("regi.txt");
    putFile(path, "old contents\r\n");
    MERKANT_SKIP_WITHOUT_FILE_SIZE_LIMIT();
    {
        FileSizeLimit limit(4096);
        EXPECT_THROW(writeCp1250File(path, QString(10000, u'ő')), Error);
    }
    EXPECT_EQ(fileBytes(path), QByteArray("old contents\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"regi.txt"});
}
