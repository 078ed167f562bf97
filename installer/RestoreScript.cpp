/*
 * Builds the statement texts for restoring a backup over the application database: switching to
 * master, listing the backup's files, the restore itself, and the single-user and multi-user
 * switches around it. Each database name goes through SqlQuote::name, and each path or logical
 * file name goes through SqlQuote::literal. This keeps a "]" or "'" inside them from ending the
 * brackets or quotes written around them here.
 */
#include "installer/RestoreScript.h"

#include "installer/SqlQuote.h"

QString RestoreScript::useMaster()
{
    return QStringLiteral("USE [master]");
}

QString RestoreScript::fileList(const QString& backupPath)
{
    return "RESTORE FILELISTONLY FROM DISK = N'" + SqlQuote::literal(backupPath) + "'" +
           " WITH FILE = 1";
}

QString RestoreScript::restore(const QString& database, const QString& backupPath,
                               const QString& folder, const QString& dataName,
                               const QString& logName)
{
    const QString cr = QStringLiteral("\r");
    // Clauses are joined by bare carriage returns. The target files are folder + database + ".mdf"
    // and folder + database + "_log.ldf", so folder must end with a separator. For example, folder
    // "D:\db\" and database "shop" give "D:\db\shop.mdf" and "D:\db\shop_log.ldf". REPLACE lets
    // the restore overwrite an existing database of that name.
    return " RESTORE DATABASE [" + SqlQuote::name(database) + "]" + cr + " FROM DISK = N" + "'" +
           SqlQuote::literal(backupPath) + "'" + cr + " WITH FILE = 1," + cr + " MOVE N" + "'" +
           SqlQuote::literal(dataName) + "'" + " TO N" + "'" +
           SqlQuote::literal(folder + database + ".mdf") + "'" + "," + cr + " MOVE N" + "'" +
           SqlQuote::literal(logName) + "'" + " TO N" + "'" +
           SqlQuote::literal(folder + database + "_log.ldf") + "'" + "," + cr +
           " KEEP_REPLICATION,  NOUNLOAD,  REPLACE,  STATS = 10";
}

QString RestoreScript::singleUser(const QString& database)
{
    return "ALTER DATABASE [" + SqlQuote::name(database) +
           "] SET SINGLE_USER WITH ROLLBACK IMMEDIATE";
}

QString RestoreScript::multiUser(const QString& database)
{
    return "ALTER DATABASE [" + SqlQuote::name(database) + "] SET MULTI_USER";
}
