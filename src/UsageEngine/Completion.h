#pragma once

#include <QCoroTask>
#include <QObject>

#include <memory>

namespace UsageEngine {

// A one-time event that any number of coroutines can wait for: a pass chain
// ending, the last fetch of a pass being applied, a loop's sleep ending.
// finish() may come before anyone waits; waiting then returns at once.
class Completion : public QObject {
    Q_OBJECT
public:
    Completion() = default;

    bool isDone() const { return m_done; }
    void finish();

    // Keeps the completion alive while waiting.
    static QCoro::Task<void> wait(std::shared_ptr<Completion> completion);

Q_SIGNALS:
    void done();

private:
    bool m_done = false;
};

} // namespace UsageEngine
