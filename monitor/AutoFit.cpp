#include "monitor/AutoFit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <queue>
#include <unordered_map>

// ---- the image as dots ----

TDotImage::TDotImage(const QImage& source) {
    const QImage image = source.format() == QImage::Format_ARGB32
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32);
    m_width = image.width();
    m_height = image.height();
    const size_t cells = size_t(m_width) * size_t(m_height);
    m_set.assign(cells, 0);
    m_kind.assign(cells, None);
    m_uniform.assign(cells, 0);
    if (cells == 0)
        return;
    const QRgb background = reinterpret_cast<const QRgb*>(image.constScanLine(0))[m_width - 1];
    std::vector<QRgb> colour(cells);
    for (int y = 0; y < m_height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < m_width; ++x) {
            m_set[Cell(x, y)] = row[x] != background;
            colour[Cell(x, y)] = row[x];
        }
    }
    auto blockSet = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (!IsSet(x + dx, y + dy))
                    return false;
        return true;
    };
    std::vector<uint8_t> candidate(cells, 0);
    for (int y = 1; y + 1 < m_height; ++y)
        for (int x = 1; x + 1 < m_width; ++x)
            candidate[Cell(x, y)] = blockSet(x, y);
    for (int y = 1; y + 1 < m_height; ++y)
        for (int x = 1; x + 1 < m_width; ++x) {
            const size_t c = Cell(x, y);
            if (!candidate[c])
                continue;
            ++m_candidates;
            const QRgb centre = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
            int same = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y + dy));
                for (int dx = -1; dx <= 1; ++dx)
                    same += row[x + dx] == centre;
            }
            m_uniform[c] = uint8_t(same);
        }
    // Each blob (4-connected set pixels) is explained on its own: no block reaches two.
    std::vector<int> blob(cells, -1);
    std::vector<int> stack;
    for (int y0 = 0; y0 < m_height; ++y0)
        for (int x0 = 0; x0 < m_width; ++x0) {
            if (!m_set[Cell(x0, y0)] || blob[Cell(x0, y0)] >= 0)
                continue;
            std::vector<int> pixels, centres;
            blob[Cell(x0, y0)] = 0;
            stack.push_back(y0 * m_width + x0);
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                pixels.push_back(p);
                const int x = p % m_width, y = p / m_width;
                if (candidate[Cell(x, y)])
                    centres.push_back(p);
                const int nx[4] = {x - 1, x + 1, x, x};
                const int ny[4] = {y, y, y - 1, y + 1};
                for (int k = 0; k < 4; ++k)
                    if (IsSet(nx[k], ny[k]) && blob[Cell(nx[k], ny[k])] < 0) {
                        blob[Cell(nx[k], ny[k])] = 0;
                        stack.push_back(ny[k] * m_width + nx[k]);
                    }
            }
            ClassifyBlob(pixels, centres, candidate, colour);
        }
}

namespace {

// The fewest dots that cover every pixel of a blob which some candidate covers, found by
// branch and bound on the least covered pixel. Records which candidates are in every such
// cover and which in some. Gives up (false) on blobs too tangled to search in time.
class TCoverSearch {
public:
    // A pixel is explained by a dot of its own colour (the dot drawn last over it); only
    // where no candidate of that colour reaches it does any covering candidate do.
    TCoverSearch(int width, const std::vector<int>& pixels, const std::vector<int>& centres,
                 const std::vector<QRgb>& colour)
        : m_width(width), m_centres(centres) {
        for (size_t c = 0; c < centres.size(); ++c)
            m_index[centres[c]] = int(c);
        for (int p : pixels) {
            std::vector<int> by;
            const int x = p % width, y = p / width;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const auto it = m_index.find((y + dy) * width + x + dx);
                    if (it != m_index.end())
                        by.push_back(it->second);
                }
            if (by.empty())
                continue;
            std::vector<int> same;
            for (int c : by)
                if (colour[size_t(centres[size_t(c)])] == colour[size_t(p)])
                    same.push_back(c);
            if (!same.empty())
                by = std::move(same);
            m_pixelOf[p] = int(m_coveredBy.size());
            m_pixels.push_back(p);
            m_coveredBy.push_back(std::move(by));
        }
        m_blocks.resize(centres.size());
        for (size_t c = 0; c < centres.size(); ++c) {
            const int x = centres[c] % width, y = centres[c] / width;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int i = m_pixelOf.at((y + dy) * width + x + dx);
                    const std::vector<int>& by = m_coveredBy[size_t(i)];
                    if (std::find(by.begin(), by.end(), int(c)) != by.end())
                        m_blocks[c].push_back(i);
                }
        }
    }

    bool Run() {
        m_cover.assign(m_pixels.size(), 0);
        m_best = int(m_centres.size()) + 1;
        m_inAll.assign(m_centres.size(), 1);
        m_inSome.assign(m_centres.size(), 0);
        m_barredFlag.assign(m_centres.size(), 0);
        Search();
        return m_work <= kWorkLimit;
    }
    bool InEvery(size_t c) const { return m_inAll[c]; }
    bool InSome(size_t c) const { return m_inSome[c]; }

