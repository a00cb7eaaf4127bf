/*
 * Suggests an account nickname that is not yet in use. The two shorter overloads only supply the
 * randomness and end in the one taking an IndexSource, which does the drawing and comparing.
 * Passing a source with fixed results therefore makes the suggestion repeatable, as long as the
 * word lists keep their order.
 */
#include "UsageEngine/FunNames.h"

#include <QSet>

namespace UsageEngine::FunNames {

namespace {
constexpr int attempts = 50;
}

const QStringList &adjectives()
{
    static const QStringList words{
        "Amber", "Bold",   "Brisk",  "Calm",   "Clever", "Cosmic", "Daring", "Dusty",  "Fuzzy",  "Gentle",
        "Golden", "Happy", "Jolly",  "Lucky",  "Mellow", "Misty",  "Nimble", "Plucky", "Quiet",  "Rapid",
        "Rusty", "Silver", "Sleepy", "Snappy", "Sunny",  "Swift",  "Tidy",   "Velvet", "Witty",  "Zesty",
    };
    return words;
}

const QStringList &animals()
{
    static const QStringList words{
        "Badger", "Beaver", "Bison",  "Crane",  "Dingo",  "Falcon",  "Ferret", "Gecko",  "Heron",  "Ibex",
        "Koala",  "Lemur",  "Lynx",   "Marmot", "Moose",  "Narwhal", "Ocelot", "Otter",  "Panda",  "Puffin",
        "Quokka", "Raven",  "Sloth",  "Tapir",  "Toucan", "Walrus",  "Wombat", "Yak",    "Zebra",  "Alpaca",
    };
    return words;
}

QString suggest(const QStringList &avoiding)
{
    return suggest(avoiding, *QRandomGenerator::system());
}

QString suggest(const QStringList &avoiding, QRandomGenerator &generator)
{
    // The lambda holds the generator by reference, which is enough because the source is used only
    // during this call.
    return suggest(avoiding, [&generator](quint32 bound) { return generator.bounded(bound); });
}

QString suggest(const QStringList &avoiding, const IndexSource &draw)
{
    // Names are kept in lower case, and candidates are lowered before the lookup, so "amber
    // badger" blocks "Amber Badger".
    QSet<QString> taken;
    for (const QString &name : avoiding)
        taken.insert(name.toLower());

    const QStringList &adjectiveList = adjectives();
    const QStringList &animalList = animals();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Adjective first, then animal; an out-of-range draw is folded back.
        const quint32 a = draw(quint32(adjectiveList.size())) % quint32(adjectiveList.size());
        // The draws are separate statements so that their order is fixed. With 30 words, a draw of
        // 31 folds back to index 1: draws 31 and 0 give "Bold Badger".
        const quint32 b = draw(quint32(animalList.size())) % quint32(animalList.size());
        const QString candidate = adjectiveList.at(a) + u' ' + animalList.at(b);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
    // Reached after 50 taken candidates, even if some of the 900 pairs are still free. The loop
    // ends because the avoided list is finite; if "Account 2" is taken in any case, the result is
    // "Account 3".
    for (qint64 n = 2;; ++n) {
        // The prefix is in lower case here because `taken` holds lowered names; the returned name
        // is capitalised.
        if (!taken.contains(QStringLiteral("account ") + QString::number(n)))
            return QStringLiteral("Account ") + QString::number(n);
    }
}

} // namespace UsageEngine::FunNames
