#include "platform/sql/MsCommand.h"

#include "platform/sql/SqlBackend.h"
#include "platform/sql/SqlText.h"

namespace platform {

MsCommand::MsCommand(QObject* parent) : QObject(parent) {}

void MsCommand::setCommandText(const QString& text)
{
    text_ = text;
    params_.clear();
}

void MsCommand::setParam(const QString& name, const QVariant& value)
{
    const QString bare = name.startsWith(u':') ? name.mid(1) : name;
    if (!SqlText::parameterNames(text_).contains(bare, Qt::CaseInsensitive))
        throw Error(QStringLiteral("A(z) '%1' paraméter nem szerepel az utasításban.").arg(bare));
    for (auto& [n, v] : params_) {
        if (n.compare(bare, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    params_.emplace_back(bare, value);
}

QVariant MsCommand::param(const QString& name) const
{
    return SqlText::valueOf(params_, name.startsWith(u':') ? name.mid(1) : name);
}

void MsCommand::execute()
{
    if (!connection_)
        throw SqlError(QStringLiteral("A parancshoz nincs kapcsolat rendelve."));
    connection_->open();
    SqlParamList bound;
    for (const QString& n : SqlText::parameterNames(text_))
        bound.emplace_back(n, SqlText::valueOf(params_, n));
    connection_->session()->execute(text_, bound, false);
}

} // namespace platform
