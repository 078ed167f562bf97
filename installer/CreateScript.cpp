/*
 * Builds, in send order, the statements that create the application database through the
 * server-level connection. The data and log files go under folder and are named after the
 * database. serverType picks the initial size and growth: 0 gives the KB sizes with 10% log
 * growth, any other value gives the MB sizes. The statements then set the compatibility level,
 * apply a fixed list of database options, switch to the new database and make PRIMARY its default
 * filegroup. Example: database "merkant" with folder "C:\app\db\" gives the files
 * C:\app\db\merkant.mdf and C:\app\db\merkant_log.ldf, before literal quoting.
 */
#include "installer/CreateScript.h"

#include "installer/SqlQuote.h"

QStringList CreateScript::statements(const QString& database, const QString& folder, int serverType)
{
    // Carriage returns separate the parts of a statement and end most of them.
    const QString cr = QStringLiteral("\r");
    // n is placed between square brackets as an identifier, while lit and both file paths are
    // placed inside N'...' string literals.
    const QString n = SqlQuote::name(database);
    const QString lit = SqlQuote::literal(database);
    const QString dataFile = SqlQuote::literal(folder + database + ".mdf");
    const QString logFile = SqlQuote::literal(folder + database + "_log.ldf");
    // Only entry 0 selects the first size set, so -1, 1 and 2 all get the MB sizes.
    const bool v2005 = serverType == 0;

    QStringList s;
    // Later statements are only valid against master until the USE [database] near the end.
    s << QStringLiteral("USE [master]");

    QString create = " CREATE DATABASE [" + n + "] ON  PRIMARY" + " ( NAME = N" + "'" + lit + "'" +
                     "," + " FILENAME = N" + "'" + dataFile + "' ,";
    create += v2005 ? QStringLiteral(" SIZE = 3072KB , FILEGROWTH = 1024KB )")
                    : QStringLiteral(" SIZE = 10 , FILEGROWTH = 5 )");
    create += cr + " LOG ON " + cr + " ( NAME = N" + "'" + lit + "_log" + "'" + "," +
              " FILENAME = N" + "'" + logFile + "'" + " ,";
    create += v2005 ? QStringLiteral(" SIZE = 1024KB , FILEGROWTH = 10%)") + cr
                    : QStringLiteral(" SIZE = 10MB , FILEGROWTH = 5MB)");
    s << create;

    // The compatibility level is fixed at 90 whatever serverType is.
    s << " EXEC dbo.sp_dbcmptlevel @dbname=N'" + lit + "'" + ", @new_cmptlevel=90" + cr;

    // Each entry begins with the closing bracket so the loop can write "[" + n + option and
    // produce a complete ALTER DATABASE [name] SET ... statement.
    static const char* const options[] = {
        "] SET ANSI_NULL_DEFAULT OFF",
        "] SET ANSI_NULLS OFF",
        "] SET ANSI_PADDING OFF",
        "] SET ANSI_WARNINGS OFF",
        "] SET ARITHABORT OFF",
        "] SET AUTO_CLOSE OFF",
        "] SET AUTO_CREATE_STATISTICS ON",
        "] SET AUTO_SHRINK OFF",
        "] SET AUTO_UPDATE_STATISTICS ON",
        "] SET CURSOR_CLOSE_ON_COMMIT OFF",
        "] SET CURSOR_DEFAULT  GLOBAL",
        "] SET CONCAT_NULL_YIELDS_NULL OFF",
        "] SET NUMERIC_ROUNDABORT OFF",
        "] SET QUOTED_IDENTIFIER OFF",
        "] SET RECURSIVE_TRIGGERS OFF",
        "] SET AUTO_UPDATE_STATISTICS_ASYNC OFF",
        "] SET DATE_CORRELATION_OPTIMIZATION OFF",
        "] SET PARAMETERIZATION SIMPLE",
        "] SET  READ_WRITE",
        "] SET RECOVERY SIMPLE",
        "] SET  MULTI_USER",
        "] SET PAGE_VERIFY CHECKSUM",
    };
    for (const char* option : options)
        s << " ALTER DATABASE [" + n + QString::fromLatin1(option) + cr;

    // Switches to the new database so the filegroup check below reads that database's
    // sys.filegroups.
    s << " USE [" + n + "]" + cr;
    s << " IF NOT EXISTS (SELECT name FROM sys.filegroups WHERE is_default=1  AND name = "
         "N'PRIMARY') ALTER DATABASE [" +
             n + "] MODIFY FILEGROUP [PRIMARY] DEFAULT" + cr;
    return s;
}
