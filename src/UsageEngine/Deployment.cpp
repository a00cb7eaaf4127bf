/*
 * Builds the service URLs for a setup where one server plays every host, telling the hosts apart
 * by the first path segment after the base.
 */
#include "UsageEngine/Deployment.h"

namespace UsageEngine {

namespace {

QUrl prefixed(const QUrl &base, const QUrl &publicURL)
{
    return Deployment::resolve(base, publicURL.host());
}

} // namespace

Deployment Deployment::underOneServer(const QUrl &base)
{
    // A default-made value supplies the public host names. The claim host is not assigned below,
    // so `d` keeps its default.
    const Deployment standard;
    Deployment d;
    d.claudeWeb = prefixed(base, standard.claudeWeb);
    d.claudePlatform = prefixed(base, standard.claudePlatform);
    d.claudeAPI = prefixed(base, standard.claudeAPI);
    d.openAIAuth = prefixed(base, standard.openAIAuth);
    d.chatGPT = prefixed(base, standard.chatGPT);
    d.claudeStatus = prefixed(base, standard.claudeStatus);
    d.openAIStatus = prefixed(base, standard.openAIStatus);
    return d;
}

// Slashes are trimmed on both sides before one is put back: a base path "/x/" with "/a/b" gives
// "/x/a/b", and an empty base path gives "/a/b".
QUrl Deployment::resolve(const QUrl &base, QStringView relativePath)
{
    QString path = base.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    QStringView rest = relativePath;
    while (rest.startsWith(u'/'))
        rest = rest.mid(1);
    // Copying the base keeps its scheme, host, port and any query. setPath() takes decoded text,
    // so a "?" in the relative path becomes part of the path and starts no query.
    QUrl url = base;
    url.setPath(path + u'/' + rest);
    return url;
}

} // namespace UsageEngine