private:
    // Pixel visits; a few blobs of the densest areas take the plain rule instead.
    static constexpr long kWorkLimit = 150000;

    // Uncovered pixels at least 3 apart need a dot each; counting stops past `enough`.
    int LowerBound(int enough) const {
        std::vector<int> picked;
        for (size_t i = 0; i < m_pixels.size(); ++i) {
            if (m_cover[i])
                continue;
            const int x = m_pixels[i] % m_width, y = m_pixels[i] / m_width;
            bool apart = true;
            for (int q : picked)
                apart = apart && (std::abs(q % m_width - x) >= 3 || std::abs(q / m_width - y) >= 3);
            if (apart) {
                picked.push_back(m_pixels[i]);
                if (int(picked.size()) > enough)
                    break;
            }
        }
        return int(picked.size());
    }

    void Add(int c, int by) {
        for (int i : m_blocks[size_t(c)])
            m_cover[size_t(i)] += by;
    }

    void Search() {
        m_work += long(m_pixels.size());
        if (m_work > kWorkLimit)
            return;
        const int depth = int(m_chosen.size());
        if (depth + LowerBound(m_best - depth) > m_best)
            return;
        int pick = -1, fewest = 10;
        for (size_t i = 0; i < m_pixels.size(); ++i) {
            if (m_cover[i])
                continue;
            int open = 0;
            for (int c : m_coveredBy[i])
                open += !m_barredFlag[size_t(c)];
            if (open == 0)
                return;
            if (open < fewest) {
                fewest = open;
                pick = int(i);
            }
        }
        if (pick < 0) {
            if (depth < m_best) {
                m_best = depth;
                std::fill(m_inAll.begin(), m_inAll.end(), 0);
                std::fill(m_inSome.begin(), m_inSome.end(), 0);
                for (int c : m_chosen)
                    m_inAll[size_t(c)] = 1;
            } else {
                std::vector<uint8_t> here(m_centres.size(), 0);
                for (int c : m_chosen)
                    here[size_t(c)] = 1;
                for (size_t c = 0; c < here.size(); ++c)
                    m_inAll[c] = m_inAll[c] && here[c];
            }
            for (int c : m_chosen)
                m_inSome[size_t(c)] = 1;
            return;
        }
        // Each cover once: the branch of a candidate bars the candidates tried before it.
        const size_t barredBefore = m_barred.size();
        for (int c : m_coveredBy[size_t(pick)]) {
            if (m_barredFlag[size_t(c)])
                continue;
            m_chosen.push_back(c);
            Add(c, 1);
            Search();
            Add(c, -1);
            m_chosen.pop_back();
            m_barred.push_back(c);
            m_barredFlag[size_t(c)] = 1;
        }
        while (m_barred.size() > barredBefore) {
            m_barredFlag[size_t(m_barred.back())] = 0;
            m_barred.pop_back();
        }
    }

    int m_width;
    std::vector<int> m_centres, m_pixels;
    std::unordered_map<int, int> m_index, m_pixelOf;
    std::vector<std::vector<int>> m_coveredBy, m_blocks;
    std::vector<int> m_cover, m_chosen, m_barred;
    std::vector<uint8_t> m_inAll, m_inSome, m_barredFlag;
    int m_best = 0;
    long m_work = 0;
};

} // namespace

