/*
 * Runs a parameterised statement that returns no rows: parameter values are kept against the
 * statement text and bound in order when execute sends it through the connection's session.
 */
#include "platform/sql/MsCommand.h"

#include "platform/sql/SqlBackend.h"
#include "platform/sql/SqlText.h"

namespace platform {

MsCommand::MsCommand(QObject* parent) : QObject(parent) {}

void MsCommand::setCommandText(const QString& text)
{
    text_ = text;
    // New text may name other parameters, so values set for the old text are dropped.
    params_.clear();
}

void MsCommand::setParam(const QString& name, const QVariant& value)
{
    SqlText::setValue(params_, text_, name, value);
}

QVariant MsCommand::param(const QString& name) const
{
    return SqlText::valueOf(params_, name);
}

void MsCommand::execute()
{
    if (!connection_)
        throw SqlError(QStringLiteral("A parancshoz nincs kapcsolat rendelve."));
    connection_->open();
    connection_->session()->execute(text_, SqlText::bound(text_, params_), false);
}

} // namespace platform
