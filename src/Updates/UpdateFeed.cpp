/*
 * Turns the feed's bytes into a version and page address, and decodes base64 of a known length.
 * Both refuse doubtful input: fromJson throws, while decodeFixedBase64 returns none.
 */
#include "Updates/UpdateFeed.h"

#include "Updates/Tr.h"
#include "Updates/UpdateVersion.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

namespace Updates {

UpdateFeed UpdateFeed::fromJson(const QByteArray &bytes)
{
    const QJsonObject object = UsageCore::JsonRead::parseObject(bytes);
    UpdateFeed feed;
    feed.version = UsageCore::JsonRead::string(object, u"version");
    if (!UpdateVersion::parse(feed.version))
        throw UsageCore::DecodingError(Tr::tr("The update feed's version is not a release version"));
    const QString address = UsageCore::JsonRead::string(object, u"url");
    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    feed.releasePage = QUrl(address, QUrl::StrictMode);
    if (!feed.releasePage.isValid() || feed.releasePage.scheme() != QLatin1String("https")
        || feed.releasePage.host().isEmpty())
        throw UsageCore::DecodingError(Tr::tr("The update feed's release page is not an https address"));
    return feed;
}

std::optional<QByteArray> decodeFixedBase64(QByteArrayView text, qsizetype size)
{
    // Trimming allows a trailing newline; a stray character inside aborts the decoding instead of
    // being skipped. For size 32, 44 padded characters fit.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace Updates