void TDotImage::ClassifyBlob(const std::vector<int>& pixels, const std::vector<int>& centres,
                             const std::vector<uint8_t>& candidate,
                             const std::vector<QRgb>& colour) {
    if (centres.empty())
        return;
    // A blob larger than any cluster of stations (an image in one colour, say) is not
    // searched: its bound alone would cost more than the whole fit.
    constexpr size_t kSearchPixels = 4000;
    std::optional<TCoverSearch> search;
    if (pixels.size() <= kSearchPixels)
        search.emplace(m_width, pixels, centres, colour);
    if (search && search->Run()) {
        for (size_t c = 0; c < centres.size(); ++c)
            m_kind[size_t(centres[c])] = search->InEvery(c)  ? Forced
                                         : search->InSome(c) ? Possible
                                                             : Overlap;
        return;
    }
    // Too tangled: a candidate that alone covers some pixel is a dot; one whose block lies
    // wholly under such dots is most likely an overlap.
    std::vector<uint8_t> forced(centres.size(), 0);
    std::unordered_map<int, int> index;
    for (size_t c = 0; c < centres.size(); ++c)
        index[centres[c]] = int(c);
    for (int p : pixels) {
        const int x = p % m_width, y = p / m_width;
        int count = 0, only = -1;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Inside(x + dx, y + dy) && candidate[Cell(x + dx, y + dy)]) {
                    ++count;
                    only = index.at((y + dy) * m_width + x + dx);
                }
        if (count == 1)
            forced[size_t(only)] = 1;
    }
    std::unordered_map<int, uint8_t> underForced;
    for (size_t c = 0; c < centres.size(); ++c)
        if (forced[c])
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    underForced[centres[c] + dy * m_width + dx] = 1;
    for (size_t c = 0; c < centres.size(); ++c) {
        bool explainsMore = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                explainsMore = explainsMore || !underForced.count(centres[c] + dy * m_width + dx);
        m_kind[size_t(centres[c])] = forced[c] ? Forced : explainsMore ? Possible : Overlap;
    }
}

// ---- calibration ----

namespace {

constexpr int kOffsetLimit = 2;

// A station's place on the image: its row shift and, for the K-net inset, its kind.
struct TFitStation {
    double Keido;
    double Ido;
    bool Knet;
    int Shift;
};

// Calibration boxes in 1/10000 degree, OFF_Y in pixels.
struct TCalUnits {
    int64_t X0, Y0, X1, Y1;
    int OffY;
};

QString UnitsText(int64_t units) {
    const bool negative = units < 0;
    const int64_t a = std::llabs(units);
    QString frac = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
    while (frac.size() > 1 && frac.endsWith(u'0'))
        frac.chop(1);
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
        for (const auto& s : list)
            if (s->Active)
                m_stations.push_back({double(s->Keido), double(s->Ido), s->KMType == kmtK_net,
                                      DisplayRowShift(*s, kyoshinSite)});
    }

    // Active stations on a candidate under `u`; -1 for a calibration Recalc refuses.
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
            score += m_dots.IsCandidate(x, y + s.Shift);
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
               std::llabs(a.Y1 - b.Y1) + 500 * std::abs(a.OffY - b.OffY);
    }

private:
    const TDotImage& m_dots;
    std::vector<TFitStation> m_stations;
};

} // namespace

TCalibrationFit FitCalibration(const TKDataList& list, const TDotImage& dots,
                               const TCalibrationTexts& start, int kyoshinSite) {
    TCalibrationFit fit{start, 0, 0};
    TCalUnits s{};
    bool offOk = false;
    s.OffY = start.OffY.trimmed().toInt(&offOk);
    if (!offOk || !TextUnits(start.X0, s.X0) || !TextUnits(start.Y0, s.Y0) ||
        !TextUnits(start.X1, s.X1) || !TextUnits(start.Y1, s.Y1))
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
    fit.Texts.X0 = UnitsText(best.X0);
    fit.Texts.Y0 = UnitsText(best.Y0);
    fit.Texts.X1 = UnitsText(best.X1);
    fit.Texts.Y1 = UnitsText(best.Y1);
    fit.Texts.OffY = QString::number(best.OffY);
    return fit;
}

// ---- matching ----

