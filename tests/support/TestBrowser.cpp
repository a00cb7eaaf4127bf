/*
 * Fetches pages one request at a time and leaves redirects to the caller. open() awaits get() for
 * the given URL and again for the Location it answers with; the loopback check sits in get(), so
 * redirect targets pass through it as well.
 */
#include "TestBrowser.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkReply>
#include <QPointer>

namespace {

bool isLoopback(const QUrl &url)
{
    if (url.host() == u"localhost")
        return true;
    // setAddress() parses numeric addresses only, so a host name other than localhost is refused
    // without a lookup.
    QHostAddress address;
    return address.setAddress(url.host()) && address.isLoopback();
}

} // namespace

TestBrowser::TestBrowser(QObject *parent) : QObject(parent) {}

QCoro::Task<TestBrowser::Page> TestBrowser::get(QUrl url)
{
    Page page;
    page.url = url;
    if (!isLoopback(url)) {
        page.failed = true;
        co_return page;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_nam.get(request);
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An error status such as 404 still counts as an answer; only a reply without any HTTP status
    // is failed.
    page.failed = !status.isValid();
    page.status = status.toInt();
    page.headers = reply->rawHeaderPairs();
    page.body = reply->readAll();
    reply->deleteLater();
    m_pages.append(page);
    Q_EMIT pageLoaded(page);
    co_return page;
}

QCoro::Task<void> TestBrowser::open(QUrl url)
{
    // Becomes null if the browser is destroyed during a co_await, so the loop can stop before it
    // reads visitsPerOpen again.
    QPointer<TestBrowser> self(this);
    m_opened.append(url);
    for (int visit = 0; visit < visitsPerOpen; ++visit) {
        const Page first = co_await get(url);
        if (!self || first.failed || first.status < 300 || first.status > 399)
            co_return;
        QByteArray location;
        for (const auto &[name, value] : first.headers) {
            if (name.compare("Location", Qt::CaseInsensitive) == 0)
                location = value;
        }
        // A relative Location such as /done keeps the scheme, host and port of url.
        co_await get(url.resolved(QUrl::fromEncoded(location)));
        if (!self)
            co_return;
    }
}
