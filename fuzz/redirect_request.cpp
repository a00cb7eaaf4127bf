// fuzz-libs: Auth
// The loopback listener's judgement of one request head: any bytes must give
// one well-formed answer and never an outcome for a foreign state.
#include "Auth/LoopbackRedirectServer.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    const QString head = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    for (const bool hasOutcome : {false, true}) {
        const auto answer = Auth::LoopbackRedirectServer::handle(head, QStringLiteral("/callback"),
                                                                 QStringLiteral("expected-state"), hasOutcome);
        if (answer.status.isEmpty())
            std::abort();
        if (hasOutcome && answer.outcome)
            std::abort(); // the first outcome stands
        if (answer.outcome && !head.contains(QStringLiteral("expected-state")) && !head.contains(u'%'))
            std::abort(); // no outcome without this sign-in's state
        const QByteArray wire = Auth::LoopbackRedirectServer::respond(answer.status, answer.body);
        if (!wire.startsWith("HTTP/1.1 "))
            std::abort();
    }
    return 0;
}
