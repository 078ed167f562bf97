#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>
#include <pugixml.hpp>

// A file is well-formed XML to two readers: pugixml, and xmllint (libxml2), which also refuses
// characters that XML 1.0 does not allow, raw or as character references.
inline void ExpectWellFormedXml(const QString& path)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_file(path.toUtf8().constData());
    EXPECT_TRUE(r) << path.toStdString() << ": " << r.description();
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) {
        ADD_FAILURE() << "xmllint is missing (package libxml2-utils)";
        return;
    }
    QProcess p;
    p.start(xmllint, {QStringLiteral("--noout"), path});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << path.toStdString() << ": "
                               << p.readAllStandardError().toStdString();
}
