#pragma once

#include "UsageCore/Error.h"

namespace UsageCore {

// Data could not be read as the expected JSON document or value.
class DecodingError : public Error {
public:
    explicit DecodingError(QString message) : m_message(std::move(message)) {}
    QString description() const override { return m_message; }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace UsageCore
