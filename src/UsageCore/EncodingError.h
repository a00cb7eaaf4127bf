#pragma once

#include "UsageCore/Error.h"

namespace UsageCore {

// A value could not be written as JSON (for example a number that is not finite).
class EncodingError : public Error {
public:
    explicit EncodingError(QString message) : m_message(std::move(message)) {}
    QString description() const override { return m_message; }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace UsageCore
