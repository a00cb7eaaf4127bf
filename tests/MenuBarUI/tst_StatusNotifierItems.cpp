// test-env: x11 dbus
// test-timeout: 60
// Each status item registers with a StatusNotifierWatcher on a private bus,
// and its pixmap, read back as a panel would, is the image the renderer drew.
#include "MenuBarUI/MenuBarFonts.h"
#include "MenuBarUI/MenuBarImageRenderer.h"
#include "MenuBarUI/StatusItemController.h"
#include "Platform/Gui/TrayStatusBar.h"
#include "Platform/Gui/TrayStatusItem.h"
#include "TrayTestData.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMutex>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>

using namespace MenuBarUI;
using UsageCore::AccountID;
using UsageCore::MetricID;
using UsageCore::MetricReading;
using UsageCore::MetricRef;
using namespace TrayTestData;

// A minimal watcher, served from its own thread and bus connection so the
// tray code's blocking questions to it get answers.
class TestWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const
    {
        QMutexLocker lock(&mutex);
        return registered;
    }
    mutable QMutex mutex;
    QStringList registered;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service)
    {
        // A path alone means "at this path on the caller's name".
        const QString entry = service.startsWith(QLatin1Char('/'))
                                  ? message().service() + service
                                  : service + QStringLiteral("/StatusNotifierItem");
        QMutexLocker lock(&mutex);
        registered.append(entry);
    }
    void RegisterStatusNotifierHost(const QString &) {}
};

namespace {

QList<QImage> decodePixmaps(const QDBusArgument &arg)
{
    QList<QImage> out;
    arg.beginArray();
    while (!arg.atEnd()) {
        int w = 0, h = 0;
        QByteArray data;
        arg.beginStructure();
        arg >> w >> h >> data;
        arg.endStructure();
        QImage image(w, h, QImage::Format_ARGB32);
        for (int i = 0; i + 3 < data.size() && i / 4 < w * h; i += 4) {
            const auto *p = reinterpret_cast<const uchar *>(data.constData() + i);
            image.setPixel((i / 4) % w, (i / 4) / w, qRgba(p[1], p[2], p[3], p[0]));
        }
        out.append(image);
    }
    arg.endArray();
    return out;
}

// The picture cropped to its visible pixels.
QImage opaquePart(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 40)
                box |= QRect(x, y, 1, 1);
    return image.copy(box);
}

// 0 when two pictures agree up to resampling (mean channel difference
// small), else the mean difference.
int difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            total += std::abs(p.alpha() - q.alpha()) + std::abs(p.red() - q.red())
                + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    }
    const int mean = int(total / (4 * qint64(a.width()) * a.height()));
    return mean <= 12 ? 0 : mean;
}

} // namespace

class TestStatusNotifierItems : public QObject {
    Q_OBJECT
    QThread watcherThread;
    TestWatcher *watcher = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        MenuBarFonts::setFamilyOverride(QStringLiteral("DejaVu Sans"));
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher"));
        QVERIFY(bus.isConnected());
        watcherThread.start();
        watcher = new TestWatcher;
        watcher->moveToThread(&watcherThread);
        QVERIFY(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    }

    void cleanupTestCase()
    {
        watcherThread.quit();
        watcherThread.wait();
        delete watcher;
    }

    void eachItemRegistersWithItsPixmap()
    {
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        UsageCore::SystemClock clock;
        Platform::TrayStatusBar bar;
        StatusItemController controller(&bar, &clock);
        const MenuBarLayout layout = TrayTestData::twoItems(MenuBarStyle::percent);
        controller.apply(layout, clock.now(), reading);

        QTRY_COMPARE_WITH_TIMEOUT(watcher->items().size(), 2, 10000);
        const QStringList entries = watcher->items();
        QDBusConnection bus(QStringLiteral("watcher"));

        QList<QImage> shown;
        for (const QUuid &id : {idA, idB})
            shown.append(static_cast<Platform::TrayStatusItem *>(controller.statusItem(id))->shownImage());

        QList<QImage> published;
        for (const QString &entry : entries) {
            const qsizetype slash = entry.indexOf(QLatin1Char('/'));
            QDBusMessage call = QDBusMessage::createMethodCall(
                entry.left(slash), entry.mid(slash), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"));
            call << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
            QDBusPendingCall pending = bus.asyncCall(call);
            QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 10000);
            QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
            const QVariant value = pending.reply().arguments().value(0).value<QDBusVariant>().variant();
            const QList<QImage> pixmaps = decodePixmaps(value.value<QDBusArgument>());
            QVERIFY(!pixmaps.isEmpty());
            // The largest pixmap, letterboxed to a square by the tray code.
            QImage largest = pixmaps.first();
            for (const QImage &p : pixmaps)
                if (p.width() > largest.width())
                    largest = p;
            published.append(largest);
        }

        // Every drawn image is published by one item. The tray code shrinks
        // it into a square pixmap, keeping its aspect; compare what is drawn.
        int matched = 0;
        for (const QImage &drawn : shown) {
            const QImage drawnPart = opaquePart(drawn.convertToFormat(QImage::Format_ARGB32));
            for (const QImage &square : published) {
                const QImage publishedPart = opaquePart(square);
                const double aspectDrawn = double(drawnPart.width()) / drawnPart.height();
                const double aspectPublished = double(publishedPart.width()) / publishedPart.height();
                if (std::abs(aspectDrawn - aspectPublished) > 0.25 * aspectDrawn)
                    continue;
                const QImage expected = drawnPart.scaled(publishedPart.size(), Qt::IgnoreAspectRatio,
                                                         Qt::SmoothTransformation);
                if (difference(publishedPart, expected) == 0) {
                    ++matched;
                    break;
                }
            }
        }
        QCOMPARE(matched, 2);
        // The drawn pixels are the renderer's, at twice the point size.
        QCOMPARE(shown[0].height(), 36);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestStatusNotifierItems test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StatusNotifierItems.moc"
