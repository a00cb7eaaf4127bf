#include "Persistence/FileError.h"

namespace Persistence {

QString FileError::description() const
{
    QString what;
    switch (m_kind) {
    case Kind::read: what = QStringLiteral("Couldn't read “%1”"); break;
    case Kind::write: what = QStringLiteral("Couldn't write “%1”"); break;
    case Kind::createFolder: what = QStringLiteral("Couldn't create the folder “%1”"); break;
    case Kind::remove: what = QStringLiteral("Couldn't remove “%1”"); break;
    case Kind::move: what = QStringLiteral("Couldn't move “%1”"); break;
    }
    what = what.arg(m_path);
    if (!m_reason.isEmpty())
        what += QStringLiteral(": %1").arg(m_reason);
    return what + QLatin1Char('.');
}

} // namespace Persistence
