/*
 * Converts a stored column to and from a tab-separated text, writing the group only when it is not
 * blank and ignoring any parts past the fifth.
 */
#include "grids/GridRef.h"

#include <QStringList>

QString GridOszlop::toText() const
{
    QString text = field + u'\t' + QString::number(width) + u'\t' + caption + u'\t' + readOnly;
    if (!group.trimmed().isEmpty())
        text += u'\t' + group;
    return text;
}

bool GridOszlop::fromText(const QString& text, GridOszlop& out)
{
    const QStringList parts = text.split(u'\t');
    if (parts.size() < 4)
        return false;
    bool ok = false;
    // The width is trimmed before parsing, and out is left untouched on any failure.
    const int w = parts[1].trimmed().toInt(&ok);
    if (!ok)
        return false;
    out.field = parts[0];
    out.width = w;
    out.caption = parts[2];
    out.readOnly = parts[3];
    out.group = parts.size() > 4 ? parts[4] : QString();
    return true;
}
