#pragma once

#include <QObject>

namespace HTTP {

// An explicit cancellation signal handed to long operations (a sign-in's
// wait, a request in flight). cancel() fires cancelled() once; later calls do
// nothing. It lives on the GUI thread like the operations that watch it.
class CancelToken : public QObject {
    Q_OBJECT
public:
    explicit CancelToken(QObject *parent = nullptr) : QObject(parent) {}

    bool isCancelled() const { return m_cancelled; }

public Q_SLOTS:
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        Q_EMIT cancelled();
    }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

} // namespace HTTP
