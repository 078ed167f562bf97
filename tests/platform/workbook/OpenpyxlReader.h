#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include "support/HostPath.h"

// What an independent reader (openpyxl, run by the distribution's Python) sees in a workbook:
// {"sheets": [...], "cells": {sheet: {"A1": {"v", "t", "fmt", "bold"}}}, "widths": {sheet:
// {letter: width}}, "size": {sheet: [rows, columns]}}.
inline QJsonObject ReadWithOpenpyxl(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(MERKANT_FIXTURES_DIR "/export/read_xlsx.py"), HostPath(path)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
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
