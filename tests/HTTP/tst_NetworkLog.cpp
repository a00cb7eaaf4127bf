#include "HTTP/NetworkLog.h"

#include <QTest>
#include <QThread>

using namespace HTTP;

class TestNetworkLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keepsTheLast200()
    {
        NetworkLog log(200);
        for (int i = 1; i <= 201; ++i)
            log.record({1741000000.0 + i, "GET", QString("https://h/%1").arg(i), 200, std::nullopt, 0.01, i});
        const auto entries = log.entries();
        QCOMPARE(entries.size(), 200);
        QCOMPARE(entries.first().bytes, 2);
        QCOMPARE(entries.last().bytes, 201);
        QCOMPARE(NetworkLog::shared().capacity(), 200);
    }

    void zeroCapacityStaysEmpty()
    {
        NetworkLog log(0);
        log.record({0, "GET", "?", 200, std::nullopt, 0, 0});
        QVERIFY(log.entries().isEmpty());
        QCOMPARE(log.text(), QString());
    }

    void lines_data()
    {
        QTest::addColumn<double>("date");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QVariant>("error");
        QTest::addColumn<double>("duration");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("ok") << 1741064767.9 << "GET" << QVariant(200) << QVariant() << 0.1534 << qint64(512)
                            << "2025-03-04T05:06:07Z  GET https://h/p  200  153 ms  512 B";
        QTest::newRow("status wins over error") << 0.0 << "POST" << QVariant(401) << QVariant("x") << 0.9999 << qint64(0)
                                                << "1970-01-01T00:00:00Z  POST https://h/p  401  999 ms  0 B";
        QTest::newRow("offline") << 0.0 << "GET" << QVariant() << QVariant("URLError -1009") << 0.0 << qint64(0)
                                 << "1970-01-01T00:00:00Z  GET https://h/p  ERR URLError -1009  0 ms  0 B";
        QTest::newRow("neither") << 0.0 << "GET" << QVariant() << QVariant() << -1.0 << qint64(0)
                                 << "1970-01-01T00:00:00Z  GET https://h/p  ERR ?  0 ms  0 B";
    }
    void lines()
    {
        QFETCH(double, date);
        QFETCH(QString, method);
        QFETCH(QVariant, status);
        QFETCH(QVariant, error);
        QFETCH(double, duration);
        QFETCH(qint64, bytes);
        QFETCH(QString, line);
        NetworkLog::Entry e{date, method, "https://h/p",
                            status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt,
                            error.isValid() ? std::optional<QString>(error.toString()) : std::nullopt, duration, bytes};
        QCOMPARE(e.line(), line);
    }

    void textJoinsWithoutFinalBreak()
    {
        NetworkLog log(5);
        log.record({0, "GET", "a", 200, std::nullopt, 0, 1});
        QCOMPARE(log.text(), QString("1970-01-01T00:00:00Z  GET a  200  0 ms  1 B"));
        log.record({0, "GET", "b", 204, std::nullopt, 0, 0});
        QCOMPARE(log.text().count('\n'), 1);
        QVERIFY(!log.text().endsWith('\n'));
    }

    void concurrentRecording()
    {
        NetworkLog log(200);
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            threads.append(QThread::create([&log] {
                for (int i = 0; i < 1000; ++i)
                    log.record({0, "GET", "x", 200, std::nullopt, 0, i});
            }));
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            thread->wait();
            delete thread;
        }
        QCOMPARE(log.entries().size(), 200);
    }
};

QTEST_GUILESS_MAIN(TestNetworkLog)
#include "tst_NetworkLog.moc"
