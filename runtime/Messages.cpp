#include "runtime/Messages.h"

#include "runtime/Services.h"

#include <QLocale>
#include <QObject>

namespace {

// The locale's long time format without its time-zone field: the family's long time is the time
// with seconds (Windows gives exactly that; other systems add the zone's name).
QString longTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == '\'')
            quoted = !quoted;
        if (!quoted && c == 't')
            continue;
        out += c;
    }
    return out.simplified();
}

} // namespace

int EMsgShow(const QString& text, const QString& buttons)
{
    const auto kind =
        buttons.contains(';') ? platform::MsgKind::Confirmation : platform::MsgKind::Information;
    return services().dialogs->message(text, kind, buttons);
}

QString EMsgErrorText(const QObject* source, const QString& text)
{
    if (!source)
        return text;
    // The owner is the form the source sits on: the nearest dialog above it (a form of its own,
    // even when its parent is the main window), otherwise the top of its parent chain.
    const QObject* owner = source->parent();
    while (owner && owner->parent() && !owner->inherits("QDialog"))
        owner = owner->parent();
    const QDateTime now = services().clock->now();
    const QLocale locale = QLocale::system();
    const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                          locale.toString(now.time(), longTimeFormat(locale));
    return text + QStringLiteral("\r\n( ") + (owner ? owner->objectName() : QString()) +
           QLatin1Char('.') + source->objectName() + QStringLiteral(" - ") + stamp +
           QStringLiteral(" )");
}

int EMsgError(const QObject* source, const QString& text, const QString& buttons)
{
    return services().dialogs->message(EMsgErrorText(source, text), platform::MsgKind::Error,
                                       buttons);
}
