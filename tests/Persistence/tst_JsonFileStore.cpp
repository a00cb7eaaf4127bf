/*
 * Checks that the store wraps a value in an object with data and version, writes it out, reads it
 * back and leaves the old file alone when something fails. Some tests pass a Document through its
 * own toJson and fromJson, others use saveJson and loadJson on bare JSON values. The helpers
 * readAll, writeAll and entries go to the disk directly, past the store, so exact bytes can be
 * compared and leftover temporary files noticed. The last test moves damaged files aside and shows
 * that the store can go on using the original name.
 */
#include "Persistence/AppPaths.h"
#include "Persistence/FileError.h"
#include "Persistence/JSONFileStore.h"
#include "ShortWrite.h"
#include "TestEnvironment.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/EncodingError.h"
#include "UsageCore/Iso8601.h"
#include "UsageCore/JsonRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <sys/stat.h>

using Persistence::FileError;
using Persistence::JSONFileStore;
using namespace UsageCore;

namespace {

// A small document type shaped like the application's records.
struct Document {
    QString zone;
    QString name;
    bool enabled = false;
    QString label;
    // Seconds with a fraction in memory, but written as an ISO date in whole seconds, so a save
    // and load loses the fraction.
    Timestamp createdAt = 0;
    QList<double> limits;

    bool operator==(const Document &) const = default;

    QJsonObject toJson() const
    {
        QJsonArray list;
        for (double v : limits)
            list.append(v);
        // Nests most fields under account and adds an empty tags array, which fromJson ignores.
        // The saved form therefore covers nested objects and empty lists too.
        return QJsonObject{{"Zone", zone},
                           {"name", name},
                           {"enabled", enabled},
                           {"account", QJsonObject{{"label", label},
                                                   {"createdAt", Iso8601::format(createdAt).value()},
                                                   {"limits", list},
                                                   {"tags", QJsonArray()}}}};
    }

