#include "monitor/CalibrationFit.h"

#include "monitor/SpotPixel.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// A station's place on the image: its row shift and, for the K-net inset, its kind.
struct TFitStation {
    double Keido;
    double Ido;
    bool Knet;
    int Shift;
    // An anchor's dot without the row shift; the blind search has none.
    int TargetX = 0, TargetY = 0;
};

// Calibration boxes in 1/10000 degree, OFF_Y in pixels.
struct TCalUnits {
    int64_t X0, Y0, X1, Y1;
    int OffY;
};

QString UnitsText(int64_t units) {
    const bool negative = units < 0;
    const int64_t a = std::llabs(units);
    const QString frac = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + QString::number(a / 10000) +
           QLatin1Char('.') + frac;
}

bool TextUnits(const QString& text, int64_t& units) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e6)
        return false;
    units = std::llround(v * 10000.0);
    return true;
}

// The calibration fields as Recalc makes them from texts of these values: a decimal text
// parses to the double nearest its value, which is units / 10000.0.
struct TCalFloats {
    float OrgKeido, OrgIdo, CNVKeido, CNVIdo;
    bool Valid;
};

TCalFloats Floats(const TCalUnits& u) {
    TCalFloats f{};
    const double x0 = double(u.X0) / 10000.0, x1 = double(u.X1) / 10000.0;
    const double y0 = double(u.Y0) / 10000.0, y1 = double(u.Y1) / 10000.0;
    f.OrgKeido = float(x0);
    f.OrgIdo = float(y0);
    const double dx = x1 - double(f.OrgKeido), dy = y1 - double(f.OrgIdo);
    f.Valid = dx > 1.0 && dy > 1.0;
    if (f.Valid) {
        f.CNVIdo = float(MapHeight / dy);
        f.CNVKeido = float(MapWidth / dx);
    }
    return f;
}

// Truncation as CalcPos does it; values far off the map stay far off.
int Trunc(double v) {
    if (!(v > -1e6 && v < 1e6))
        return v < 0 ? -1000000 : 1000000;
    return int(std::trunc(v));
}

class TCalibrationSearch {
public:
    TCalibrationSearch(const TKDataList& list, const TDotImage& dots, int kyoshinSite)
        : m_dots(dots) {
        for (auto* s : list)
            if (s->Active)
                m_stations.push_back({double(s->Keido), double(s->Ido), s->KMType == kmtK_net,
                                      DisplayRowShift(*s, kyoshinSite)});
    }
    // Scores by the anchors' own dots instead of the image.
    TCalibrationSearch(const TDotImage& dots, std::vector<TFitStation> anchors)
        : m_dots(dots), m_stations(std::move(anchors)), m_byTarget(true) {}

    // Active stations on a candidate (anchors on their dot) under `u`; -1 for a calibration
    // Recalc refuses.
    int Score(const TCalUnits& u) {
        const TCalFloats f = Floats(u);
        if (!f.Valid)
            return -1;
        int score = 0;
        for (size_t i = 0; i < m_stations.size(); ++i) {
            const TFitStation& s = m_stations[i];
            int x = Trunc((s.Keido - double(f.OrgKeido)) * double(f.CNVKeido));
            int y = u.OffY + MapHeight - Trunc((s.Ido - double(f.OrgIdo)) * double(f.CNVIdo));
            if (s.Knet && y >= 400) {
                x += 124;
                y -= 347;
            }
            score +=
                m_byTarget ? x == s.TargetX && y == s.TargetY : m_dots.IsCandidate(x, y + s.Shift);
        }
        return score;
    }

    // Best over a grid around `best` in two of the parameters; ties keep the setting nearest
    // the start, so the search never drifts on a plateau.
    template <typename Apply>
    void Grid(TCalUnits& best, int& bestScore, const TCalUnits& start, int n1, int64_t step1,
              int n2, int64_t step2, Apply apply) {
        const TCalUnits centre = best;
        for (int i = -n1; i <= n1; ++i)
            for (int j = -n2; j <= n2; ++j) {
                TCalUnits u = centre;
                apply(u, i * step1, j * step2);
                const int s = Score(u);
                if (s > bestScore ||
                    (s == bestScore && Distance(u, start) < Distance(best, start))) {
                    best = u;
                    bestScore = s;
                }
            }
    }

