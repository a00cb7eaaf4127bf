// Leftovers of saves cut short: only the writer's own temporaries of the
// named files, only real files, only from before the process started.
#include "Persistence/StaleTemporaries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono;

namespace {

// A failed QVERIFY returns from this helper only, so the calling test is marked failed but still
// runs on.
void writeAged(const QString &path, seconds age)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("x") == 1);
    // The buffered byte has to reach the disk before the time is set; written at close instead, it
    // would move the modification time back to now.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age.count()), QFileDevice::FileModificationTime));
}

} // namespace

class StaleTemporariesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyOurOldTemporariesGo()
    {
        QTemporaryDir dir;
        const auto at = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
        const QStringList names = {QStringLiteral("settings.json"), QStringLiteral("history.jsonl")};
        // Only the first two names have a listed file name, a dot and exactly six letters. The
        // others miss by one trait each: no suffix, five or seven letters, a digit, a longer tail,
        // an unlisted file, a leading dot.
        for (const char *name : {"settings.json.AbCdEf", "history.jsonl.zzzzzz", "settings.json", "history.jsonl",
                                 "settings.json.AbCdE", "settings.json.AbCdEfG", "settings.json.AbC1Ef",
                                 "settings.json.corrupt-20250301T140507Z", "other.json.AbCdEf", ".settings.json.AbCdEf"})
            writeAged(at(name), seconds(3600));
        // This name fits the pattern, so only its age, newer than the cutoff of 60 seconds ago,
        // keeps it.
        writeAged(at("settings.json.Recent"), seconds(0));
        QVERIFY(QDir().mkdir(at("history.jsonl.Folder")));
        // The link's target is a regular file an hour old, so a check that followed links would
        // take it for a leftover.
        QVERIFY(QFile::link(at("settings.json"), at("settings.json.Linked")));

        // Expected messages must be registered before the call, and one that never comes fails the
        // test.
        QTest::ignoreMessage(QtInfoMsg, "Removed the leftover history.jsonl.zzzzzz");
        QTest::ignoreMessage(QtInfoMsg, "Removed the leftover settings.json.AbCdEf");
        const QStringList removed =
            Persistence::removeStaleTemporaries(dir.path(), names, system_clock::now() - seconds(60));
        QCOMPARE(removed, (QStringList{QStringLiteral("history.jsonl.zzzzzz"), QStringLiteral("settings.json.AbCdEf")}));
        // Without Hidden the dot file would be left out of the list.
        const QStringList left =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        // Names sort by character code: "AbC1Ef" precedes "AbCdE", and capitals precede "corrupt".
        QCOMPARE(left, (QStringList{".settings.json.AbCdEf", "history.jsonl", "history.jsonl.Folder", "other.json.AbCdEf",
                                    "settings.json", "settings.json.AbC1Ef", "settings.json.AbCdE",
                                    "settings.json.AbCdEfG", "settings.json.Linked",
                                    "settings.json.Recent", "settings.json.corrupt-20250301T140507Z"}));
    }

    void processStartIsBeforeNow()
    {
        QVERIFY(Persistence::processStartTime() <= system_clock::now());
        // The lower bound catches a start time that is far too early, and holds while this process
        // is under ten minutes old.
        QVERIFY(Persistence::processStartTime() > system_clock::now() - minutes(10));
    }
};

QTEST_GUILESS_MAIN(StaleTemporariesTest)
#include "tst_StaleTemporaries.moc"