    // The readers throw when a member is missing or of the wrong kind, so a half-filled Document
    // never reaches the caller. The rows of documentThatDoesNotFitFails depend on this.
    static Document fromJson(const QJsonValue &value)
    {
        const QJsonObject o = JsonRead::object(value);
        const QJsonObject account = JsonRead::objectAt(o, u"account");
        Document d;
        d.zone = JsonRead::string(o, u"Zone");
        d.name = JsonRead::string(o, u"name");
        d.enabled = JsonRead::boolean(o, u"enabled");
        d.label = JsonRead::string(account, u"label");
        d.createdAt = JsonRead::isoDate(account, u"createdAt");
        for (const QJsonValue &v : JsonRead::array(account, u"limits"))
            d.limits.append(JsonRead::number(v));
        return d;
    }
};

Document sample()
{
    // Chosen to stress the encoder: quotes that need escaping, a slash, a whole number among
    // fractions, and a time that falls at 14:05:00.75 UTC on 2025-03-01.
    return Document{"UTC", "A \"quoted\" name", true, "work/main", 1740837900.75, {5, 42.5, 1741000000.5}};
}

// JSON text written with single quotes for readability.
QByteArray j(const char *text)
{
    // Every single quote is replaced, so the text can't contain an apostrophe.
    return QByteArray(text).replace('\'', '"');
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A marker instead of an empty result, so a missing file can't pass for an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Catches a short write, which would otherwise make a test run on different bytes than it
    // names.
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList entries(const QString &dir)
{
    // Hidden and System are included so that a temporary file left by a failed save can't escape
    // the check.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

class JSONFileStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void goldenSave()
    {
        QTemporaryDir tmp;
        const JSONFileStore store(tmp.path() + "/doc.json", 1);
        store.save(sample());
        // Compares bytes, so the order of members, the indentation and the way numbers are written
        // are all fixed by the fixture.
        QCOMPARE(readAll(store.path()), TestEnvironment::readFixture("Persistence/document.json"));
    }

    void loadGolden()
    {
        const JSONFileStore store(TestEnvironment::fixture("Persistence/document.json"), 1);
        Document expected = sample();
        expected.createdAt = 1740837900; // the fraction is not kept
        QCOMPARE(store.load<Document>(), std::optional<Document>(expected));
    }

    void saveCreatesDataFolderWithParents()
    {
        const JSONFileStore store = JSONFileStore::named("settings.json", 1);
        QCOMPARE(JSONFileStore::directory(), Persistence::AppPaths::supportDirectory());
        QCOMPARE(store.path(), Persistence::AppPaths::supportDirectory() + "/settings.json");
        QCOMPARE(store.version(), 1);
        // Removes the whole data home, so the save below has to create every missing parent and
        // not just the last folder.
        QVERIFY(QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively());
        // Loading comes before saving to show that a read returns nothing and doesn't create the
        // folder.
        QCOMPARE(store.loadJson(), std::nullopt);
        QVERIFY(!QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME")));
        store.saveJson(QJsonObject{{"a", 1}});
        QCOMPARE(readAll(store.path()), QByteArray("{\n  \"data\" : {\n    \"a\" : 1\n  },\n  \"version\" : 1\n}"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(JSONFileStore::directory()).constData(), &st), 0);
        // The folder made by the save is open to its owner only.
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(entries(JSONFileStore::directory()), QStringList{"settings.json"});
    }

    void missingFileLoadsAsNoneAndCreatesNothing()
    {
        QTemporaryDir tmp;
        const JSONFileStore store(tmp.path() + "/sub/doc.json", 1);
        QCOMPARE(store.load<Document>(), std::nullopt);
        QCOMPARE(entries(tmp.path()), QStringList());
    }

    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each row breaks the outer object, not the document inside. The version has to be a JSON
        // number with a whole value: 1.5, true, null and the text "1" are all refused.
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("version as text") << j("{'data':{'a':1},'version':'1'}");
        QTest::newRow("version as fraction") << j("{'data':{'a':1},'version':1.5}");
        QTest::newRow("version as bool") << j("{'data':{'a':1},'version':true}");
        QTest::newRow("version null") << j("{'data':{'a':1},'version':null}");
        QTest::newRow("no version") << j("{'data':{'a':1}}");
        QTest::newRow("no data") << j("{'version':1}");
        QTest::newRow("not json") << QByteArray("not json");
        QTest::newRow("truncated") << j("{'data':{'a':1},'vers");
        QTest::newRow("top-level array") << QByteArray("[1]");
    }

    void loadFailures()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir tmp;
        const JSONFileStore store(tmp.path() + "/doc.json", 1);
        writeAll(store.path(), bytes);
        QVERIFY_THROWS_EXCEPTION(DecodingError, store.loadJson());
        // A failed load only throws. Moving the file aside is a separate step, taken with
        // keepUnreadable.
        QCOMPARE(readAll(store.path()), bytes);
    }

    void documentThatDoesNotFitFails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The rows edit copies of the fixture. Should its text change so that a replacement finds
        // nothing, the row would hold a valid document and fail for not throwing.
        QByteArray golden = TestEnvironment::readFixture("Persistence/document.json");
        QTest::newRow("date with fraction") << QByteArray(golden).replace("14:05:00Z", "14:05:00.250Z");
        // The number is the same moment as the date it replaces, but only the ISO text is
        // accepted.
        QTest::newRow("date as number") << QByteArray(golden).replace("\"2025-03-01T14:05:00Z\"", "1740837900");
        QTest::newRow("limit as text") << QByteArray(golden).replace("42.5", "\"42.5\"");
        // The outer object is fine here, and loadJson accepts an array as data, as arrayDocument
        // shows. It is Document::fromJson that insists on an object.
        QTest::newRow("data as array") << j("{'data':[],'version':1}");
    }

