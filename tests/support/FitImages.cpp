/*
 * Draws images of station dots whose true positions are known, writes matching public tables, and
 * scores a fitted spot list against the truth. The image makers take the truth by reference and
 * cut it down to the dots they drew, so that MeasureFit can be given what the image really shows.
 * Variation comes from seeded generators, so the same input and seed repeat the result; adding,
 * removing or reordering a draw changes everything after it. MakeFitDir lays out the station lists
 * and settings that go with an image.
 */
#include "FitImages.h"

#include "core/Calibration.h"
#include "core/Errors.h"
#include "core/TextFile.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include <set>

namespace {
// A small, fixed generator: the variants must be the same on every machine.
class TRandom {
public:
    // Unsigned arithmetic wraps by definition, so the state is the same wherever unsigned has 32
    // bits. The added 1 gives seed 0 a state other than zero.
    explicit TRandom(unsigned seed) : m_state(seed * 2654435761u + 1) {}
    // The low 8 bits are dropped because they repeat after short periods in a generator of this
    // kind; 24 bits remain.
    unsigned Next() {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // Runs from 0 to 0.999999 and never reaches 1, so a chance of 0 never strikes and a chance of
    // 1 always does.
    double Unit() { return double(Next() % 1000000) / 1000000.0; }
    // Both ends are included: Range(-5, 5) takes a remainder of 11, from 0 to 10, and adds it to
    // -5. hi must not be less than lo.
    int Range(int lo, int hi) { return lo + int(Next() % unsigned(hi - lo + 1)); }

private:
    unsigned m_state;
};

// The monitor's colour scale, from the quiet end up.
const QRgb kScale[] = {qRgb(0, 0, 205),    qRgb(0, 7, 255),     qRgb(0, 63, 255),
                       qRgb(0, 124, 255),  qRgb(0, 184, 255),   qRgb(11, 240, 238),
                       qRgb(62, 255, 187), qRgb(116, 255, 132), qRgb(170, 255, 78),
                       qRgb(255, 255, 0),  qRgb(255, 200, 0),   qRgb(255, 140, 0),
                       qRgb(255, 60, 0),   qRgb(230, 0, 0)};
// Image sequences use only the first nine colours, levels 0 to 8; the quake image uses the whole
// scale.
constexpr int kQuietLevels = 9;
constexpr int kLevels = int(sizeof(kScale) / sizeof(kScale[0]));

// The coordinates are compared as texts, so 141.35 and 141.3500 would be two different stations.
QString Key(TKMType kind, const QString& lon, const QString& lat) {
    return QString::number(int(kind)) + u',' + lon + u',' + lat;
}
} // namespace

const std::vector<TImageVariant>& StandardVariants() {
    static const std::vector<TImageVariant> variants{
        {"demo", 0, 0, 0, 0, 1},
        {"drop 20%", 0.2, 0, 0, 0, 2},
        {"150 strays", 0, 150, 0, 0, 3},
        {"moved +1,+1", 0, 0, 1, 1, 4},
        {"moved -1,0", 0, 0, -1, 0, 5},
        {"all: drop 15%, 100 strays, moved +1,-1", 0.15, 100, 1, -1, 6},
    };
    return variants;
}

// Redraws each kept dot as a 3 by 3 square in the colour that its centre has in the demo image, on
// an empty background. The truth handed back holds the moved positions of the kept dots only.
QImage MakeVariantImage(const QImage& demo, std::vector<TDotTruth>& truth, const TImageVariant& v) {
    const QImage src = demo.convertToFormat(QImage::Format_ARGB32);
    QImage img(src.size(), QImage::Format_ARGB32);
    img.fill(0);
    TRandom rnd(v.Seed);
    std::vector<TDotTruth> kept;
    for (const TDotTruth& d : truth)
        if (rnd.Unit() >= v.Drop)
            kept.push_back({d.Kind, d.SKeido, d.SIdo, d.Code, d.X + v.ShiftX, d.Y + v.ShiftY});
    auto draw = [&](int x, int y, QRgb color) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (img.rect().contains(x + dx, y + dy))
                    img.setPixel(x + dx, y + dy, color);
    };
    // Built from all dots, dropped ones included, so that no stray lands on the centre of a
    // dropped dot and passes for it.
    std::set<std::pair<int, int>> centres;
    for (const TDotTruth& d : truth)
        centres.insert({d.X + v.ShiftX, d.Y + v.ShiftY});
    for (const TDotTruth& d : kept) {
        // The colour is looked up at the position before the move; outside the source image the
        // quietest colour of the scale stands in.
        const int sx = d.X - v.ShiftX, sy = d.Y - v.ShiftY;
        draw(d.X, d.Y, src.rect().contains(sx, sy) ? src.pixel(sx, sy) : qRgb(0, 0, 205));
    }
    // Strays beside real dots, where they are hardest to tell from them.
    for (int i = 0; i < v.Strays && !truth.empty(); ++i) {
        const TDotTruth& near = truth[size_t(rnd.Next() % truth.size())];
        int x = 0, y = 0;
        do {
            x = near.X + v.ShiftX + rnd.Range(-5, 5);
            y = near.Y + v.ShiftY + rnd.Range(-5, 5);
        } while (centres.count({x, y}) || std::abs(x - near.X) + std::abs(y - near.Y) < 3);
        draw(x, y, qRgb(0, 82, 255));
    }
    // Replaced only now, because the strays above are placed around the full list.
    truth = kept;
    return img;
}

