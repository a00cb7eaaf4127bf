/*
 * Builds the sentence for a failed file operation from its kind, path and reason. A write of
 * a.json with the reason “Disk full” gives “Couldn't write “a.json”: Disk full.”; without a reason
 * the colon goes too.
 */
#include "Persistence/FileError.h"

#include "Persistence/Tr.h"

namespace Persistence {

QString FileError::description() const
{
    QString what;
    switch (m_kind) {
    case Kind::read: what = Tr::tr("Couldn't read “%1”"); break;
    case Kind::write: what = Tr::tr("Couldn't write “%1”"); break;
    case Kind::createFolder: what = Tr::tr("Couldn't create the folder “%1”"); break;
    case Kind::remove: what = Tr::tr("Couldn't remove “%1”"); break;
    case Kind::move: what = Tr::tr("Couldn't move “%1”"); break;
    }
    // The path goes in after translation, so each language can place it where its sentence needs
    // it.
    what = what.arg(m_path);
    if (!m_reason.isEmpty())
        what += QStringLiteral(": %1").arg(m_reason);
    return what + QLatin1Char('.');
}

} // namespace Persistence