namespace {

using TCost = int64_t;
constexpr TCost kInfinite = std::numeric_limits<TCost>::max() / 4;

// Costs in tenths of a nat of the model: a station is shown with its dot at an offset that is
// mostly 0 and rarely 2; a stray dot that belongs to no station is rare. Every option of a
// station carries kBase, so that no cost is negative.
constexpr TCost kBase = 60;
constexpr TCost kNotShown = 23;
constexpr TCost kConfident = 12;
// A block pixel in another colour than the centre: the mark of an overlap rather than a dot.
constexpr TCost kMixedPixel = 4;

TCost OffsetCost(int dx, int dy) {
    const int d = std::abs(dx) + std::abs(dy);
    return 5 + 24 * d - (dx != 0 && dy != 0 ? 12 : 0);
}

// What a dot that must be there saves when a station explains it, instead of a stray.
TCost KindBonus(TDotImage::TKind kind) {
    switch (kind) {
    case TDotImage::Forced:
        return 60;
    case TDotImage::Possible:
        return 30;
    default:
        return 0;
    }
}

struct TEdge {
    int Candidate;
    int Dx, Dy; // from the current pixel
};

// Min-cost assignment of stations to candidates or to "not shown", by successive shortest
// paths with potentials. Nodes: stations, candidates, one "not shown" per station, the sink.
class TAssignment {
public:
    struct TStation {
        PKDataRec Spot;
        int BaseX, BaseY; // image pixel without offsets
        int CurX, CurY;   // image pixel now
        bool Enabled;
        TCost NotShown = kNotShown; // what "not shown" costs, by the station's network
        std::vector<TEdge> Edges;
    };
    struct TCandidate {
        int X, Y;
        TDotImage::TKind Kind;
        int Uniformity;
    };

    std::vector<TStation> Stations;
    std::vector<TCandidate> Candidates;
    // Assigned candidate of each station, kNone for "not shown", kFree before the solve.
    static constexpr int kFree = -1;
    static constexpr int kNone = -2;
    std::vector<int> StationMatch;
    std::vector<int> CandidateMatch;

    TCost Cost(int s, const TEdge& e) const {
        const TStation& st = Stations[size_t(s)];
        const TCost offset = (st.Enabled && e.Dx == 0 && e.Dy == 0) ? 0 : OffsetCost(e.Dx, e.Dy);
        const TCandidate& c = Candidates[size_t(e.Candidate)];
        return kBase + offset - KindBonus(c.Kind) + kMixedPixel * (9 - c.Uniformity);
    }
    TCost NoneCost(int s) const { return kBase + Stations[size_t(s)].NotShown; }

    void Solve() {
        const size_t S = Stations.size(), C = Candidates.size();
        StationMatch.assign(S, kFree);
        CandidateMatch.assign(C, kFree);
        m_pi.assign(NodeCount(), 0);
        m_dist.assign(NodeCount(), kInfinite);
        m_parent.assign(NodeCount(), -1);
        for (size_t s = 0; s < S; ++s)
            Augment(int(s));
    }

private:
    int StationNode(int s) const { return s; }
    int CandNode(int c) const { return int(Stations.size()) + c; }
    int NoneNode(int s) const { return int(Stations.size() + Candidates.size()) + s; }
    int Sink() const { return int(2 * Stations.size() + Candidates.size()); }
    size_t NodeCount() const { return 2 * Stations.size() + Candidates.size() + 1; }

    // Calls f(next node, reduced cost) for every residual edge out of `node`.
    template <typename F> void Edges(int node, F&& f) {
        const int S = int(Stations.size()), C = int(Candidates.size());
        auto rc = [&](TCost cost, int to) { return cost + m_pi[size_t(node)] - m_pi[size_t(to)]; };
        if (node < S) {
            const int s = node;
            for (const TEdge& e : Stations[size_t(s)].Edges) {
                if (e.Candidate == StationMatch[size_t(s)])
                    continue;
                const int to = CandNode(e.Candidate);
                f(to, rc(Cost(s, e), to));
            }
            if (StationMatch[size_t(s)] != kNone)
                f(NoneNode(s), rc(NoneCost(s), NoneNode(s)));
        } else if (node < S + C) {
            const int c = node - S;
            const int owner = CandidateMatch[size_t(c)];
            if (owner < 0) {
                f(Sink(), rc(0, Sink()));
            } else {
                for (const TEdge& e : Stations[size_t(owner)].Edges)
                    if (e.Candidate == c)
                        f(StationNode(owner), rc(-Cost(owner, e), StationNode(owner)));
            }
        } else if (node < Sink()) {
            const int s = node - S - C;
            if (StationMatch[size_t(s)] == kNone)
                f(StationNode(s), rc(-NoneCost(s), StationNode(s)));
            else
                f(Sink(), rc(0, Sink()));
        }
    }

