#include "core/DialogPlace.h"

#include <QtTest>

class TstDialogPlace : public QObject {
    Q_OBJECT
private slots:
    void place_data();
    void place();
};

void TstDialogPlace::place_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QRect>("keep");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("at");
    const QRect wide(0, 0, 2560, 1440);
    // The stop button of a window at (100, 50): its top bar, 75 x 25 at (210, 10) inside.
    QTest::newRow("right") << QRect(100, 50, 1000, 700) << QRect(310, 90, 75, 25) << wide
                           << QPoint(1104, 50);
    QTest::newRow("left") << QRect(1000, 50, 1000, 700) << QRect(1210, 90, 75, 25)
                          << QRect(0, 0, 2100, 1440) << QPoint(291, 50);
    QTest::newRow("below") << QRect(0, 0, 1000, 700) << QRect(210, 40, 75, 25)
                           << QRect(0, 0, 1200, 1300) << QPoint(0, 704);
    // A full-screen window: over its right side.
    QTest::newRow("over the window") << QRect(0, 0, 1280, 800) << QRect(210, 40, 75, 25)
                                     << QRect(0, 0, 1280, 800) << QPoint(575, 0);
    // A small screen: over the window, but below its stop button.
    QTest::newRow("not over the stop button") << QRect(0, 0, 800, 600) << QRect(210, 40, 75, 25)
                                              << QRect(0, 0, 800, 600) << QPoint(95, 69);
    // The window as it opens on a 1920 x 1080 screen; the whole top bar is kept, "中止" and
    // "データ保存" with it: no side has room, so below the bar.
    QTest::newRow("1920 wide, the top bar") << QRect(606, 257, 708, 525) << QRect(610, 289, 700, 65)
                                            << QRect(0, 0, 1920, 1040) << QPoint(1215, 358);
    QTest::newRow("screen with an offset") << QRect(1930, 50, 600, 500) << QRect(2140, 90, 75, 25)
                                           << QRect(1920, 0, 1280, 1024) << QPoint(2495, 50);
}

void TstDialogPlace::place() {
    QFETCH(QRect, owner);
    QFETCH(QRect, keep);
    QFETCH(QRect, screen);
    QFETCH(QPoint, at);
    const QSize size(705, 480);
    const QPoint p = PlaceBeside(owner, keep, size, screen);
    QCOMPARE(p, at);
    const QRect placed(p, size);
    QVERIFY(screen.contains(placed));
    QVERIFY(!placed.intersects(keep));
}

QTEST_APPLESS_MAIN(TstDialogPlace)
#include "tst_dialogplace.moc"
