#pragma once

#include <QString>

// The test peers (the loopback FTP and HTTP servers, the TDS stand-in, the openpyxl reader) are
// programs of the Linux host, which a Windows test program under Wine starts as well. A path they
// are given must be the host's own: under Wine a Windows path ("C:\users\...") becomes the Linux
// path Wine keeps it under; elsewhere the path stays as it is.
QString HostPath(const QString& path);

// Whether this is a Windows program running under Wine (whose Linux host runs the test peers).
bool UnderWine();