// The images share one set of dots whose colours drift from one image to the next. MissingAll
// removes a dot from the whole sequence, MissingEach from a single image. On return truth holds
// the dots drawn in at least one image, while perImage, when given, gets one more list for each
// image.
std::vector<QImage> MakeSequenceImages(const QImage& demo, std::vector<TDotTruth>& truth,
                                       const TSequence& q,
                                       std::vector<std::vector<TDotTruth>>* perImage) {
    const QRgb* scale = kScale;
    constexpr int levels = kQuietLevels;
    const QImage src = demo.convertToFormat(QImage::Format_ARGB32);
    TRandom rnd(q.Seed);
    std::vector<int> level(truth.size());
    std::vector<bool> never(truth.size());
    for (size_t i = 0; i < truth.size(); ++i) {
        never[i] = rnd.Unit() < q.MissingAll;
        level[i] = rnd.Range(0, 3);
    }
    std::vector<bool> drawn(truth.size(), false);
    std::vector<QImage> images;
    std::set<std::pair<int, int>> centres;
    for (const TDotTruth& d : truth)
        centres.insert({d.X, d.Y});
    for (int n = 0; n < q.Images; ++n) {
        QImage img(src.size(), QImage::Format_ARGB32);
        img.fill(0);
        auto draw = [&](int x, int y, QRgb color) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (img.rect().contains(x + dx, y + dy))
                        img.setPixel(x + dx, y + dy, color);
        };
        std::vector<TDotTruth> here;
        for (size_t i = 0; i < truth.size(); ++i) {
            // The level moves by at most one step and stays within 0 to 8. It moves on for an
            // undrawn dot too, so a dot may come back in another colour.
            level[i] = std::clamp(level[i] + rnd.Range(-1, 1), 0, levels - 1);
            if (never[i] || rnd.Unit() < q.MissingEach)
                continue;
            draw(truth[i].X, truth[i].Y, scale[level[i]]);
            drawn[i] = true;
            here.push_back(truth[i]);
        }
        if (perImage)
            perImage->push_back(std::move(here));
        for (int k = 0; k < q.Strays && !truth.empty(); ++k) {
            const TDotTruth& near = truth[size_t(rnd.Next() % truth.size())];
            int x = 0, y = 0;
            // A stray at distance 3 or more, counted as columns plus rows, cannot cover the centre
            // of the dot it was placed beside: (1, 1) would and is drawn again, while (2, 1)
            // touches only that dot's edge.
            do {
                x = near.X + rnd.Range(-5, 5);
                y = near.Y + rnd.Range(-5, 5);
            } while (centres.count({x, y}) || std::abs(x - near.X) + std::abs(y - near.Y) < 3);
            draw(x, y, scale[rnd.Range(0, levels - 1)]);
        }
        images.push_back(img);
    }
    std::vector<TDotTruth> shown;
    for (size_t i = 0; i < truth.size(); ++i)
        if (drawn[i])
            shown.push_back(truth[i]);
    truth = shown;
    return images;
}

