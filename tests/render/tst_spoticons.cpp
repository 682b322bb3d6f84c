/*
 * Checks how a station record is turned into one of four badge numbers, and what the badge images
 * for those numbers look like. The two tests share the numbering: even numbers are switched on,
 * odd ones switched off. A change of order must therefore be made in both the index rows and the
 * saturation checks.
 */
#include "render/SpotIcons.h"

#include <QGuiApplication>
#include <QTest>

class TestSpotIcons : public QObject {
    Q_OBJECT
private slots:
    void index_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("index");
        QTest::newRow("kik on") << int(kmtKik_net) << true << 0;
        QTest::newRow("kik off") << int(kmtKik_net) << false << 1;
        QTest::newRow("knet on") << int(kmtK_net) << true << 2;
        QTest::newRow("knet off") << int(kmtK_net) << false << 3;
        // A record without a type shares badge 3 with a switched-off K net.
        QTest::newRow("none off") << int(kmtNone) << false << 3;
    }
    void index() {
        QFETCH(int, type);
        QFETCH(bool, enabled);
        QFETCH(int, index);
        TKDataRec rec;
        rec.KMType = static_cast<TKMType>(type);
        rec.Enabled = enabled;
        // Active is the opposite of Enabled, so an index taken from Active would fail every row.
        rec.Active = !enabled; // Active and OnColor never change the icon
        rec.OnColor = enabled;
        QCOMPARE(SpotIconIndex(rec), index);
    }
    void badges() {
        for (int i = 0; i < 4; ++i) {
            const QImage img = SpotIconImage(i);
            QCOMPARE(img.size(), QSize(22, 12));
            QVERIFY(img.hasAlphaChannel());
            QCOMPARE(qAlpha(img.pixel(0, 0)), 0); // rounded, transparent corner
            QVERIFY(qAlpha(img.pixel(11, 1)) > 0);
        }
        // The switched-off badges are grey, the others coloured.
        auto saturation = [](const QImage& img) { return QColor(img.pixel(2, 6)).saturation(); };
        QVERIFY(saturation(SpotIconImage(0)) > 100);
        QVERIFY(saturation(SpotIconImage(2)) > 100);
        // Saturation is 0 only when red, green and blue are equal, so even a slight tint fails
        // here.
        QCOMPARE(saturation(SpotIconImage(1)), 0);
        QCOMPARE(saturation(SpotIconImage(3)), 0);
    }
};

int main(int argc, char** argv) {
    // Qt's font and pixmap code needs this object to exist first and to outlive the tests.
    QGuiApplication app(argc, argv);
    TestSpotIcons t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_spoticons.moc"
