#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/Timestamp.h"
#include "UsageCore/UsageSnapshot.h"

#include <QList>

// One fixed example snapshot per signed-in provider, relative to a time.
// Readings come from the source "sample".
namespace UsageCore::SampleData {

// "00000000-0000-4000-8000-00000000c1a0"
AccountID claudeAccount();
// "00000000-0000-4000-8000-0000000c0de0"
AccountID codexAccount();

// Plan "max_5x" ("Max 5x"): session 37 %, weekly 52 %, Opus 41 %, Sonnet 18 %,
// extra usage 12.40 of 50 USD.
UsageSnapshot claude(Timestamp now);
// Plan "plus" ("Plus"): session 8 %, weekly 12 %.
UsageSnapshot codex(Timestamp now);
// Claude first, then Codex.
QList<UsageSnapshot> snapshots(Timestamp now);

} // namespace UsageCore::SampleData
