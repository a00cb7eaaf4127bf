#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace UsageCore {

// Base of every error the application throws. description() is the text a
// user may see; what() is the same text in UTF-8.
class Error : public std::exception {
public:
    ~Error() override = default;
    virtual QString description() const = 0;
    const char *what() const noexcept override;

private:
    mutable QByteArray m_what;
};

} // namespace UsageCore
