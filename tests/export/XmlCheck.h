#pragma once

#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "support/HostPath.h"
#include "support/HostProcess.h"

// A file is well-formed XML to two readers: pugixml, and xmllint (libxml2), which also refuses
// characters that XML 1.0 does not allow, raw or as character references.
inline void ExpectWellFormedXml(const QString& path)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_file(path.toUtf8().constData());
    EXPECT_TRUE(r) << path.toStdString() << ": " << r.description();
    // Under Wine, xmllint is the Linux host's, started through the host runner.
    const QString xmllint = UnderWine()
                                ? QStringLiteral("/usr/bin/xmllint")
                                : QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) {
        ADD_FAILURE() << "xmllint is missing (package libxml2-utils)";
        return;
    }
    HostProcess p;
    p.start(xmllint, {QStringLiteral("--noout"), HostPath(path)});
    ASSERT_TRUE(p.waitForFinished(60000)) << p.errorString().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << path.toStdString() << ": "
                               << p.readAllStandardError().toStdString();
}
