#pragma once

// QtDBus reports what it cannot put on the bus only as a warning and goes
// on without it: a method or signal whose argument type it does not know
// under the name moc recorded ("Cannot relay signal …: Unregistered input
// type"), a value it cannot marshal. Called in initTestCase() and init(),
// this makes each such warning fail the test that caused it.

#include <QRegularExpression>
#include <QTest>

namespace QtDBusWarnings {

inline void failOnAny()
{
    for (const char *pattern : {"Cannot relay", "Unregistered (input|output) type", "^QDBus", "QDBusAbstractAdaptor",
                                "QDBusConnection: ", "QDBusMarshaller", "QDBusDemarshaller"})
        QTest::failOnWarning(QRegularExpression(QString::fromLatin1(pattern)));
}

} // namespace QtDBusWarnings