    // Dijkstra on reduced costs from `from` until `to` is settled. Returns the reduced
    // distance of `to` (kInfinite when not reached); m_touched lists the nodes whose distance
    // was set.
    TCost ShortestPath(int from, int to) {
        for (int v : m_touched) {
            m_dist[size_t(v)] = kInfinite;
            m_parent[size_t(v)] = -1;
        }
        m_touched.clear();
        using TItem = std::pair<TCost, int>;
        std::priority_queue<TItem, std::vector<TItem>, std::greater<>> queue;
        m_dist[size_t(from)] = 0;
        m_touched.push_back(from);
        queue.push({0, from});
        m_settled.clear();
        while (!queue.empty()) {
            // Plain names: a lambda below uses them.
            const TCost d = queue.top().first;
            const int v = queue.top().second;
            queue.pop();
            if (d != m_dist[size_t(v)])
                continue;
            m_settled.push_back(v);
            if (v == to)
                return d;
            Edges(v, [&](int w, TCost rc) {
                const TCost nd = d + rc;
                if (nd < m_dist[size_t(w)]) {
                    if (m_dist[size_t(w)] == kInfinite)
                        m_touched.push_back(w);
                    m_dist[size_t(w)] = nd;
                    m_parent[size_t(w)] = v;
                    queue.push({nd, w});
                }
            });
        }
        return kInfinite;
    }

    void Augment(int s) {
        const TCost d = ShortestPath(StationNode(s), Sink());
        // Keeps every reduced cost of the residual graph at zero or more.
        for (int v : m_settled)
            m_pi[size_t(v)] += m_dist[size_t(v)] - d;
        // Walk back from the sink, turning each edge of the path around.
        int node = m_parent[size_t(Sink())];
        const int S = int(Stations.size()), C = int(Candidates.size());
        while (node >= 0) {
            const int prev = m_parent[size_t(node)];
            if (node >= S && node < S + C) {
                CandidateMatch[size_t(node - S)] = prev;
                StationMatch[size_t(prev)] = node - S;
            } else if (node >= S + C) {
                StationMatch[size_t(prev)] = kNone;
            }
            node = prev >= 0 && prev < S ? m_parent[size_t(prev)] : -1;
        }
    }

