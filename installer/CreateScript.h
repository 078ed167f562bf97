#pragma once

#include <QString>
#include <QStringList>

// The statements that create the application database on the server-level connection: the
// database with its data and log file in a folder, the compatibility level, the database options
// and the default filegroup. Sent one by one, in this order.
class CreateScript {
public:
    // database: the database name; folder: where the files go, ending with a separator;
    // serverType: 0 for SQL Server 2005, 1 and 2 for the later versions.
    static QStringList statements(const QString& database, const QString& folder, int serverType);
};