namespace {
// The table holds the row before the site's display shift, so the shift is taken off the drawn
// row: with a shift of 4, a dot at row 204 is written as 200. Without a point the station stays
// listed and its position is null.
QJsonObject PublicElement(const TDotTruth& d, bool point, int kyoshinSite) {
    TKDataRec spot;
    spot.Ido = d.SIdo.toFloat();
    const int y = d.Y - DisplayRowShift(spot, kyoshinSite);
    return QJsonObject{
        {"type", d.Kind == kmtKik_net ? "kiK_net" : "k_NET"},
        {"code", d.Code},
        {"location",
         QJsonObject{{"latitude", d.SIdo.toDouble()}, {"longitude", d.SKeido.toDouble()}}},
        {"point", point
                      ? QJsonValue(QJsonObject{{"center_point", QJsonObject{{"x", d.X}, {"y", y}}},
                                               {"offset", QJsonObject{{"x", 0}, {"y", 0}}}})
                      : QJsonValue(QJsonValue::Null)}};
}
} // namespace

// Colours the dots by their distance from a randomly chosen one. Of the demo only the size is
// used, and truth must not be empty, as the choice divides by its size.
QImage MakeQuakeImage(const QImage& demo, std::vector<TDotTruth>& truth, double drop,
                      unsigned seed) {
    QImage img(demo.size(), QImage::Format_ARGB32);
    img.fill(0);
    TRandom rnd(seed);
    // A reference into truth, which is why the kept dots are gathered apart and assigned after the
    // loop.
    const TDotTruth& centre = truth[size_t(rnd.Next() % truth.size())];
    const double reach = 40 + rnd.Range(0, 60);
    std::vector<TDotTruth> kept;
    for (const TDotTruth& d : truth) {
        if (rnd.Unit() < drop)
            continue;
        const double r = std::hypot(double(d.X - centre.X), double(d.Y - centre.Y));
        // The strongest near the epicentre; a little noise of a station's own ground.
        const double level = (kLevels - 1) * std::exp(-r / reach) + 0.6 * (rnd.Unit() - 0.5);
        // At the centre the level is 13 give or take 0.3, which rounds to 13, the last colour. At
        // a distance equal to reach about 4.8 is left, so the dot gets level 4 or 5.
        const QRgb colour = kScale[std::clamp(int(std::lround(level)), 0, kLevels - 1)];
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (img.rect().contains(d.X + dx, d.Y + dy))
                    img.setPixel(d.X + dx, d.Y + dy, colour);
        kept.push_back(d);
    }
    truth = kept;
    return img;
}

QByteArray PublicTableOf(const std::vector<TDotTruth>& dots, double leaveOut, unsigned seed,
                         int kyoshinSite) {
    TRandom rnd(seed);
    QJsonArray a;
    for (const TDotTruth& d : dots)
        if (rnd.Unit() >= leaveOut)
            a.append(PublicElement(d, true, kyoshinSite));
    return QJsonDocument(a).toJson();
}

// Makes a table that lags behind the image: some stations have lost their position, some stand
// beside their true pixel, and some are listed that the image does not show. moved receives the
// true positions of the displaced dots, not those written to the table.
QByteArray StalePublicTableOf(const std::vector<TDotTruth>& dots,
                              const std::vector<TDotTruth>& notShown, const TStaleTable& stale,
                              int kyoshinSite, std::vector<TDotTruth>* moved) {
    TRandom rnd(stale.Seed);
    QJsonArray a;
    std::set<size_t> removed;
    // The set ignores an index drawn twice, so the loop goes on until enough different ones are
    // found. The second condition ends it when Removed exceeds the number of dots.
    while (removed.size() < size_t(stale.Removed) && removed.size() < dots.size())
        removed.insert(size_t(rnd.Next() % dots.size()));
    for (size_t i = 0; i < dots.size(); ++i) {
        TDotTruth d = dots[i];
        if (!removed.count(i) && rnd.Unit() < stale.Moved) {
            // About a quarter of the displaced dots move by 2 pixels on an axis instead of 1; the
            // loop below repeats until the position differs from the true one.
            const bool two = rnd.Unit() < 0.25;
            do {
                d.X = dots[i].X + (two ? 2 * rnd.Range(-1, 1) : rnd.Range(-1, 1));
                d.Y = dots[i].Y + (two ? 2 * rnd.Range(-1, 1) : rnd.Range(-1, 1));
            } while (d.X == dots[i].X && d.Y == dots[i].Y);
            if (moved)
                moved->push_back(dots[i]);
        }
        a.append(PublicElement(d, !removed.count(i), kyoshinSite));
    }
    for (int i = 0; i < stale.Added && size_t(i) < notShown.size(); ++i)
        a.append(PublicElement(notShown[size_t(i)], true, kyoshinSite));
    return QJsonDocument(a).toJson();
}