    std::vector<TCost> m_pi, m_dist;
    std::vector<int> m_parent, m_touched, m_settled;
};

// Moves that the assignment cannot see: it does not know whether its dots explain the set
// pixels of the image. Single stations move to a free candidate or to "not shown", pairs swap,
// as long as the whole explanation gets cheaper: station costs, a stray for every sure dot that
// no station takes, and every set pixel left unexplained. Returns, for each station, how much
// the explanation would lose under the best other choice for it (its margin).
std::vector<TCost> Polish(TAssignment& a, const TDotImage& dots, bool trustEnabled,
                          const std::vector<int>& outsideForced) {
    constexpr TCost kStray = 60;
    constexpr TCost kUnexplained = 40;
    const size_t width = size_t(dots.Width());
    std::vector<int> cover(width * size_t(dots.Height()), 0);
    auto block = [&](const TAssignment::TCandidate& c, int by) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                cover[size_t(c.Y + dy) * width + size_t(c.X + dx)] += by;
    };
    auto chosen = [&](size_t c) {
        return a.CandidateMatch[c] >= 0 ||
               dots.Kind(a.Candidates[c].X, a.Candidates[c].Y) == TDotImage::Forced;
    };
    for (size_t c = 0; c < a.Candidates.size(); ++c)
        if (chosen(c))
            block(a.Candidates[c], 1);
    for (int cell : outsideForced)
        block({cell % dots.Width(), cell / dots.Width(), TDotImage::Forced, 9}, 1);
    auto stationCost = [&](int s, int c) -> TCost {
        if (c < 0)
            return a.Stations[size_t(s)].NotShown;
        const TAssignment::TStation& st = a.Stations[size_t(s)];
        const TAssignment::TCandidate& cand = a.Candidates[size_t(c)];
        const int dx = cand.X - st.CurX, dy = cand.Y - st.CurY;
        const TCost offset =
            (trustEnabled && st.Enabled && dx == 0 && dy == 0) ? 0 : OffsetCost(dx, dy);
        return offset + kMixedPixel * (9 - cand.Uniformity);
    };
    auto isForced = [&](int c) {
        return dots.Kind(a.Candidates[size_t(c)].X, a.Candidates[size_t(c)].Y) == TDotImage::Forced;
    };
    // Change of the explanation when candidate c gains (+1) or loses (-1) its station.
    auto explainDelta = [&](int c, int by) -> TCost {
        if (c < 0)
            return 0;
        if (isForced(c))
            return by > 0 ? -kStray : kStray;
        TCost d = 0;
        const TAssignment::TCandidate& cand = a.Candidates[size_t(c)];
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int n = cover[size_t(cand.Y + dy) * width + size_t(cand.X + dx)];
                if (by > 0 && n == 0)
                    d -= kUnexplained;
                if (by < 0 && n == 1)
                    d += kUnexplained;
            }
        return d;
    };
    auto assign = [&](int s, int c) {
        const int old = a.StationMatch[size_t(s)];
        if (old >= 0) {
            a.CandidateMatch[size_t(old)] = TAssignment::kFree;
            if (!isForced(old))
                block(a.Candidates[size_t(old)], -1);
        }
        a.StationMatch[size_t(s)] = c >= 0 ? c : TAssignment::kNone;
        if (c >= 0) {
            a.CandidateMatch[size_t(c)] = s;
            if (!isForced(c))
                block(a.Candidates[size_t(c)], 1);
        }
    };
    // Every other choice for station s, each as visit(candidate or -1, change of the whole
    // explanation, the other station it moves or -1): "none", a free candidate, a swap with
    // the owner of a candidate, and with `displace` also taking a candidate whose owner then
    // shows none.
    auto forEachMove = [&](int s, bool displace, auto&& visit) {
        const int cur = a.StationMatch[size_t(s)];
        const int curC = cur >= 0 ? cur : -1;
        // Leave the station's candidate first, so that the new one is judged without it.
        const TCost leave = explainDelta(curC, -1);
        if (curC >= 0 && !isForced(curC))
            block(a.Candidates[size_t(curC)], -1);
        const TCost base = stationCost(s, curC);
        if (curC >= 0)
            visit(-1, a.Stations[size_t(s)].NotShown - base + leave, -1);
        for (const TEdge& e : a.Stations[size_t(s)].Edges) {
            const int c = e.Candidate;
            if (c == curC)
                continue;
            const int owner = a.CandidateMatch[size_t(c)];
            if (owner < 0) {
                visit(c, stationCost(s, c) - base + leave + explainDelta(c, 1), -1);
                continue;
            }
            if (displace)
                visit(c,
                      stationCost(s, c) + leave - base + a.Stations[size_t(owner)].NotShown -
                          stationCost(owner, c),
                      owner);
            if (curC < 0)
                continue;
            for (const TEdge& f : a.Stations[size_t(owner)].Edges)
                if (f.Candidate == curC) {
                    visit(c,
                          stationCost(s, c) + stationCost(owner, curC) - base -
                              stationCost(owner, c),
                          owner);
                    break;
                }
        }
        if (curC >= 0 && !isForced(curC))
            block(a.Candidates[size_t(curC)], 1);
    };
    for (int pass = 0; pass < 20; ++pass) {
        bool improved = false;
        for (int s = 0; s < int(a.Stations.size()); ++s) {
            const int curC = std::max(a.StationMatch[size_t(s)], -1);
            TCost best = 0;
            int bestC = -2, partner = -1;
            forEachMove(s, false, [&](int c, TCost delta, int other) {
                if (delta < best) {
                    best = delta;
                    bestC = c;
                    partner = other;
                }
            });
            if (bestC == -2)
                continue;
            if (partner >= 0) {
                assign(partner, -1);
                assign(s, bestC);
                assign(partner, curC);
            } else {
                assign(s, bestC);
            }
            improved = true;
        }
        if (!improved)
            break;
    }
    // How much the explanation would lose under the best other choice for each station,
    // counted for every station that the choice moves.
    std::vector<TCost> margin(a.Stations.size(), kInfinite);
    for (int s = 0; s < int(a.Stations.size()); ++s)
        forEachMove(s, true, [&](int, TCost delta, int other) {
            margin[size_t(s)] = std::min(margin[size_t(s)], delta);
            if (other >= 0)
                margin[size_t(other)] = std::min(margin[size_t(other)], delta);
        });
    return margin;
}

