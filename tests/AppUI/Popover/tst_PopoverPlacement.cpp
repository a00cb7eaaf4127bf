/*
 * Checks the popover's geometry next to its anchor: place() gives the rectangle and room() the
 * height free on the side it opens to. An anchor whose middle lies in the screen's upper half gets
 * the popover below it, otherwise above. A popover that would stick out sideways is shifted, while
 * one that is too tall is cut. The available rectangle is the screen, less a panel where there is
 * one.
 */
#include "AppUI/Popover/PopoverPlacement.h"

#include <QTest>

using AppUI::PopoverPlacement::place;

class TestPopoverPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placement_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1920, 1080);
        // The panel takes the top 36 pixels, and 36 + 1044 is 1080, the bottom of the screen.
        const QRect topPanel(0, 36, 1920, 1044);
        const QRect bottomPanel(0, 0, 1920, 1040);
        const QSize size(340, 500);
        // The anchor's middle is 1000 + 16; less 170, half the popover's width, that gives x 846.
        // The top is the anchor's lower end, 4 + 32 = 36.
        QTest::newRow("upper half: centred below") << QRect(1000, 4, 32, 32) << size << screen << topPanel
                                                   << QRect(846, 36, 340, 500);
        // The anchor sits in a bottom panel: the popover ends where the available area does.
        QTest::newRow("lower half: above") << QRect(1000, 1044, 32, 32) << size << screen << bottomPanel
                                           << QRect(846, 540, 340, 500);
        // Centred, the popover would run from 1896 - 170 = 1726 to 2066, so it moves left to 1920
        // - 340 = 1580.
        QTest::newRow("clamped at the right edge") << QRect(1880, 4, 32, 32) << size << screen << topPanel
                                                   << QRect(1580, 36, 340, 500);
        QTest::newRow("clamped at the left edge") << QRect(0, 4, 32, 32) << size << screen << topPanel
                                                  << QRect(0, 36, 340, 500);
        QTest::newRow("below the panel's available top") << QRect(500, 0, 24, 24) << size << screen << topPanel
                                                         << QRect(342, 36, 340, 500);
        // Cut to the room on its side rather than moved over its own anchor.
        QTest::newRow("taller than the room below") << QRect(1000, 500, 32, 32) << QSize(340, 700) << screen
                                                    << topPanel << QRect(846, 532, 340, 548);
        QTest::newRow("larger than the screen") << QRect(1000, 4, 32, 32) << QSize(340, 2000) << screen << topPanel
                                                << QRect(846, 36, 340, 1044);
        QTest::newRow("taller than the room above a bottom panel")
            << QRect(1000, 1044, 32, 32) << QSize(340, 1200) << screen << bottomPanel << QRect(846, 0, 340, 1040);
        QTest::newRow("cursor anchor (1×1), lower half") << QRect(700, 900, 1, 1) << size << screen << screen
                                                         << QRect(530, 400, 340, 500);
        // Centring gives 2010 - 170 = 1840, which lies on the neighbouring screen, so x is held at
        // this screen's left edge, 1920.
        QTest::newRow("second screen on the right") << QRect(2000, 10, 20, 20) << size
                                                    << QRect(1920, 0, 1280, 1024) << QRect(1920, 30, 1280, 994)
                                                    << QRect(1920, 30, 340, 500);
        // The anchor's middle is 530 + 10 = 540, half of 1080. The popover above it ends at 530
        // and so starts at 30.
        QTest::newRow("exactly the middle counts as lower") << QRect(900, 530, 20, 20) << size << screen << screen
                                                            << QRect(740, 30, 340, 500);
    }
    void placement()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, size);
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const QRect placed = place(anchor, size, screen, available);
        QCOMPARE(placed, expected);
        // Never over its own anchor, never past the available area.
        QVERIFY(!placed.intersects(anchor) || anchor.width() <= 1);
        // No row has a popover wider than its available area, so containment is what decides here.
        QVERIFY(available.contains(placed) || placed.width() > available.width());
    }

    void room_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("expected");
        const QRect screen(0, 0, 1920, 1080);
        QTest::newRow("under a top panel") << QRect(1000, 4, 32, 32) << QRect(0, 36, 1920, 1044) << 1044;
        QTest::newRow("above a bottom panel") << QRect(1000, 1044, 32, 32) << QRect(0, 0, 1920, 1040) << 1040;
        QTest::newRow("a point in the lower half") << QRect(700, 900, 1, 1) << screen << 900;
        // The point fills pixel row 100, so the room starts at 101, and 1080 - 101 is 979.
        QTest::newRow("a point in the upper half") << QRect(700, 100, 1, 1) << screen << 979;
    }
    void room()
    {
        QFETCH(QRect, anchor);
        QFETCH(QRect, available);
        QTEST(AppUI::PopoverPlacement::room(anchor, QRect(0, 0, 1920, 1080), available), "expected");
    }
};

QTEST_GUILESS_MAIN(TestPopoverPlacement)
#include "tst_PopoverPlacement.moc"
