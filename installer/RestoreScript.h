#pragma once

#include <QString>

// The statements that restore the family's base backup over the application database, moving
// its data and log file into the database folder under the database's own name.
class RestoreScript {
public:
    // Leaves the application database so that the restore can replace it.
    static QString useMaster();
    // Lists the files of the backup's first set (column "LogicalName": data file, then log file).
    static QString fileList(const QString& backupPath);
    // database: the database name; backupPath: the backup file; folder: where the files go, ending
    // with a separator; dataName, logName: the logical file names read from the backup.
    static QString restore(const QString& database, const QString& backupPath,
                           const QString& folder, const QString& dataName, const QString& logName);
    // Closes every other session of the database (their open work is rolled back) and lets only
    // one session in, so that the restore gets the database to itself.
    static QString singleUser(const QString& database);
    // Lets every session in again.
    static QString multiUser(const QString& database);
};