// How often a station of each network shows no dot differs a lot (a network whose stations
// are new or moved lacks more of them), so it is read off this image: from the stations that
// stand alone, with nothing within reach or one sure dot that no other station reaches. The
// cost of "not shown" follows the log-odds of each network against all of them.
void SetNotShownCosts(std::vector<TAssignment::TStation>& stations,
                      const std::vector<TAssignment::TCandidate>& candidates) {
    std::vector<int> reachers(candidates.size(), 0);
    for (const TAssignment::TStation& st : stations)
        for (const TEdge& e : st.Edges)
            ++reachers[size_t(e.Candidate)];
    // [network][shown]; kinds 0..2, anything else counts with the rest.
    int counts[3][2] = {};
    for (const TAssignment::TStation& st : stations) {
        const int kind = std::clamp(int(st.Spot->KMType), 0, 2);
        if (st.Edges.empty())
            ++counts[kind][0];
        else if (std::any_of(st.Edges.begin(), st.Edges.end(), [&](const TEdge& e) {
                     return reachers[size_t(e.Candidate)] == 1 &&
                            candidates[size_t(e.Candidate)].Kind == TDotImage::Forced;
                 }))
            ++counts[kind][1];
    }
    auto logOdds = [](int notShown, int shown) {
        // Half a station on each side keeps a network with few alone finite.
        return std::log((double(shown) + 0.5) / (double(notShown) + 0.5));
    };
    int allNot = 0, allShown = 0;
    for (const auto& c : counts) {
        allNot += c[0];
        allShown += c[1];
    }
    const double all = logOdds(allNot, allShown);
    for (TAssignment::TStation& st : stations) {
        const auto& c = counts[std::clamp(int(st.Spot->KMType), 0, 2)];
        const double shift = 10.0 * (logOdds(c[0], c[1]) - all);
        st.NotShown = kNotShown + TCost(std::lround(std::clamp(shift, 0.0, 40.0)));
    }
}

} // namespace

