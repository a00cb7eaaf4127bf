/*
 * Chooses the status page of a provider, builds that page's URLs and turns a fetched summary into
 * a ServiceStatus. A page is just its enum value, so the accessors test for claude and treat
 * whatever is left as openAI. parse() throws only when the outer shape is wrong; unusable details
 * fall back to defaults, so a reading with a strange indicator can still be stored.
 */
#include "UsageEngine/StatusPage.h"

#include "HTTP/HTTPError.h"
#include "UsageEngine/Tr.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace UsageEngine {

StatusPage StatusPage::forProvider(UsageCore::ProviderID provider)
{
    return provider == UsageCore::ProviderID::codex ? openAI : claude;
}

QList<StatusPage> StatusPage::allCases()
{
    return {claude, openAI};
}

std::optional<StatusPage> StatusPage::fromRawValue(QStringView raw)
{
    if (raw == u"claude")
        return StatusPage(claude);
    if (raw == u"openAI")
        return StatusPage(openAI);
    return std::nullopt;
}

QString StatusPage::rawValue() const
{
    return m_value == claude ? QStringLiteral("claude") : QStringLiteral("openAI");
}

QString StatusPage::name() const
{
    return m_value == claude ? QStringLiteral("Claude") : QStringLiteral("OpenAI");
}

QUrl StatusPage::pageURL(const Deployment &deployment) const
{
    return m_value == claude ? deployment.claudeStatus : deployment.openAIStatus;
}

QUrl StatusPage::apiURL(const Deployment &deployment) const
{
    return Deployment::resolve(pageURL(deployment), u"api/v2/status.json");
}

ServiceStatus StatusPage::parse(const QByteArray &body, UsageCore::Timestamp now)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // A body that is not JSON gives a null document and a missing member gives an undefined value;
    // neither is an object, so the one check below rejects both.
    const QJsonValue status = doc.isObject() ? doc.object().value(QStringLiteral("status")) : QJsonValue();
    if (!status.isObject())
        throw HTTP::HTTPError::decoding(QStringLiteral("status page response has no status object"));
    const QJsonObject object = status.toObject();

    const QJsonValue indicatorValue = object.value(QStringLiteral("indicator"));
    // Lower-cased before the lookup, so "MAJOR" and "major" give the same indicator.
    const QString indicatorText = indicatorValue.isString() ? indicatorValue.toString().toLower() : QString();
    const ServiceStatus::Indicator indicator =
        ServiceStatus::indicatorFromRawValue(indicatorText).value_or(ServiceStatus::Indicator::unknown);

    const QJsonValue descriptionValue = object.value(QStringLiteral("description"));
    QString description = descriptionValue.isString() ? descriptionValue.toString() : QString();
    // Translated here, so the stored reading keeps the language in use when it was parsed.
    if (description.isEmpty())
        description = Tr::tr("Unknown");

    return ServiceStatus{indicator, description, now};
}

} // namespace UsageEngine
