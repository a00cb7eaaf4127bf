#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <optional>

namespace Updates {

// The signed update feed: the latest version and the https address of its
// release page. Nothing in it is ever run.
struct UpdateFeed {
    QString version;
    QUrl releasePage;

    // {"version": "1.4.2", "url": "https://…"}; other keys are ignored.
    // Throws UsageCore::DecodingError when it is no object, the version is
    // not dotted numbers, or the address is not an https URL with a host.
    static UpdateFeed fromJson(const QByteArray &bytes);

    friend bool operator==(const UpdateFeed &, const UpdateFeed &) = default;
};

// Base64 text (white space around it allowed) to exactly `size` bytes: an
// Ed25519 public key (32) or a feed signature (64). None for anything else.
std::optional<QByteArray> decodeFixedBase64(QByteArrayView text, qsizetype size);

} // namespace Updates
