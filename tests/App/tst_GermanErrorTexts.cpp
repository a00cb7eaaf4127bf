// Error texts that reach the user (in the Claude Code pane, the update check
// warning, the sign-in and refresh errors) read in German with the German
// catalogue installed, like every other text of the application.
#include "Persistence/FileError.h"
#include "Persistence/RegularFile.h"
#include "TestEnvironment.h"
#include "Updates/UpdateFeed.h"
#include "UsageCore/Error.h"
#include "UsageCore/ErrorText.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <sys/stat.h>

using TextOf = std::function<QString()>;
// Each row holds a function that provokes a failure and the German text expected for it. The
// metatype declaration lets such a function travel through a test data column. initTestCase has to
// come first: it installs the catalogue and creates the FIFO and the large file that some rows
// read.
Q_DECLARE_METATYPE(TextOf)

namespace {

// The user text of what `run` throws.
QString failureOf(const std::function<void()> &run)
{
    // Catches whatever is thrown, even a value that is no std::exception, and hands it on as an
    // exception_ptr for errorText() to put into words.
    try {
        run();
    } catch (...) {
        return UsageCore::errorText(std::current_exception());
    }
    // Matches no expected text, so a call that unexpectedly succeeds shows up as a failed
    // comparison.
    return QStringLiteral("(nothing thrown)");
}

QString file(const QString &name)
{
    return TestEnvironment::root() + u'/' + name;
}

// A row: what reading `path` as a file of at most `maxBytes` says.
void readRow(const char *name, const QString &path, qsizetype maxBytes, const QString &reason)
{
    // Path and limit are captured by value, since the function runs in texts(), long after this
    // call has returned.
    QTest::newRow(name) << TextOf([path, maxBytes] {
        return failureOf([&] { Persistence::RegularFile::readAll(path, maxBytes); });
    }) << QStringLiteral("„%1“ konnte nicht gelesen werden: %2.").arg(path, reason);
}

// A row: what reading the update feed `feed` says.
void feedRow(const char *name, const char *feed, const QString &german)
{
    // Only the pointer is captured, which holds because the callers pass string literals.
    QTest::newRow(name) << TextOf([feed] { return failureOf([feed] { Updates::UpdateFeed::fromJson(feed); }); })
                        << german;
}

} // namespace

class GermanErrorTextsTest : public QObject {
    Q_OBJECT
private:
    // The application keeps just a pointer to an installed translator, so it lives as long as the
    // test object and is removed in cleanupTestCase.
    QTranslator m_german;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_german.load(QStringLiteral(":/i18n/tallybird_de.qm")));
        QVERIFY(QCoreApplication::installTranslator(&m_german));

        // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would
        // hang the test.
        QVERIFY(::mkfifo(QFile::encodeName(file(QStringLiteral("fifo"))).constData(), 0600) == 0);
        QFile large(file(QStringLiteral("large")));
        QVERIFY(large.open(QIODevice::WriteOnly));
        // Three bytes, one more than the limit of 2 in the row "a file too large".
        QCOMPARE(large.write("123"), 3);
    }

    void cleanupTestCase() { QCoreApplication::removeTranslator(&m_german); }

    void texts_data()
    {
        QTest::addColumn<TextOf>("text");
        QTest::addColumn<QString>("german");
        QTest::newRow("a failure that is no exception")
            << TextOf([] { return failureOf([] { throw 42; }); }) << QStringLiteral("unbekannter Fehler");
        readRow("a FIFO in place of a file", file(QStringLiteral("fifo")), 100,
                QStringLiteral("Es ist ein FIFO, keine reguläre Datei"));
        readRow("a folder in place of a file", TestEnvironment::root(), 100,
                QStringLiteral("Es ist ein Ordner, keine reguläre Datei"));
        readRow("a file too large", file(QStringLiteral("large")), 2, QStringLiteral("Es ist größer als 2 Bytes"));
        feedRow("a missing key", "{\"url\":\"https://example.com/r\"}", QStringLiteral("Der Schlüssel „version“ fehlt."));
        feedRow("a value of the wrong kind", "{\"version\":2,\"url\":\"https://example.com/r\"}",
                QStringLiteral("„version“: Erwartet wurde ein Text, gefunden wurde eine Zahl."));
        feedRow("no release version", "{\"version\":\"soon\",\"url\":\"https://example.com/r\"}",
                QStringLiteral("Die Version im Update-Feed ist keine Release-Version"));
        // The version is valid here, so the http address is the one thing wrong with this feed.
        feedRow("no https release page", "{\"version\":\"2.0\",\"url\":\"http://example.com/r\"}",
                QStringLiteral("Die Release-Seite im Update-Feed ist keine https-Adresse"));
    }
    void texts()
    {
        QFETCH(TextOf, text);
        QFETCH(QString, german);
        QCOMPARE(text(), german);
    }
};

QTEST_GUILESS_MAIN(GermanErrorTextsTest)
#include "tst_GermanErrorTexts.moc"