// An active spot with a dot is right only when it is enabled and lands on the exact pixel. One
// without a dot is right only when it is disabled. WrongMarked counts the wrong ones that the fit
// had marked as doubtful.
TFitFigures MeasureFit(const TKDataList& list, const std::vector<TDotTruth>& truth, int kyoshinSite,
                       std::vector<int>* wrong) {
    // Several dots may share kind and coordinates, hence the multi-hash; used makes sure that each
    // dot is given to one spot only.
    QMultiHash<QString, const TDotTruth*> byStation;
    for (const TDotTruth& d : truth)
        byStation.insert(Key(d.Kind, d.SKeido, d.SIdo), &d);
    TFitFigures f;
    std::set<const TDotTruth*> used;
    int at = -1;
    for (auto* spot : list) {
        // Counted before inactive spots are skipped, so the numbers in wrong are indices into the
        // whole list.
        ++at;
        if (!spot->Active)
            continue;
        const TDotTruth* dot = nullptr;
        for (auto it = byStation.constFind(Key(spot->KMType, spot->SKeido, spot->SIdo));
             it != byStation.constEnd() && it.key() == Key(spot->KMType, spot->SKeido, spot->SIdo);
             ++it)
            if (!used.count(it.value())) {
                dot = it.value();
                break;
            }
        f.On += spot->Enabled;
        f.Doubt += spot->FitDoubt;
        if (dot == nullptr) {
            if (wrong && spot->Enabled)
                wrong->push_back(at);
            f.Wrong += spot->Enabled;
            f.WrongMarked += spot->Enabled && spot->FitDoubt;
            continue;
        }
        used.insert(dot);
        ++f.Shown;
        f.ShownOn += spot->Enabled;
        const bool exact = spot->XPos + spot->OffX == dot->X &&
                           spot->YPos + spot->OffY + DisplayRowShift(*spot, kyoshinSite) == dot->Y;
        f.Exact += exact;
        f.Wrong += !exact || !spot->Enabled;
        if (wrong && (!exact || !spot->Enabled))
            wrong->push_back(at);
        f.WrongMarked += (!exact || !spot->Enabled) && spot->FitDoubt;
    }
    return f;
}

// Fills the map with the same generator step as TRandom; its upper 24 bits become the colour,
// under full opacity.
QImage NoiseImage(quint32 seed) {
    QImage noise(MapWidth, MapHeight, QImage::Format_ARGB32);
    quint32 state = seed;
    for (int y = 0; y < MapHeight; ++y)
        for (int x = 0; x < MapWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            noise.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    return noise;
}

QString DemoServerDir() {
    return QStringLiteral(VARNELO_SOURCE_DIR "/data/demo/server");
}

QString DotPixelsPath() {
    // Kept in the repository, so that a clone anywhere has it.
    return QStringLiteral(VARNELO_SOURCE_DIR "/tests/data/dot-pixels.csv");
}

void MakeFitDir(const QString& dir, const QString& imagePath) {
    const QString server = DemoServerDir();
    for (const QString& list : {QStringLiteral("kik"), QStringLiteral("knet")}) {
        const QString name = QStringLiteral("sitepub_%1_sj.csv").arg(list);
        WriteFileAtomic(
            dir + u'/' + name,
            ReadFileBytes(server +
                          QStringLiteral("/kyoshin/pubdata/%1/sitedb/%2").arg(list, name)));
    }
    const QString base = QUrl::fromLocalFile(server).toString();
    QByteArray ini;
    // The three site sections name the same image, so each of them leads to the same picture.
    for (int i = 1; i <= 3; ++i)
        ini += "[Site_" + QByteArray::number(i) +
               "]\nImageFile=" + QUrl::fromLocalFile(imagePath).toEncoded() + "\nImageType=png\n";
    ini += "[StationList]\nBaseURL=" + base.toUtf8() + "\n";
    WriteFileAtomic(dir + QStringLiteral("/Kyoshin.ini"), ini);
}
