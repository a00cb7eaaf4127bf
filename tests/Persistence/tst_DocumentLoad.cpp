#include "Persistence/DocumentLoad.h"
#include "Persistence/JSONFileStore.h"
#include "UsageCore/JsonRead.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using Persistence::JSONFileStore;

namespace {

struct Note {
    QString text;

    bool operator==(const Note &) const = default;

    QJsonObject toJson() const { return QJsonObject{{"text", text}}; }
    static Note fromJson(const QJsonValue &value)
    {
        return Note{UsageCore::JsonRead::string(UsageCore::JsonRead::object(value), u"text")};
    }
};

constexpr UsageCore::Timestamp now = 1741000000; // 2025-03-03T11:06:40Z

void writeRaw(const QString &path, const QByteArray &bytes)
{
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

        QVERIFY(!QFile::exists(path));
        const QStringList kept = QDir(dir.path()).entryList(QDir::Files);
        QCOMPARE(kept, QStringList{QStringLiteral("note.json.corrupt-20250303T110640Z")});
        QFile keptFile(dir.filePath(kept.first()));
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), bytes);
    }
};

QTEST_GUILESS_MAIN(DocumentLoadTest)
#include "tst_DocumentLoad.moc"
