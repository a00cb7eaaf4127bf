#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

// Stands in for the user's browser: follows an authorization URL with a real
// HTTP GET, then the redirect it answers with (to the loopback listener),
// recording each answer. Only loopback hosts are visited.
class TestBrowser : public QObject {
    Q_OBJECT
public:
    struct Page {
        QUrl url;
        int status = 0;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool failed = false; // no answer (refused, closed, or not loopback)
    };

    explicit TestBrowser(QObject *parent = nullptr);

    // How many times open() walks the authorize → redirect path (e.g. a
    // first visit with a wrong state, then a good one).
    int visitsPerOpen = 1;

    QCoro::Task<void> open(QUrl url);
    QCoro::Task<Page> get(QUrl url);

    QList<Page> pages() const { return m_pages; }
    QList<QUrl> opened() const { return m_opened; }

Q_SIGNALS:
    void pageLoaded(const TestBrowser::Page &page);

private:
    QNetworkAccessManager m_nam;
    QList<Page> m_pages;
    QList<QUrl> m_opened;
};
