// The set-up window's step dots draw exactly as the style sheet they
// replace drew them, on light and dark grounds, in every colour they take.

#include "AppUI/Settings/StepDot.h"

#include <QApplication>
#include <QFrame>
#include <QTest>

namespace {

// `widget` drawn over `ground`, as a window shows it.
QImage drawn(QWidget &widget, const QColor &ground)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class TestStepDot : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void drawsAsTheStyleSheet_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("ground");
        QColor faint(Qt::gray);
        faint.setAlphaF(0.3);
        QColor faintLight(QColor(190, 190, 190));
        faintLight.setAlphaF(0.3);
        QTest::newRow("current, light") << QColor(48, 140, 198) << QColor(239, 239, 239);
        QTest::newRow("current, dark") << QColor(42, 130, 218) << QColor(53, 53, 53);
        QTest::newRow("other, light") << faint << QColor(239, 239, 239);
        QTest::newRow("other, dark") << faintLight << QColor(53, 53, 53);
        QTest::newRow("opaque black on white") << QColor(Qt::black) << QColor(Qt::white);
    }
    void drawsAsTheStyleSheet()
    {
        QFETCH(QColor, color);
        QFETCH(QColor, ground);
        for (const QSize &size : {QSize(7, 7), QSize(14, 14)}) {
            QFrame sheet;
            sheet.setFixedSize(size);
            sheet.setStyleSheet(
                QStringLiteral("background-color: %1; border-radius: 3px;").arg(color.name(QColor::HexArgb)));
            AppUI::StepDot dot;
            dot.setFixedSize(size);
            dot.setColor(color);
            const QImage expected = drawn(sheet, ground);
            const QImage actual = drawn(dot, ground);
            // The style sheet drew something to compare with.
            QVERIFY(expected.pixel(size.width() / 2, size.height() / 2) != QColor(ground).rgb());
            QCOMPARE(actual, expected);
        }
    }
};

QTEST_MAIN(TestStepDot)
#include "tst_StepDot.moc"