    void documentThatDoesNotFitFails()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir tmp;
        const JSONFileStore store(tmp.path() + "/doc.json", 1);
        writeAll(store.path(), bytes);
        QVERIFY_THROWS_EXCEPTION(DecodingError, store.load<Document>());
    }

    void anyIntegerVersionLoads_data()
    {
        QTest::addColumn<QByteArray>("version");
        // The number isn't compared with the store's own version 1. JSON has no separate integer
        // type, so 1.0 counts as whole and 1e3 as 1000.
        for (const char *v : {"1", "2", "0", "-3", "1.0", "1e3"})
            QTest::newRow(v) << QByteArray(v);
    }

    void anyIntegerVersionLoads()
    {
        QFETCH(QByteArray, version);
        QTemporaryDir tmp;
        const JSONFileStore store(tmp.path() + "/doc.json", 1);
        // Pasted in as text, so the spelling under test reaches the parser unchanged. Here version
        // also comes before data, so the order of members doesn't matter.
        writeAll(store.path(), j("{'version':") + version + j(",'data':{'a':[1]}}"));
        QCOMPARE(store.loadJson(), std::optional<QJsonValue>(QJsonObject{{"a", QJsonArray{1}}}));
    }

    void extraMembersDroppedAtNextSave()
    {
        QTemporaryDir tmp;
        const JSONFileStore store(tmp.path() + "/doc.json", 2);
        writeAll(store.path(), j("{'extra':true,'data':{'b':1,'a':2},'version':1}"));
        // The dereference relies on the file written just above; without it loadJson would return
        // nothing. The new file takes version 2 from the store, not the 1 that was read, and its
        // members come out sorted, a before b.
        store.saveJson(*store.loadJson());
        QCOMPARE(readAll(store.path()),
                 QByteArray("{\n  \"data\" : {\n    \"a\" : 2,\n    \"b\" : 1\n  },\n  \"version\" : 2\n}"));
    }

    void arrayDocument()
    {
        QTemporaryDir tmp;
        const JSONFileStore store(tmp.path() + "/accounts.json", 1);
        store.saveJson(QJsonArray());
        // An empty list stays on one line, unlike an object with members.
        QCOMPARE(readAll(store.path()), QByteArray("{\n  \"data\" : [],\n  \"version\" : 1\n}"));
        QCOMPARE(store.loadJson(), std::optional<QJsonValue>(QJsonArray()));
    }

    void encodingFailureKeepsOldFile()
    {
        QTemporaryDir tmp;
        const JSONFileStore store(tmp.path() + "/doc.json", 1);
        store.save(sample());
        const QByteArray before = readAll(store.path());
        Document bad = sample();
        // JSON can't express infinity or NaN, so the encoder has to throw instead of writing
        // something else.
        bad.limits.append(std::numeric_limits<double>::infinity());
        QVERIFY_THROWS_EXCEPTION(EncodingError, store.save(bad));
        bad.limits.last() = std::numeric_limits<double>::quiet_NaN();
        QVERIFY_THROWS_EXCEPTION(EncodingError, store.save(bad));
        // Encoding must fail before the existing file is touched, which is why the old bytes are
        // still there.
        QCOMPARE(readAll(store.path()), before);
        QCOMPARE(entries(tmp.path()), QStringList{"doc.json"});
    }

    void writeFailureKeepsOldFile()
    {
        QTemporaryDir tmp;
        const JSONFileStore store(tmp.path() + "/doc.json", 1);
        store.saveJson(QJsonObject{{"old", true}});
        const QByteArray before = readAll(store.path());

        // Carries the outcome out of the block, so the checks below run after the size limit has
        // gone out of scope.
        bool threw = false;
        {
            // Files may grow to 64 bytes only; the write fails with EFBIG (even for root).
            const ShortWrite::FileSizeLimit limit(64);
            QVERIFY(limit.isValid());
            try {
                // The 500 characters alone exceed the 64 bytes, so the write can't complete.
                store.saveJson(QJsonObject{{"new", QString(500, QLatin1Char('x'))}});
            } catch (const FileError &error) {
                // Another kind of FileError leaves the flag false and so fails the test.
                threw = error.kind() == FileError::Kind::write;
            }
        }
        QVERIFY(threw);
        // The partial data must have gone somewhere other than the document itself, and the
        // listing shows that it was cleaned up.
        QCOMPARE(readAll(store.path()), before);
        QCOMPARE(entries(tmp.path()), QStringList{"doc.json"});
    }

    void folderFailureKeepsOldFile()
    {
        QTemporaryDir tmp;
        writeAll(tmp.path() + "/blocker", "x");
        // A regular file sits where the folder should be, so the folder can't be created and the
        // save fails before it writes.
        const JSONFileStore store(tmp.path() + "/blocker/doc.json", 1);
        QVERIFY_THROWS_EXCEPTION(FileError, store.saveJson(QJsonObject()));
        QCOMPARE(readAll(tmp.path() + "/blocker"), QByteArray("x"));
    }

    void unreadableFileThrowsReadError()
    {
        QTemporaryDir tmp;
        // A folder under the document's name exists but can't be read as a file. Unlike removed
        // permissions, this also fails for root.
        QVERIFY(QDir().mkpath(tmp.path() + "/doc.json"));
        const JSONFileStore store(tmp.path() + "/doc.json", 1);
        QVERIFY_THROWS_EXCEPTION(UsageCore::Error, store.loadJson());
    }

    void saveReplacesAtomicallyAndKeepsMode()
    {
        QTemporaryDir tmp;
        const JSONFileStore store(tmp.path() + "/doc.json", 1);
        store.saveJson(QJsonObject{{"n", 1}});
        // A save that swaps in a new file brings along that file's own mode, so the old one has to
        // be carried over. The mode is set between the two saves to test this.
        QVERIFY(QFile::setPermissions(store.path(), QFile::ReadOwner | QFile::WriteOwner));
        store.saveJson(QJsonObject{{"n", 2}});
        QCOMPARE(store.loadJson(), std::optional<QJsonValue>(QJsonObject{{"n", 2}}));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(store.path()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QCOMPARE(entries(tmp.path()), QStringList{"doc.json"});
    }

    void remove()
    {
        QTemporaryDir tmp;
        const JSONFileStore store(tmp.path() + "/doc.json", 1);
        store.remove(); // no file: nothing happens
        QCOMPARE(entries(tmp.path()), QStringList());
        store.saveJson(QJsonObject());
        store.remove();
        QCOMPARE(entries(tmp.path()), QStringList());
        // After removal the store behaves as if nothing had ever been saved: no value and no
        // error.
        QCOMPARE(store.loadJson(), std::nullopt);
    }

    // A "%1" in the folder's name is part of the name, not a placeholder.
    void corruptFileIsKept_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain folder") << QString();
        QTest::newRow("percent signs in the folder") << QStringLiteral("/a%1b%2c");
    }
    void corruptFileIsKept()
    {
        QFETCH(QString, folder);
        QTemporaryDir tmp;
        const QString dir = tmp.path() + folder;
        QVERIFY(QDir().mkpath(dir));
        const JSONFileStore store(dir + "/settings.json", 1);
        // With no file there is nothing to keep, so the result is empty.
        QCOMPARE(store.keepUnreadable(1740837907.5), std::nullopt);

        writeAll(store.path(), "garbage 1");
        QVERIFY_THROWS_EXCEPTION(DecodingError, store.loadJson());
        QTest::ignoreMessage(QtInfoMsg, "Kept the unreadable settings.json as settings.json.corrupt-20250301T140507Z");
        // The stamp uses whole seconds: 1740837907.5 becomes 14:05:07. That is why the later call
        // with 1740837907.0 runs into the same name.
        QCOMPARE(store.keepUnreadable(1740837907.5),
                 std::optional<QString>(dir + "/settings.json.corrupt-20250301T140507Z"));
        QVERIFY(!QFileInfo::exists(store.path()));
        // The original name is free once the damaged file has been moved, so defaults can be saved
        // there straight away.
        store.saveJson(QJsonObject{{"defaults", true}});

        // The same second again: the stamp is taken, so "-2".
        writeAll(store.path(), "garbage 2");
        QTest::ignoreMessage(QtInfoMsg,
                             "Kept the unreadable settings.json as settings.json.corrupt-20250301T140507Z-2");
        QCOMPARE(store.keepUnreadable(1740837907.0),
                 std::optional<QString>(dir + "/settings.json.corrupt-20250301T140507Z-2"));

        // The second call must not overwrite the first file; each keeps its own bytes.
        QCOMPARE(readAll(dir + "/settings.json.corrupt-20250301T140507Z"), QByteArray("garbage 1"));
        QCOMPARE(readAll(dir + "/settings.json.corrupt-20250301T140507Z-2"), QByteArray("garbage 2"));
        // The saved defaults are gone as well, because "garbage 2" overwrote them before that file
        // was moved aside.
        QCOMPARE(entries(dir), (QStringList{"settings.json.corrupt-20250301T140507Z",
                                            "settings.json.corrupt-20250301T140507Z-2"}));
    }
};

QTEST_GUILESS_MAIN(JSONFileStoreTest)
#include "tst_JsonFileStore.moc"