    static int64_t Distance(const TCalUnits& a, const TCalUnits& b) {
        return std::llabs(a.X0 - b.X0) + std::llabs(a.X1 - b.X1) + std::llabs(a.Y0 - b.Y0) +
               std::llabs(a.Y1 - b.Y1) + int64_t(500) * std::abs(a.OffY - b.OffY);
    }

private:
    const TDotImage& m_dots;
    std::vector<TFitStation> m_stations;
    bool m_byTarget = false;
};

bool StartUnits(const TCalibrationTexts& start, TCalUnits& s) {
    bool offOk = false;
    s.OffY = start.OffY.trimmed().toInt(&offOk);
    return offOk && TextUnits(start.X0, s.X0) && TextUnits(start.Y0, s.Y0) &&
           TextUnits(start.X1, s.X1) && TextUnits(start.Y1, s.Y1);
}

void SetTexts(TCalibrationFit& fit, const TCalUnits& best) {
    fit.Texts.X0 = UnitsText(best.X0);
    fit.Texts.Y0 = UnitsText(best.Y0);
    fit.Texts.X1 = UnitsText(best.X1);
    fit.Texts.Y1 = UnitsText(best.Y1);
    fit.Texts.OffY = QString::number(best.OffY);
}

// Slope and intercept of the least-squares line through (x, y); false when x does not vary.
bool Line(const std::vector<std::pair<double, double>>& points, double& slope, double& at0) {
    const double n = double(points.size());
    double sx = 0, sy = 0;
    for (const auto& [x, y] : points) {
        sx += x;
        sy += y;
    }
    const double mx = sx / n, my = sy / n;
    double sxx = 0, sxy = 0;
    for (const auto& [x, y] : points) {
        sxx += (x - mx) * (x - mx);
        sxy += (x - mx) * (y - my);
    }
    if (!(sxx > 0))
        return false;
    slope = sxy / sxx;
    at0 = my - slope * mx;
    return std::isfinite(slope) && std::isfinite(at0) && slope != 0;
}

} // namespace

TCalibrationFit FitCalibration(const TKDataList& list, const TDotImage& dots,
                               const TCalibrationTexts& start, int kyoshinSite) {
    TCalibrationFit fit{start, 0, 0};
    TCalUnits s{};
    if (!StartUnits(start, s))
        return fit;
    TCalibrationSearch search(list, dots, kyoshinSite);
    fit.StartScore = fit.Score = search.Score(s);
    if (fit.StartScore < 0 || dots.CandidateCount() == 0)
        return fit;
    TCalUnits best = s;
    int bestScore = fit.StartScore;
    const TCalFloats f = Floats(s);
    // Whole pixels first: the image may sit a few pixels off.
    const int64_t pixelX = std::llround(10000.0 / double(f.CNVKeido));
    search.Grid(best, bestScore, s, 4, pixelX, 4, 1, [](TCalUnits& u, int64_t dx, int64_t dy) {
        u.X0 -= dx;
        u.X1 -= dx;
        u.OffY += int(dy);
    });
    // Then edges and scale, a coarse and a fine pass in each direction.
    for (int64_t step : {20, 2}) {
        search.Grid(best, bestScore, s, 15, step, 15, 2 * step,
                    [](TCalUnits& u, int64_t a, int64_t b) {
                        u.X0 += a;
                        u.X1 += b;
                    });
        for (int dOff = -1; dOff <= 1; ++dOff)
            search.Grid(best, bestScore, s, 15, step, 15, 2 * step,
                        [dOff](TCalUnits& u, int64_t a, int64_t b) {
                            u.Y0 += a;
                            u.Y1 += b;
                            u.OffY += dOff;
                        });
    }
    if (bestScore <= fit.StartScore)
        return fit;
    fit.Score = bestScore;
    SetTexts(fit, best);
    return fit;
}

