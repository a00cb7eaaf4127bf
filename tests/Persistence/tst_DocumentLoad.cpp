/*
 * Checks what loading does with a file that is absent, readable, damaged, too large or not a
 * regular file. loadOrKeepUnreadable returns the document or nothing; a damaged file is renamed
 * with a stamp made from the time passed in, while a FIFO or device stays in place. Each test
 * works in its own temporary folder and checks both the returned value and what the folder holds
 * afterwards. Expected log lines must be registered before the call that prints them.
 */
#include "Persistence/DocumentLoad.h"
#include "Persistence/FileError.h"
#include "NotAFile.h"
#include "Persistence/JSONFileStore.h"
#include "UsageCore/JsonRead.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using Persistence::JSONFileStore;

namespace {

// The least a document type needs here: toJson for saving, fromJson for loading, and equality for
// the comparisons.
struct Note {
    QString text;

    bool operator==(const Note &) const = default;

    QJsonObject toJson() const { return QJsonObject{{"text", text}}; }
    static Note fromJson(const QJsonValue &value)
    {
        // A missing or non-string member has to throw; the "wrong kind" row relies on the number 7
        // being refused at this point.
        return Note{UsageCore::JsonRead::string(UsageCore::JsonRead::object(value), u"text")};
    }
};

// The stamp 20250303T110640Z in the expected file names is this moment, so the two must be changed
// together.
constexpr UsageCore::Timestamp now = 1741000000; // 2025-03-03T11:06:40Z

void writeRaw(const QString &path, const QByteArray &bytes)
{
    // The file is closed when the function returns, so the bytes are on disk before the store
    // reads them.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class DocumentLoadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingFileIsNoneAndCreatesNothing()
    {
        QTemporaryDir dir;
        const JSONFileStore store(dir.filePath(QStringLiteral("note.json")), 1);
        QCOMPARE(Persistence::loadOrKeepUnreadable<Note>(store, now), std::nullopt);
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void readableDocumentIsReturnedAndStays()
    {
        QTemporaryDir dir;
        const JSONFileStore store(dir.filePath(QStringLiteral("note.json")), 1);
        store.save(Note{QStringLiteral("hello")});
        QCOMPARE(Persistence::loadOrKeepUnreadable<Note>(store, now), Note{QStringLiteral("hello")});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("note.json")});
    }

    void unreadableDocumentIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The rows fail at successive stages: parsing the text, finding data and version around
        // the document, and decoding the data into a Note.
        QTest::newRow("not JSON") << QByteArray("{ nope");
        QTest::newRow("no envelope") << QByteArray("{\"text\":\"hello\"}");
        QTest::newRow("wrong kind") << QByteArray("{\"data\":{\"text\":7},\"version\":1}");
    }
    void unreadableDocumentIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("note.json"));
        writeRaw(path, bytes);
        const JSONFileStore store(path, 1);

        QCOMPARE(Persistence::loadOrKeepUnreadable<Note>(store, now), std::nullopt);

        // The original name must be free again, so the file was moved and not merely copied.
        QVERIFY(!QFile::exists(path));
        const QStringList kept = QDir(dir.path()).entryList(QDir::Files);
        QCOMPARE(kept, QStringList{QStringLiteral("note.json.corrupt-20250303T110640Z")});
        QFile keptFile(dir.filePath(kept.first()));
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        // Byte for byte the same, so nothing that a person might still rescue is lost.
        QCOMPARE(keptFile.readAll(), bytes);
    }

    // A file too large for a document is unreadable like any other.
    void oversizedDocumentIsKeptAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("note.json"));
        // Still valid JSON, so size alone can be the reason for refusal. The wrapper adds 17 bytes
        // before and 15 after the text, which puts the file 32 bytes over the limit.
        QByteArray bytes = "{\"data\":{\"text\":\"" + QByteArray(JSONFileStore::maxDocumentBytes, 'x') + "\"},\"version\":1}";
        writeRaw(path, bytes);
        const JSONFileStore store(path, 1);
        // The text must match exactly, and the test also fails if the message never appears.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Loading %1 failed: Couldn't read “%1”: It is larger than %2 bytes.")
                                            .arg(path)
                                            .arg(JSONFileStore::maxDocumentBytes)));
        // The line says why.
        QTest::ignoreMessage(QtInfoMsg,
                             qPrintable(QStringLiteral("Kept the unreadable note.json as note.json.corrupt-20250303T110640Z: "
                                                       "Couldn't read “%1”: It is larger than %2 bytes.")
                                            .arg(path)
                                            .arg(JSONFileStore::maxDocumentBytes)));
        QCOMPARE(Persistence::loadOrKeepUnreadable<Note>(store, now), std::nullopt);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("note.json.corrupt-20250303T110640Z")});
    }

    // A FIFO would block the loading thread for good and a device would be
    // read until memory runs out. Both are refused at once with a clear
    // error, the defaults apply, and they stay where they are: not moved
    // aside and not replaced by a save.
    void nonRegularDocumentIsLeftWhereItIs_data() { NotAFile::addRows(); }
    void nonRegularDocumentIsLeftWhereItIs()
    {
        // Both columns are defined by NotAFile::addRows(), so the names used here have to match
        // it.
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("note.json"));
        QVERIFY(NotAFile::make(kind, path));
        const JSONFileStore store(path, 1);

        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Loading %1 failed: Couldn't read “%1”: %2.").arg(path, reason)));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Left note.json where it is: %1").arg(reason)));
        QCOMPARE(Persistence::loadOrKeepUnreadable<Note>(store, now), std::nullopt);
        // Becomes true only for a write error that gives the same reason as the failed load; any
        // other FileError leaves it false.
        bool refused = false;
        try {
            store.save(Note{QStringLiteral("defaults")});
        } catch (const Persistence::FileError &error) {
            refused = error.kind() == Persistence::FileError::Kind::write && error.reason() == reason;
        }
        QVERIFY(refused);

        // System makes special files show up in the listing and Hidden reveals a leftover whose
        // name starts with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("note.json")});
        QVERIFY(NotAFile::isStill(kind, path));
    }
};

QTEST_GUILESS_MAIN(DocumentLoadTest)
#include "tst_DocumentLoad.moc"
