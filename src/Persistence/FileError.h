#pragma once

#include "UsageCore/Error.h"

#include <QString>

namespace Persistence {

// A file or folder operation failed. The description names the operation,
// the path and the system's reason.
class FileError : public UsageCore::Error {
public:
    enum class Kind { read, write, createFolder, remove, move };

    FileError(Kind kind, QString path, QString reason)
        : m_kind(kind), m_path(std::move(path)), m_reason(std::move(reason)) {}

    Kind kind() const { return m_kind; }
    const QString &path() const { return m_path; }
    const QString &reason() const { return m_reason; }
    QString description() const override;

private:
    Kind m_kind;
    QString m_path;
    QString m_reason;
};

} // namespace Persistence