TCalibrationFit CalibrationFromAnchors(const TKDataList& list, const TDotImage& dots,
                                       const TCalibrationTexts& start, int kyoshinSite) {
    TCalibrationFit fit{start, 0, 0};
    TCalUnits s{};
    if (!StartUnits(start, s))
        return fit;
    const TCalFloats f0 = Floats(s);
    if (!f0.Valid)
        return fit;
    std::vector<TFitStation> anchors;
    // Pixel = trunc(a * coordinate + b), so each anchor puts its line through the middle of
    // its pixel. Inset stations (and those near its edge) are left out of the lines: the
    // inset moves them.
    std::vector<std::pair<double, double>> xs, ys;
    int minX = MapWidth, maxX = 0, minY = MapHeight, maxY = 0;
    for (auto* spot : list) {
        if (!spot->Active || !spot->Enabled || !IsAnchor(*spot, dots, kyoshinSite))
            continue;
        const int64_t dotX = int64_t(spot->XPos) + spot->OffX;
        const int64_t dotY = int64_t(spot->YPos) + spot->OffY;
        const int shift = DisplayRowShift(*spot, kyoshinSite);
        if (dotX < 0 || dotX >= dots.Width() || dotY < 0 || dotY + shift >= dots.Height() ||
            dots.Seen(int(dotX), int(dotY) + shift) == 0)
            continue;
        TFitStation a{double(spot->Keido), double(spot->Ido), spot->KMType == kmtK_net, shift,
                      int(dotX),           int(dotY)};
        anchors.push_back(a);
        const int rawY =
            s.OffY + MapHeight - Trunc((a.Ido - double(f0.OrgIdo)) * double(f0.CNVIdo));
        if (a.Knet && rawY >= MapHeight - 8)
            continue;
        xs.push_back({a.Keido, double(dotX) + 0.5});
        ys.push_back({a.Ido, double(s.OffY + MapHeight - dotY) + 0.5});
        minX = std::min(minX, int(dotX));
        maxX = std::max(maxX, int(dotX));
        minY = std::min(minY, int(dotY));
        maxY = std::max(maxY, int(dotY));
    }
    // Enough of them, and spread over the map, or the lines say little.
    if (int(xs.size()) < kFewestAnchors || maxX - minX < MapWidth / 3 ||
        maxY - minY < MapHeight / 3)
        return fit;
    double ax = 0, bx = 0, ay = 0, by = 0;
    if (!Line(xs, ax, bx) || !Line(ys, ay, by) || ax <= 0 || ay <= 0)
        return fit;
    TCalUnits u = s;
    const double x0 = -bx / ax, y0 = -by / ay;
    const double x1 = x0 + MapWidth / ax, y1 = y0 + MapHeight / ay;
    if (!(std::fabs(x0) < 1e5 && std::fabs(x1) < 1e5 && std::fabs(y0) < 1e5 && std::fabs(y1) < 1e5))
        return fit;
    u.X0 = std::llround(x0 * 10000.0);
    u.X1 = std::llround(x1 * 10000.0);
    u.Y0 = std::llround(y0 * 10000.0);
    u.Y1 = std::llround(y1 * 10000.0);
    fit.Anchors = int(anchors.size());
    TCalibrationSearch search(dots, std::move(anchors));
    fit.StartScore = search.Score(s);
    int bestScore = search.Score(u);
    if (bestScore < 0)
        return fit;
    // The lines are as good as their mean; the last ten-thousandths go to the anchors that
    // land exactly on their dots, searched from the lines or the start, whichever is better.
    TCalUnits best = u;
    if (fit.StartScore > bestScore) {
        best = s;
        bestScore = fit.StartScore;
    }
    for (int64_t step : {8, 2, 1})
        for (int pass = 0; pass < 2; ++pass) {
            search.Grid(best, bestScore, u, 8, step, 8, step,
                        [](TCalUnits& c, int64_t a, int64_t b) {
                            c.X0 += a;
                            c.X1 += b;
                        });
            search.Grid(best, bestScore, u, 8, step, 8, step,
                        [](TCalUnits& c, int64_t a, int64_t b) {
                            c.Y0 += a;
                            c.Y1 += b;
                        });
        }
    fit.Score = bestScore;
    SetTexts(fit, best);
    return fit;
}
