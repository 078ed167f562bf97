#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "support/HostPath.h"
#include "support/HostProcess.h"

// What an independent reader (openpyxl, run by the distribution's Python) sees in a workbook:
// {"sheets": [...], "cells": {sheet: {"A1": {"v", "t", "fmt", "bold"}}}, "widths": {sheet:
// {letter: width}}, "size": {sheet: [rows, columns]}, "tables": {sheet: {name: range}},
// "cf": {sheet: {ranges: [formulas]}}, "dv": {sheet: {ranges: formula1}}, "links": {sheet:
// {cell: target}}, "print": {sheet: area}, "merged": {sheet: [ranges]}, "names": {name:
// formula}}. With values, a formula
// cell gives its stored result instead of its formula.
inline QJsonObject ReadWithOpenpyxl(const QString& path, bool values = false)
{
    HostProcess p;
    QStringList args{QStringLiteral(MERKANT_FIXTURES_DIR "/export/read_xlsx.py"), HostPath(path)};
    if (values)
        args << QStringLiteral("--values");
    p.start(QStringLiteral("/usr/bin/python3"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString() << p.errorString().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// One cell as openpyxl sees it (an empty object when the cell is empty).
inline QJsonObject OpenpyxlCell(const QJsonObject& book, const QString& sheet, const QString& cell)
{
    return book.value(QStringLiteral("cells"))
        .toObject()
        .value(sheet)
        .toObject()
        .value(cell)
        .toObject();
}

// The program LibreOffice Calc runs headless; empty when it is not installed.
inline QString LibreOfficeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// A workbook as LibreOffice Calc shows it: opened headless (with a profile of its own, so that
// runs side by side do not meet), saved again as a workbook, and read with openpyxl for the
// values Calc stored. With recalculate, Calc works out every formula on loading; without it,
// Calc keeps its usual setting, under which stored results are shown as they are.
inline QJsonObject ReadWithLibreOffice(const QString& path, bool recalculate)
{
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("profile"));
    if (recalculate) {
        QDir().mkpath(profile + QStringLiteral("/user"));
        QFile xcu(profile + QStringLiteral("/user/registrymodifications.xcu"));
        EXPECT_TRUE(xcu.open(QIODevice::WriteOnly));
        xcu.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
)");
    }
    const QString out = dir.filePath(QStringLiteral("out"));
    QProcess p;
    p.start(LibreOfficeProgram(),
            {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
             QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"),
             out, path});
    if (!p.waitForFinished(180000) || p.exitCode() != 0) {
        ADD_FAILURE() << "LibreOffice could not convert " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    const QString converted =
        out + u'/' + QFileInfo(path).completeBaseName() + QStringLiteral(".xlsx");
    if (!QFileInfo::exists(converted)) {
        ADD_FAILURE() << "LibreOffice wrote nothing: " << p.readAllStandardOutput().toStdString()
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return ReadWithOpenpyxl(converted, true);
}