TDotMatching MatchDots(TKDataList& list, const TDotImage& dots, int kyoshinSite,
                       bool trustEnabled) {
    TAssignment a;
    std::vector<int> candidateAt(size_t(dots.Width()) * size_t(dots.Height()), -1);
    for (const auto& spot : list) {
        if (!spot->Active)
            continue;
        TAssignment::TStation st;
        st.Spot = spot;
        st.BaseX = spot->XPos;
        st.BaseY = spot->YPos + DisplayRowShift(*spot, kyoshinSite);
        st.CurX = st.BaseX + spot->OffX;
        st.CurY = st.BaseY + spot->OffY;
        st.Enabled = trustEnabled && spot->Enabled;
        for (int dy = -kOffsetLimit; dy <= kOffsetLimit; ++dy)
            for (int dx = -kOffsetLimit; dx <= kOffsetLimit; ++dx) {
                const int x = st.BaseX + dx, y = st.BaseY + dy;
                const TDotImage::TKind kind = dots.Kind(x, y);
                if (kind == TDotImage::None)
                    continue;
                int& id = candidateAt[size_t(y) * size_t(dots.Width()) + size_t(x)];
                if (id < 0) {
                    id = int(a.Candidates.size());
                    a.Candidates.push_back({x, y, kind, dots.Uniformity(x, y)});
                }
                st.Edges.push_back({id, x - st.CurX, y - st.CurY});
            }
        a.Stations.push_back(std::move(st));
    }
    SetNotShownCosts(a.Stations, a.Candidates);

    // The assignment alone does not ask whether its dots explain the image. So, until nothing
    // changes: a possible dot that the chosen ones leave partly unexplained is promoted to a
    // dot that must be there; one that the others already explain is demoted to an overlap,
    // which needs a station right on it. Each candidate changes at most once.
    std::vector<uint8_t> changedKind(a.Candidates.size(), 0);
    const size_t width = size_t(dots.Width());
    std::vector<int> outsideForced;
    for (int y = 1; y + 1 < dots.Height(); ++y)
        for (int x = 1; x + 1 < dots.Width(); ++x)
            if (dots.Kind(x, y) == TDotImage::Forced &&
                candidateAt[size_t(y) * width + size_t(x)] < 0)
                outsideForced.push_back(y * dots.Width() + x);
    for (int round = 0;; ++round) {
        a.Solve();
        if (round == 8)
            break;
        std::vector<int> cover(candidateAt.size(), 0);
        auto addBlock = [&](int x, int y, int by) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    cover[size_t(y + dy) * width + size_t(x + dx)] += by;
        };
        auto minCover = [&](const TAssignment::TCandidate& c) {
            int m = std::numeric_limits<int>::max();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    m = std::min(m, cover[size_t(c.Y + dy) * width + size_t(c.X + dx)]);
            return m;
        };
        for (size_t c = 0; c < a.Candidates.size(); ++c)
            if (a.Candidates[c].Kind == TDotImage::Forced || a.CandidateMatch[c] >= 0)
                addBlock(a.Candidates[c].X, a.Candidates[c].Y, 1);
        for (int cell : outsideForced)
            addBlock(cell % dots.Width(), cell / dots.Width(), 1);
        bool changed = false;
        // Demote first, the station farthest from its dot first.
        std::vector<std::pair<TCost, int>> matched;
        for (size_t c = 0; c < a.Candidates.size(); ++c) {
            const int s = a.CandidateMatch[c];
            if (s < 0 || a.Candidates[c].Kind != TDotImage::Possible || changedKind[c])
                continue;
            for (const TEdge& e : a.Stations[size_t(s)].Edges)
                if (e.Candidate == int(c))
                    matched.push_back({OffsetCost(e.Dx, e.Dy), int(c)});
        }
        std::sort(matched.begin(), matched.end(), [](const auto& l, const auto& r) {
            return l.first > r.first || (l.first == r.first && l.second < r.second);
        });
        for (const auto& [cost, c] : matched) {
            TAssignment::TCandidate& cand = a.Candidates[size_t(c)];
            if (minCover(cand) < 2)
                continue;
            addBlock(cand.X, cand.Y, -1);
            cand.Kind = TDotImage::Overlap;
            changedKind[size_t(c)] = 1;
            changed = true;
        }
        for (size_t c = 0; c < a.Candidates.size(); ++c) {
            TAssignment::TCandidate& cand = a.Candidates[c];
            if (a.CandidateMatch[c] >= 0 || cand.Kind != TDotImage::Possible || changedKind[c] ||
                minCover(cand) > 0)
                continue;
            addBlock(cand.X, cand.Y, 1);
            cand.Kind = TDotImage::Forced;
            changedKind[c] = 1;
            changed = true;
        }
        if (!changed)
            break;
    }

    const std::vector<int> before = a.StationMatch;
    const std::vector<TCost> margin = Polish(a, dots, trustEnabled, outsideForced);
    TDotMatching result;
    for (size_t s = 0; s < a.Stations.size(); ++s) {
        const int c = a.StationMatch[s];
        const bool unsure = margin[s] < kConfident;
        if (c < 0) {
            if (c != before[s] && unsure)
                result.Ambiguous.push_back(a.Stations[s].Spot);
            continue;
        }
        const TAssignment::TStation& st = a.Stations[s];
        const TAssignment::TCandidate& cand = a.Candidates[size_t(c)];
        if (unsure) {
            result.Ambiguous.push_back(st.Spot);
            continue;
        }
        result.Matches.push_back({st.Spot, cand.X - st.BaseX, cand.Y - st.BaseY});
    }
    return result;
}
