// The review queue, its steps, the forgiving pick and the centring of the zoomed view,
// without widgets.

#include "Spots.h"
#include "render/ReviewQueue.h"
#include "render/TMapViewState.h"

#include <QtTest>

namespace {
PKDataRec Add(TKDataList& list, int x, int y, bool enabled = true, int offX = 0, int offY = 0) {
    return AddSpot(list, {.Active = true,
                          .Enabled = enabled,
                          .KMType = kmtK_net,
                          .Ido = 35.0f,
                          .XPos = x,
                          .YPos = y,
                          .OffX = offX,
                          .OffY = offY});
}

// A white map with a 3 x 3 dot centred on each point.
QImage Map(const QList<QPoint>& dots) {
    QImage image(MapWidth, MapHeight, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFF);
    for (const QPoint p : dots)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                image.setPixel(p.x() + dx, p.y() + dy, qRgb(0, 0, 200));
    return image;
}

QList<int> Indexes(const std::vector<TReviewItem>& q) {
    QList<int> out;
    for (const TReviewItem& i : q)
        out << i.Index;
    return out;
}
} // namespace

class TstReviewQueue : public QObject {
    Q_OBJECT
private slots:
    void fullDot_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("full");
        QTest::newRow("centre") << QPoint(50, 60) << true;
        QTest::newRow("one beside") << QPoint(51, 60) << false;
        QTest::newRow("on the edge of the image") << QPoint(0, 60) << false;
        QTest::newRow("outside") << QPoint(-5, 400) << false;
    }
    void fullDot() {
        QFETCH(QPoint, at);
        QFETCH(bool, full);
        QCOMPARE(FullDotAt(Map({{50, 60}, {1, 1}}), at.x(), at.y()), full);
    }

    void orderByReason() {
        TKDataList list;
        Add(list, 10, 10);                              // 0: on its dot, nothing to see
        Add(list, 20, 20, true, 1, 0)->FitDoubt = true; // 1: the fit was not sure
        Add(list, 30, 30);                              // 2: shares its pixel with 3
        Add(list, 30, 30);                              // 3
        Add(list, 40, 40);                              // 4: switched on, no dot
        Add(list, 50, 50, false);                       // 5: switched off without dot: fine
        PKDataRec inactive = Add(list, 60, 60);         // 6: inactive, never listed
        inactive->Active = false;
        inactive->FitDoubt = true;
        Add(list, 70, 70, true, 0, 2)->FitDoubt = true;          // 7: doubt, no dot either: once
        Add(list, 80, 80, true, 1, 1);                           // 8: moved onto its dot by the fit
        Add(list, 90, 90, true, 1, 0)->PixelSource = psOperator; // 9: moved by hand
        const QImage image = Map({{10, 10}, {21, 20}, {30, 30}, {81, 81}, {91, 90}});
        const auto q = ReviewQueue(list, image, 0, {});
        QCOMPARE(Indexes(q), QList<int>({1, 7, 8, 2, 3, 4}));
        QCOMPARE(q[0].Reason, TReviewReason::Doubt);
        QCOMPARE(q[2].Reason, TReviewReason::Moved);
        QCOMPARE(q[3].Reason, TReviewReason::Duplicate);
        QCOMPARE(q[5].Reason, TReviewReason::NoDot);
        // The doubt stays until its flag is cleared; other accepted stations leave the queue;
        // a pixel left to one station leaves it too.
        TReviewedSet reviewed{list[1], list[2]};
        QCOMPARE(Indexes(ReviewQueue(list, image, 0, reviewed)), QList<int>({1, 7, 8, 3, 4}));
        list[1]->FitDoubt = false;
        QCOMPARE(Indexes(ReviewQueue(list, image, 0, reviewed)), QList<int>({7, 8, 3, 4}));
        list[3]->Enabled = false;
        QCOMPARE(Indexes(ReviewQueue(list, image, 0, reviewed)), QList<int>({7, 8, 4}));
    }

    // The doubts by their risk, likeliest wrong first and ties in list order; a dot the fit
    // moved while sure of it is no reason to look, one it moved unsure of is.
    void doubtsByRiskWithoutSureMoves_data() {
        QTest::addColumn<QList<int>>("risks");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("no risk: list order") << QList<int>{0, 0, 0} << QList<int>{0, 1, 2};
        QTest::newRow("highest first") << QList<int>{3, 9, 5} << QList<int>{1, 2, 0};
        QTest::newRow("ties keep list order") << QList<int>{4, 7, 4} << QList<int>{1, 0, 2};
        QTest::newRow("one risky after calm ones") << QList<int>{0, 0, 1} << QList<int>{2, 0, 1};
    }
    void doubtsByRiskWithoutSureMoves() {
        QFETCH(QList<int>, risks);
        QFETCH(QList<int>, order);
        TKDataList list;
        for (int i = 0; i < risks.size(); ++i) {
            PKDataRec doubt = Add(list, 10 + 10 * i, 10);
            doubt->FitDoubt = true;
            doubt->FitRisk = uint8_t(risks[i]);
        }
        const int n = int(risks.size());
        Add(list, 100, 100, true, 1, 0)->FitSure = true;  // n: moved, sure
        Add(list, 110, 110, true, 0, -1);                 // n + 1: moved, not sure
        PKDataRec held = Add(list, 120, 120, true, 1, 1); // n + 2: sure, but shares a pixel
        held->FitSure = true;
        Add(list, 121, 121); // n + 3
        // A risk without the doubt puts nothing in the queue.
        Add(list, 130, 130)->FitRisk = 9;
        const QImage image =
            Map({{10, 10}, {20, 10}, {30, 10}, {101, 100}, {110, 109}, {121, 121}, {130, 130}});
        const auto q = ReviewQueue(list, image, 0, {});
        QList<int> expected = order;
        expected << n + 1 << n + 2 << n + 3;
        QCOMPARE(Indexes(q), expected);
        for (int i = 0; i < n; ++i)
            QCOMPARE(q[size_t(i)].Reason, TReviewReason::Doubt);
        QCOMPARE(q[size_t(n)].Reason, TReviewReason::Moved);
        QCOMPARE(q[size_t(n) + 1].Reason, TReviewReason::Duplicate);
    }

    void marksComeAfterDoubtsAndStay() {
        TKDataList list;
        Add(list, 10, 10)->ReviewMarks = rmResurveyed;             // 0
        Add(list, 20, 20, true, 1, 0)->ReviewMarks = rmCentred;    // 1: also moved: once
        Add(list, 30, 30)->FitDoubt = true;                        // 2
        Add(list, 40, 40, false)->ReviewMarks = rmNewStation;      // 3: new and switched off
        Add(list, 50, 50)->ReviewMarks = rmNewStation | rmCentred; // 4: first mark wins
        PKDataRec inactive = Add(list, 60, 60);                    // 5: inactive: never
        inactive->Active = false;
        inactive->ReviewMarks = rmNewStation;
        const QImage image = Map({{10, 10}, {21, 20}, {30, 30}, {50, 50}});
        const auto q = ReviewQueue(list, image, 0, {});
        QCOMPARE(Indexes(q), QList<int>({2, 1, 4, 3, 0}));
        QCOMPARE(q[1].Reason, TReviewReason::Centred);
        QCOMPARE(q[2].Reason, TReviewReason::Centred);
        QCOMPARE(q[3].Reason, TReviewReason::NewStation);
        QCOMPARE(q[4].Reason, TReviewReason::Resurveyed);
        // Like the doubt, a mark keeps its station in the queue until it is cleared.
        QCOMPARE(Indexes(ReviewQueue(list, image, 0, {list[0], list[3]})),
                 QList<int>({2, 1, 4, 3, 0}));
        list[0]->ReviewMarks = 0;
        QCOMPARE(Indexes(ReviewQueue(list, image, 0, {})), QList<int>({2, 1, 4, 3}));
    }

    void reasonWords() {
        // Files name the reasons with these words; each kind has its own.
        QSet<QString> words;
        for (int r = 0; r < ReviewReasonCount; ++r)
            words << QString::fromLatin1(ReviewReasonWord(TReviewReason(r)));
        QCOMPARE(words, (QSet<QString>{"doubt", "moved", "shared", "nodot", "centred", "new",
                                       "coordinates"}));
    }

    void thirdSiteLooksBelow() {
        // A southern station is drawn four rows lower on the third site: its dot must be there.
        TKDataList list;
        Add(list, 100, 200)->Ido = 28.0f;
        const QImage image = Map({{100, 200}});
        QVERIFY(ReviewQueue(list, image, 0, {}).empty());
        QCOMPARE(Indexes(ReviewQueue(list, image, 2, {})), QList<int>({0}));
    }

    void dotOnAnyImage() {
        // Of the fit's images of several moments, one that shows the dot is enough: a dot
        // missing from one moment is no reason to look.
        TKDataList list;
        Add(list, 100, 200);
        Add(list, 150, 200);
        const std::vector<QImage> images{Map({{150, 200}}), Map({{100, 200}, {150, 200}})};
        QVERIFY(ReviewQueue(list, images, 0, {}).empty());
        const auto q = ReviewQueue(list, std::vector<QImage>{images[0], images[0]}, 0, {});
        QCOMPARE(Indexes(q), QList<int>({0}));
        QCOMPARE(q[0].Reason, TReviewReason::NoDot);
    }

    void step_data() {
        QTest::addColumn<QList<int>>("queue");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("rank");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("place");
        const QList<int> q{4, 8, 15};
        QTest::newRow("first step") << q << -1 << 0 << true << 0;
        QTest::newRow("first step back") << q << -1 << 0 << false << 2;
        QTest::newRow("next") << q << 8 << 1 << true << 2;
        QTest::newRow("past the end wraps") << q << 15 << 2 << true << 0;
        QTest::newRow("previous") << q << 8 << 1 << false << 0;
        QTest::newRow("before the start wraps") << q << 4 << 0 << false << 2;
        // 8 was accepted at place 1: the one that took its place comes next.
        QTest::newRow("after accepting") << QList<int>{4, 15} << 8 << 1 << true << 1;
        QTest::newRow("back after accepting") << QList<int>{4, 15} << 8 << 1 << false << 0;
        QTest::newRow("accepted the last") << QList<int>{4, 8} << 15 << 2 << true << 0;
        QTest::newRow("empty") << QList<int>{} << 8 << 1 << true << -1;
    }
    void step() {
        QFETCH(QList<int>, queue);
        QFETCH(int, current);
        QFETCH(int, rank);
        QFETCH(bool, forward);
        QFETCH(int, place);
        std::vector<TReviewItem> q;
        for (int i : queue)
            q.push_back({i, TReviewReason::Doubt});
        QCOMPARE(ReviewStep(q, current, rank, forward), place);
    }

    void nearest_data() {
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<QPoint>("found"); // (-1, -1): none
        QTest::newRow("on it") << QPoint(50, 60) << QPoint(50, 60);
        QTest::newRow("one beside") << QPoint(51, 60) << QPoint(50, 60);
        QTest::newRow("diagonal") << QPoint(49, 61) << QPoint(50, 60);
        QTest::newRow("two above") << QPoint(50, 58) << QPoint(50, 60);
        QTest::newRow("two and one: beyond 2") << QPoint(52, 61) << QPoint(-1, -1);
        QTest::newRow("nearer of two") << QPoint(53, 60) << QPoint(54, 60);
        QTest::newRow("moved dot, not its place") << QPoint(78, 80) << QPoint(-1, -1);
        QTest::newRow("moved dot") << QPoint(82, 81) << QPoint(82, 80);
        QTest::newRow("inactive not offered") << QPoint(120, 120) << QPoint(-1, -1);
    }
    void nearest() {
        QFETCH(QPoint, click);
        QFETCH(QPoint, found);
        TKDataList list;
        Add(list, 50, 60);
        Add(list, 54, 60);
        Add(list, 77, 80, true, 5, 0);
        Add(list, 121, 120)->Active = false;
        const auto p = NearestSpotPixel(list, click.x(), click.y(), 0, 2);
        QCOMPARE(p.value_or(QPoint(-1, -1)), found);
    }

    void busiestPart() {
        TKDataList list;
        Add(list, 5, 5);
        for (int i = 0; i < 5; ++i)
            Add(list, 200 + i, 300 + i);
        QCOMPARE(BusiestPart(list, 0, 88, 100), QPoint(117, 205));
        QCOMPARE(BusiestPart(TKDataList(), 0, 88, 100), QPoint(0, 0));
    }

    void centre_data() {
        QTest::addColumn<QSize>("view");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QPoint>("origin");
        QTest::newRow("middle") << QSize(352, 400) << QPoint(200, 150) << QPoint(156, 100);
        QTest::newRow("top left corner") << QSize(352, 400) << QPoint(3, 4) << QPoint(0, 0);
        QTest::newRow("bottom right corner")
            << QSize(352, 400) << QPoint(351, 399) << QPoint(264, 300);
        QTest::newRow("larger view") << QSize(600, 800) << QPoint(200, 150) << QPoint(125, 50);
        QTest::newRow("view wider than 4x the map")
            << QSize(2000, 400) << QPoint(200, 150) << QPoint(0, 100);
    }
    void centre() {
        QFETCH(QSize, view);
        QFETCH(QPoint, pixel);
        QFETCH(QPoint, origin);
        TMapViewState v;
        v.ViewWidth = view.width();
        v.ViewHeight = view.height();
        v.CentreOn(pixel.x(), pixel.y());
        QCOMPARE(QPoint(v.DispX, v.DispY), origin);
        // A larger view shows more at the same scale; a resize keeps the part inside.
        QCOMPARE(v.SourceWidth(), std::min(view.width() / 4, MapWidth));
        v.DispX = 1000;
        v.DispY = -7;
        v.KeepInside();
        QCOMPARE(QPoint(v.DispX, v.DispY), QPoint(v.MaxDispX(), 0));
    }
};

QTEST_APPLESS_MAIN(TstReviewQueue)
#include "tst_reviewqueue.moc"
