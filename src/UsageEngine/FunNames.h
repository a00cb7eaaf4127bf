#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <functional>

// Friendly nicknames for accounts: an adjective and an animal ("Amber
// Badger"), different from the names already in use.
namespace UsageEngine::FunNames {

// 30 words each, in a fixed order (it matters for repeatable suggestions).
const QStringList &adjectives();
const QStringList &animals();

// Draws an index below `bound`.
using IndexSource = std::function<quint32(quint32 bound)>;

// Up to 50 random candidates not among `avoiding` (compared without regard
// to case); when all are taken, "Account 2", "Account 3"… the first free.
QString suggest(const QStringList &avoiding);
QString suggest(const QStringList &avoiding, QRandomGenerator &generator);
QString suggest(const QStringList &avoiding, const IndexSource &draw);

} // namespace UsageEngine::FunNames
