// Suggested account nicknames: an adjective and an animal not yet in use.
#include "UsageEngine/FunNames.h"

#include <QSet>
#include <QTest>

using namespace UsageEngine;

namespace {

// Joins the words exactly as suggest does, with one space between them. The tests that fill the
// list of used names depend on that match.
QStringList everyCombination()
{
    QStringList names;
    for (const QString &adjective : FunNames::adjectives())
        for (const QString &animal : FunNames::animals())
            names.append(adjective + ' ' + animal);
    return names;
}

} // namespace

class FunNamesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wordLists()
    {
        QCOMPARE(FunNames::adjectives().size(), 30);
        QCOMPARE(FunNames::animals().size(), 30);
        QCOMPARE(FunNames::adjectives().first(), QStringLiteral("Amber"));
        QCOMPARE(FunNames::adjectives().last(), QStringLiteral("Zesty"));
        QCOMPARE(FunNames::animals().first(), QStringLiteral("Badger"));
        QCOMPARE(FunNames::animals().last(), QStringLiteral("Alpaca"));
        const QStringList all = everyCombination();
        // The set drops repeats, so a size of 900 (30 times 30) shows that no two pairs give the
        // same name.
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 900);
    }

    void firstCandidateTakesTwoDraws()
    {
        QList<quint32> bounds;
        // Stands in for the random source. The bound is appended before the size is tested, so the
        // first call returns 3, which picks Calm, and the second returns 5, which picks Falcon.
        const QString name = FunNames::suggest({}, [&bounds](quint32 bound) {
            bounds.append(bound);
            return bounds.size() == 1 ? 3u : 5u; // adjective, then animal
        });
        QCOMPARE(bounds, (QList<quint32>{30, 30}));
        QCOMPARE(name, QStringLiteral("Calm Falcon"));
    }

    void alwaysZero_data()
    {
        QTest::addColumn<QStringList>("inUse");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("draws");
        QTest::newRow("free") << QStringList{} << "Amber Badger" << 2;
        QTest::newRow("other names") << QStringList{"Work", "Bold Bison"} << "Amber Badger" << 2;
        // Zero picks Amber Badger every time, so all 50 attempts fail at two draws each, hence
        // 100. The fallback then counts up from Account 2.
        QTest::newRow("taken") << QStringList{"Amber Badger"} << "Account 2" << 100;
        QTest::newRow("taken in lower case") << QStringList{"amber badger"} << "Account 2" << 100;
        QTest::newRow("taken, Account 2 too") << QStringList{"AMBER BADGER", "account 2"} << "Account 3" << 100;
        // The fallback takes the first free number, whatever the order or case of the names in
        // use.
        QTest::newRow("taken, Account 2 and 3") << QStringList{"Amber Badger", "Account 3", "ACCOUNT 2"} << "Account 4" << 100;
    }

    void alwaysZero()
    {
        QFETCH(QStringList, inUse);
        QFETCH(QString, expected);
        QFETCH(int, draws);
        int count = 0;
        QCOMPARE(FunNames::suggest(inUse, [&count](quint32) {
                     ++count;
                     return 0u;
                 }),
                 expected);
        QCOMPARE(count, draws);
    }

    void allCombinationsTaken()
    {
        QStringList inUse = everyCombination();
        // This overload takes no generator, but the result is still fixed because every possible
        // draw is taken.
        QCOMPARE(FunNames::suggest(inUse), QStringLiteral("Account 2"));
        inUse.append(QStringLiteral("aCCOUNT 2"));
        QCOMPARE(FunNames::suggest(inUse), QStringLiteral("Account 3"));
    }

    void avoidsNamesInUse()
    {
        // Everything but one combination is taken; 50 draws usually miss it,
        // but a hit must be that one.
        QStringList inUse = everyCombination();
        inUse.removeAll(QStringLiteral("Witty Otter"));
        // The fixed seed makes a failure repeatable. The generator is shared by all 200 calls, so
        // each continues the sequence. With one free name in 900, about 5% of calls should hit it.
        QRandomGenerator generator(7);
        for (int i = 0; i < 200; ++i) {
            const QString name = FunNames::suggest(inUse, generator);
            QVERIFY2(name == QStringLiteral("Witty Otter") || name == QStringLiteral("Account 2"), qPrintable(name));
        }
    }

    void seededGeneratorIsRepeatable()
    {
        const QStringList inUse{"Amber Badger", "Calm Dingo"};
        QRandomGenerator first(42);
        QRandomGenerator second(42);
        for (int i = 0; i < 20; ++i) {
            const QString a = FunNames::suggest(inUse, first);
            // Both generators must be advanced once per round to stay in step. The names agree
            // only if suggest draws solely from the generator it is given.
            QCOMPARE(FunNames::suggest(inUse, second), a);
            QVERIFY(!inUse.contains(a, Qt::CaseInsensitive));
            // Splitting into two words works only while no listed adjective or animal contains a
            // space.
            const QStringList words = a.split(' ');
            QCOMPARE(words.size(), 2);
            QVERIFY(FunNames::adjectives().contains(words.at(0)));
            QVERIFY(FunNames::animals().contains(words.at(1)));
        }
    }
};

QTEST_GUILESS_MAIN(FunNamesTest)
#include "tst_FunNames.moc"
