// Every symbol the code asks for ships as an image, those kept drawn at
// build time show as their SVG files do, and the application's icon is
// drawn at every size the icon theme holds.

#include "TestEnvironment.h"

#include "AppUI/Panes/PaneSymbols.h"
#include "AppUI/Settings/SettingsPane.h"
#include "AppUI/Widgets/AppIcon.h"
#include "AppUI/Widgets/RawImage.h"
#include "AppUI/Widgets/SymbolMask.h"
#include "AppUI/Widgets/Symbols.h"

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

QStringList sourceFiles()
{
    QStringList files;
    for (const char *folder : {"/src", "/app"}) {
        QDirIterator it(QStringLiteral(TALLYBIRD_SOURCE_DIR) + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    files.sort();
    return files;
}

// Every "name"_symbol in the sources, and the providers' symbols.
QStringList requestedSymbols()
{
    QSet<QString> names;
    static const QRegularExpression literal(QStringLiteral("\"([^\"\\\\]+)\"_symbol\\b"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    for (const QString &path : sourceFiles()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = literal.globalMatch(text); it.hasNext();)
            names.insert(it.next().captured(1));
    }
    for (auto provider : {UsageCore::ProviderID::claude, UsageCore::ProviderID::codex, UsageCore::ProviderID::console})
        names.insert(AppUI::PaneSymbols::provider(UsageCore::ProviderID(provider)));
    for (AppUI::SettingsPane pane : AppUI::SettingsPanes::allCases())
        names.insert(AppUI::SettingsPanes::symbol(pane));
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}

int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

} // namespace

class TestSymbols : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyRequestedSymbolLoads_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = requestedSymbols();
        // The scan found the code's symbols, not nothing.
        QVERIFY(names.size() >= 30);
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyRequestedSymbolLoads()
    {
        QFETCH(QString, name);
        QVERIFY2(AppUI::Symbols::exists(name), qPrintable(AppUI::Symbols::path(name)));
        for (const QColor &color : {QColor(Qt::black), QColor(Qt::white)}) {
            const QImage image = AppUI::Symbols::image(name, 16, color, 2.0);
            QVERIFY(!image.isNull());
            QCOMPARE(image.size(), QSize(32, 32));
            // Drawn, in the colour asked for, on a clear ground.
            QVERIFY(opaquePixels(image) > 20);
            QVERIFY(opaquePixels(image) < 32 * 32);
            QCOMPARE(qAlpha(image.pixel(0, 0)) == 0 || QColor(image.pixel(0, 0)).rgb() == color.rgb(), true);
        }
    }

    // Symbols are written "name"_symbol wherever they are asked for, so the
    // scan above sees them all.
    void symbolNamesAreMarked()
    {
        static const QRegularExpression bare(
            QStringLiteral("\\b(decorate|picture|symbolLabel|point|IconButton|SymbolLabel)\\(\\s*(\\w+,\\s*)?QStringLiteral\\("),
            QRegularExpression::UseUnicodePropertiesOption);
        QStringList found;
        for (const QString &path : sourceFiles()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            if (text.contains(bare))
                found.append(path);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u' ')));
    }

    // A symbol drawn before is handed out again, not read and drawn anew;
    // another size, colour or ratio is drawn of its own.
    void drawnSymbolsAreKept()
    {
        const QString name = QStringLiteral("arrow.clockwise");
        const QImage first = AppUI::Symbols::image(name, 16, Qt::red, 2.0);
        QVERIFY(!first.isNull());
        QCOMPARE(AppUI::Symbols::image(name, 16, Qt::red, 2.0).cacheKey(), first.cacheKey());
        QVERIFY(AppUI::Symbols::image(name, 16, Qt::blue, 2.0).cacheKey() != first.cacheKey());
        QVERIFY(AppUI::Symbols::image(name, 17, Qt::red, 2.0).cacheKey() != first.cacheKey());
        const QImage once = AppUI::Symbols::image(name, 16, Qt::red, 1.0);
        QVERIFY(once.cacheKey() != first.cacheKey());
        QCOMPARE(once.size(), QSize(16, 16));
    }

    void drawnAtBuildIsTheSvgDrawing_data()
    {
        QTest::addColumn<QString>("name");
        QDirIterator it(QStringLiteral(":/AppUI/symbols"), {QStringLiteral("*.svg")}, QDir::Files);
        while (it.hasNext()) {
            const QString name = it.nextFileInfo().completeBaseName();
            QTest::newRow(qPrintable(name)) << name;
        }
    }
    // Every symbol is kept drawn at 32 px, and that drawing shows exactly
    // as the SVG file read at that size, in any colour.
    void drawnAtBuildIsTheSvgDrawing()
    {
        QFETCH(QString, name);
        QFile mask(QStringLiteral(":/AppUI/symbol-masks/32/") + name);
        QVERIFY(mask.open(QIODevice::ReadOnly));
        QImageReader reader(AppUI::Symbols::path(name));
        reader.setScaledSize(QSize(32, 32));
        const QImage svg = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!svg.isNull());
        // The kept mask itself holds the SVG's coverage (a symbol would show
        // the same through the SVG reader if it did not).
        const QImage kept = AppUI::SymbolMask::decode(mask.readAll(), 32);
        QVERIFY(!kept.isNull());
        QCOMPARE(kept.convertToFormat(QImage::Format_Alpha8), svg.convertToFormat(QImage::Format_Alpha8));
        for (const QColor &color : {QColor(Qt::black), QColor(10, 132, 255), QColor(255, 255, 255, 128)}) {
            QImage expected = svg;
            QPainter painter(&expected);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(expected.rect(), color);
            painter.end();
            QImage shown = AppUI::Symbols::image(name, 16, color, 2.0);
            QCOMPARE(shown.devicePixelRatio(), 2.0);
            shown.setDevicePixelRatio(1.0);
            QCOMPARE(shown, expected);
        }
    }

    void unknownSymbolIsNoImage()
    {
        QTest::ignoreMessage(QtWarningMsg, "No image for the symbol \"no.such.symbol\"");
        QVERIFY(AppUI::Symbols::image(QStringLiteral("no.such.symbol"), 16, Qt::black, 1.0).isNull());
    }

    void appIconSizes_data()
    {
        QTest::addColumn<int>("size");
        for (int size : AppUI::AppIcon::sizes())
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    // Each drawn size is the scalable logo at that size.
    void appIconSizes()
    {
        QFETCH(int, size);
        const QImage drawn(AppUI::AppIcon::path(size));
        QCOMPARE(drawn.size(), QSize(size, size));
        QImageReader reader(AppUI::AppIcon::path(0));
        reader.setScaledSize(QSize(size, size));
        const QImage scalable = reader.read().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!scalable.isNull());
        const QImage png = drawn.convertToFormat(QImage::Format_ARGB32);
        qint64 difference = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb a = png.pixel(x, y);
                const QRgb b = scalable.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                              + std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
            }
        QVERIFY2(difference / (size * size) < 8, qPrintable(QString::number(difference / (size * size))));
        QVERIFY(opaquePixels(png) > size * size / 2);
        QCOMPARE(qAlpha(png.pixel(0, 0)), 0);
    }

    void appIconPixelsAreThePngFiles_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 24, 32, 48, 64, 128})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    // The sizes a first start shows are kept as the pixels the PNG file
    // gives, so they show without a PNG decoder and exactly as the file.
    void appIconPixelsAreThePngFiles()
    {
        QFETCH(int, size);
        QFile kept(QStringLiteral(":/AppUI/app-icon-pixels/%1").arg(size));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        const QImage pixels = AppUI::RawImage::decode(kept.readAll());
        QImageReader reader(AppUI::AppIcon::path(size), "png");
        const QImage png = reader.read();
        QVERIFY(!png.isNull());
        QCOMPARE(pixels.format(), png.format());
        QCOMPARE(pixels, png);
    }

    // Pixels that are not an image are no image.
    void rawImageRejectsWhatIsNoImage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = AppUI::RawImage::encode(QImage(3, 2, QImage::Format_ARGB32));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header only") << good.left(16);
        QTest::newRow("one byte short") << good.chopped(1);
        QTest::newRow("one byte more") << good + 'x';
        QTest::newRow("no such format") << QByteArray(good).replace(8, 1, "\x7f");
        QTest::newRow("zero width") << QByteArray(good).replace(0, 1, "\x00");
    }
    void rawImageRejectsWhatIsNoImage()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(AppUI::RawImage::decode(bytes).isNull());
    }

    // Windows carry the icon only up to 64 px.
    void windowIconHasSmallSizesOnly()
    {
        const QIcon icon = AppUI::AppIcon::windowIcon();
        QCOMPARE(icon.availableSizes().size(), 5);
        for (const QSize &size : icon.availableSizes())
            QVERIFY(size.width() <= 64);
    }

    void appIconHasEverySize()
    {
        const QIcon icon = AppUI::AppIcon::icon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes().size(), AppUI::AppIcon::sizes().size());
    }

    // The icon drawn at one size from its one file is the one drawn from
    // every file.
    void appIconPixmapIsTheIconsPixmap_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 20, 64, 72, 96, 128, 300, 600})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void appIconPixmapIsTheIconsPixmap()
    {
        QFETCH(int, size);
        const QImage expected = AppUI::AppIcon::icon().pixmap(size, size).toImage();
        const QImage drawn = AppUI::AppIcon::pixmap(size).toImage();
        QCOMPARE(drawn.size(), expected.size());
        QCOMPARE(drawn, expected);
    }
};

QTEST_MAIN(TestSymbols)
#include "tst_Symbols.moc"
