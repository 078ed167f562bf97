#pragma once

#include "platform/sql/MsConnection.h"
#include "platform/sql/MsQuery.h"

#include <QString>

// The family's connection routines.

// Opens the connection with every setting given; true when it is open afterwards. Errors are
// shown (with ShowErrors) and never reach the caller.
bool ConnectDB(platform::MsConnection& connection, const QString& server, const QString& database,
               const QString& authentication, const QString& username, const QString& password,
               bool showErrors);

// Sets the connection from Param0..Param4 and opens it; returns the new ConfigConnected value.
bool ConnectFromConfig(platform::MsConnection& connection);

// Runs a select on the scratch query; true when it returned rows (the query then stands on its
// first row). Errors reach the caller.
bool OpenSQL(platform::MsQuery& msqTemp, const QString& selectText);

// "AUWINDOWS" in any mix of ASCII letter case.
bool IsWindowsAuthentication(const QString& authentication);

// The statement display of every connection shows through services().dialogs unless the
// connection has dialogs of its own.
void InstallSqlDialogs();
