#pragma once
#include <QString>

// What the test launcher (tests/run-test.sh) set up around a test.
namespace TestEnvironment {
// The per-test temporary root holding HOME and the XDG folders.
QString root();
// Path of a checked-in fixture below tests/fixtures.
QString fixture(const QString &relativePath);
// Reads a fixture's bytes; fails the calling test when it is missing.
QByteArray readFixture(const QString &relativePath);
// Where pictures are kept for a person to look at after the test:
// $TALLYBIRD_SCREENSHOT_DIR, else build/tests/test-output; made when missing.
QString outputFolder();
} // namespace TestEnvironment
