#include "monitor/DotMatching.h"

#include "monitor/AnchorCheck.h"
#include "monitor/DotAssignment.h"
#include "monitor/MatchPolish.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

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

namespace {

// The matching's state through its steps: the stations and candidates of the assignment, and
// which candidate, if any, lies at each pixel.
class TMatcher {
public:
    TMatcher(const TDotImage& dots, int kyoshinSite, bool trustEnabled)
        : m_dots(dots), m_site(kyoshinSite), m_trust(trustEnabled), m_width(size_t(dots.Width())),
          m_candidateAt(m_width * size_t(dots.Height()), kFree) {}

    // Anchors keep their dots; every other active station gets an edge to each candidate
    // within the arrow pad's reach.
    void Build(TKDataList& list);
    // The assignment does not ask whether its dots explain the image: solved again until the
    // kinds of the candidates agree with it.
    void SettleKinds();
    // The cheaper moves that the assignment cannot see, then each station's verdict by its
    // margin.
    void Decide(TDotMatching& result);
    // Anchors whose dot no image shows.
    void AnchorsWithoutDot(TDotMatching& result);
    // A dot that no station takes lies where the station's choice is often wrong although no
    // single move of the matching comes close: the other explanation moves several stations
    // at once (a blob of one colour explained another way), or the dot is another station's.
    // `lit`: for each candidate, whether a station will be switched on at it.
    bool FreeDotBeside(int s, const std::vector<uint8_t>& lit) const;
    // For a station that may show no dot: the sure dot that would be its own if it showed one,
    // the nearest that no station switched on takes (a doubtful station may have it), when one
    // alone is nearest; else null. Its place counts only when it does show one, and then
    // that dot was right more often than its computed pixel on the tuning images.
    const TEdge* FreeSureDot(int s, const std::vector<uint8_t>& lit) const;
    // A sure dot that no station reaches lies a few pixels beyond the station's reach.
    bool StrayBeyondReach(const TAssignment::TStation& st) const;

    int AnchorCount() const { return int(m_anchors.size()); }

private:
    // A candidate's index, or kFree, or kTaken for an anchor's dot.
    static constexpr int kFree = -1, kTaken = -3;

    const TDotImage& m_dots;
    int m_site;
    bool m_trust;
    size_t m_width;
    std::vector<int> m_candidateAt;
    std::vector<PKDataRec> m_anchors;
    // Dots explained without a station to place: the anchors' and the sure ones that no
    // station reaches.
    std::vector<int> m_outsideForced;
    // Candidates within an anchor's reach (empty without anchors).
    std::vector<uint8_t> m_anchorReach;
    TAssignment m_a;
};

void TMatcher::Build(TKDataList& list) {
    const TDotImage& dots = m_dots;
    const int kyoshinSite = m_site;
    const size_t width = m_width;
    std::vector<int>& candidateAt = m_candidateAt;
    TAssignment& a = m_a;
    for (auto* spot : list) {
        if (!spot->Active || !IsAnchor(*spot, dots, kyoshinSite))
            continue;
        m_anchors.push_back(spot);
        const TImagePixel p = PixelOf(*spot, dots, kyoshinSite);
        if (m_anchorReach.empty())
            m_anchorReach.assign(candidateAt.size(), 0);
        for (int dy = -kOffsetLimit; dy <= kOffsetLimit; ++dy)
            for (int dx = -kOffsetLimit; dx <= kOffsetLimit; ++dx)
                if (dots.IsCandidate(p.BaseX + dx, p.BaseY + dy))
                    m_anchorReach[size_t(p.BaseY + dy) * width + size_t(p.BaseX + dx)] = 1;
        if (spot->Enabled && dots.IsCandidate(p.X, p.Y))
            candidateAt[size_t(p.Y) * width + size_t(p.X)] = kTaken;
    }
    // How many anchors' dots cover each pixel.
    std::vector<uint8_t> anchorCover(candidateAt.size(), 0);
    for (int y = 1; y + 1 < dots.Height(); ++y)
        for (int x = 1; x + 1 < dots.Width(); ++x)
            if (candidateAt[size_t(y) * width + size_t(x)] == kTaken)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        anchorCover[size_t(y + dy) * width + size_t(x + dx)] = 1;
    auto underAnchors = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (!anchorCover[size_t(y + dy) * width + size_t(x + dx)])
                    return false;
        return true;
    };
    for (auto* spot : list) {
        if (!spot->Active || IsAnchor(*spot, dots, kyoshinSite))
            continue;
        TAssignment::TStation st;
        st.Spot = spot;
        const TImagePixel p = PixelOf(*spot, dots, kyoshinSite);
        st.BaseX = p.BaseX;
        st.BaseY = p.BaseY;
        st.CurX = p.X;
        st.CurY = p.Y;
        st.Enabled = m_trust && spot->Enabled;
        for (int dy = -kOffsetLimit; dy <= kOffsetLimit; ++dy)
            for (int dx = -kOffsetLimit; dx <= kOffsetLimit; ++dx) {
                const int x = st.BaseX + dx, y = st.BaseY + dy;
                const TDotImage::TKind kind = dots.Kind(x, y);
                if (kind == TDotImage::None)
                    continue;
                int& id = candidateAt[size_t(y) * size_t(dots.Width()) + size_t(x)];
                if (id == kTaken)
                    continue;
                if (id < 0) {
                    id = int(a.Candidates.size());
                    a.Candidates.push_back({x, y, kind, dots.Uniformity(x, y), underAnchors(x, y)});
                }
                st.Edges.push_back({id, x - st.CurX, y - st.CurY});
            }
        a.Stations.push_back(std::move(st));
    }
    SetNotShownCosts(a.Stations, a.Candidates);

    for (int y = 1; y + 1 < dots.Height(); ++y)
        for (int x = 1; x + 1 < dots.Width(); ++x) {
            const int id = candidateAt[size_t(y) * width + size_t(x)];
            if (id == kTaken || (id == kFree && dots.Kind(x, y) == TDotImage::Forced))
                m_outsideForced.push_back(y * dots.Width() + x);
        }
}

void TMatcher::SettleKinds() {
    const TDotImage& dots = m_dots;
    const size_t width = m_width;
    TAssignment& a = m_a;
    // The assignment alone does not ask whether its dots explain the image. So, until nothing
    // changes: a possible dot that the chosen ones leave partly unexplained is promoted to a
    // dot that must be there; one that the others already explain is demoted to an overlap,
    // which needs a station right on it. Each candidate changes at most once.
    std::vector<uint8_t> changedKind(a.Candidates.size(), 0);
    for (int round = 0;; ++round) {
        a.Solve();
        if (round == 8)
            break;
        std::vector<int> cover(m_candidateAt.size(), 0);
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
        for (int cell : m_outsideForced)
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
}

bool TMatcher::StrayBeyondReach(const TAssignment::TStation& st) const {
    // Where the boxes are a few pixels off (the third site's southern inset), a station's
    // dot lies just beyond its reach, a sure dot that no station reaches. One in an anchor's
    // reach is most likely the anchor's (a known pixel a little off).
    constexpr int kNear = kOffsetLimit + 3;
    for (int dy = -kNear; dy <= kNear; ++dy)
        for (int dx = -kNear; dx <= kNear; ++dx) {
            const int x = st.BaseX + dx, y = st.BaseY + dy;
            if ((std::abs(dx) > kOffsetLimit || std::abs(dy) > kOffsetLimit) &&
                m_dots.Kind(x, y) == TDotImage::Forced &&
                m_candidateAt[size_t(y) * m_width + size_t(x)] == kFree &&
                (m_anchorReach.empty() || !m_anchorReach[size_t(y) * m_width + size_t(x)]))
                return true;
        }
    return false;
}

const TEdge* TMatcher::FreeSureDot(int s, const std::vector<uint8_t>& lit) const {
    const TAssignment& a = m_a;
    const TEdge* best = nullptr;
    TCost bestCost = kInfinite;
    bool tie = false;
    for (const TEdge& e : a.Stations[size_t(s)].Edges) {
        const TAssignment::TCandidate& cand = a.Candidates[size_t(e.Candidate)];
        if (lit[size_t(e.Candidate)] || cand.Hidden ||
            m_dots.Kind(cand.X, cand.Y) != TDotImage::Forced)
            continue;
        const TCost cost = a.Cost(s, e);
        if (cost < bestCost) {
            best = &e;
            bestCost = cost;
            tie = false;
        } else if (cost == bestCost) {
            tie = true;
        }
    }
    // One at its own pixel needs no move.
    return tie || (best && best->Dx == 0 && best->Dy == 0) ? nullptr : best;
}

bool TMatcher::FreeDotBeside(int s, const std::vector<uint8_t>& lit) const {
    const TAssignment& a = m_a;
    const TAssignment::TStation& st = a.Stations[size_t(s)];
    const int own = a.StationMatch[size_t(s)] >= 0 && lit[size_t(a.StationMatch[size_t(s)])]
                        ? a.StationMatch[size_t(s)]
                        : -1;
    // The nearest free dot of each kind, in pad steps from the computed pixel.
    int nearestSure = 99, nearestPossible = 99;
    for (const TEdge& e : st.Edges) {
        const TAssignment::TCandidate& cand = a.Candidates[size_t(e.Candidate)];
        // A candidate wholly under the anchors' dots is most likely their overlap.
        if (e.Candidate == own || lit[size_t(e.Candidate)] || cand.Hidden)
            continue;
        const int steps = PadSteps(cand.X - st.BaseX, cand.Y - st.BaseY);
        const TDotImage::TKind kind = m_dots.Kind(cand.X, cand.Y);
        if (kind == TDotImage::Forced)
            nearestSure = std::min(nearestSure, steps);
        else if (kind == TDotImage::Possible)
            nearestPossible = std::min(nearestPossible, steps);
    }
    // Calibrated on the tuning images: each case is wrong for one station in four to six. A
    // KiK-net station on the dot at its computed pixel was right nine times in ten with a free
    // sure dot beside it (its network shows more often): no mark for that.
    if (own < 0)
        return nearestPossible <= 4 || nearestSure < 99 || StrayBeyondReach(st);
    const TAssignment::TCandidate& mine = a.Candidates[size_t(own)];
    const bool atComputed = mine.X == st.BaseX && mine.Y == st.BaseY;
    return (m_dots.Kind(mine.X, mine.Y) == TDotImage::Possible && nearestPossible <= 3) ||
           (atComputed && nearestSure < 99 && st.Spot->KMType != kmtKik_net);
}

void TMatcher::Decide(TDotMatching& result) {
    TAssignment& a = m_a;
    TMatchPolish polish(a, m_dots, m_trust, m_outsideForced);
    polish.Improve();
    std::vector<TCost> margin = polish.Margins();
    std::vector<TCost> markMargin = polish.Margins(true);
    for (int s : polish.Decided()) {
        markMargin[size_t(s)] = std::min<TCost>(markMargin[size_t(s)], 0);
        margin[size_t(s)] = std::max(margin[size_t(s)], kConfident);
    }
    // A station goes on at its dot when the fit is sure of it or it is on already.
    std::vector<uint8_t> lit(a.Candidates.size(), 0);
    for (size_t s = 0; s < a.Stations.size(); ++s)
        if (a.StationMatch[s] >= 0 && (margin[s] >= kConfident || a.Stations[s].Spot->Enabled))
            lit[size_t(a.StationMatch[s])] = 1;
    // Sure dots a pixel from a KiK-net station left off: a K-NET station on one was wrong
    // more often than not on the tuning images.
    std::vector<uint8_t> besideKik(a.Candidates.size(), 0);
    for (size_t t = 0; t < a.Stations.size(); ++t) {
        const TAssignment::TStation& st = a.Stations[t];
        if (st.Spot->KMType != kmtKik_net ||
            (a.StationMatch[t] >= 0 && lit[size_t(a.StationMatch[t])]))
            continue;
        for (const TEdge& e : st.Edges) {
            const TAssignment::TCandidate& cand = a.Candidates[size_t(e.Candidate)];
            if (PadSteps(cand.X - st.BaseX, cand.Y - st.BaseY) <= 3)
                besideKik[size_t(e.Candidate)] = 1;
        }
    }
    // A KiK-net station and K-NET stations at one pixel, one sure dot for them all: the dot was
    // the KiK-net station's far more often than the networks' rates on one image say (where
    // both networks have a station, the public table draws the KiK-net one). It goes on,
    // marked.
    std::vector<uint8_t> pairOn(a.Stations.size(), 0);
    for (size_t s = 0; s < a.Stations.size(); ++s) {
        const TAssignment::TStation& st = a.Stations[s];
        const int c = a.StationMatch[s];
        if (st.Spot->KMType != kmtKik_net || c < 0 || lit[size_t(c)] || margin[s] >= kConfident ||
            m_dots.Kind(a.Candidates[size_t(c)].X, a.Candidates[size_t(c)].Y) !=
                TDotImage::Forced ||
            a.Candidates[size_t(c)].Uniformity < 9)
            continue;
        bool rival = false, other = false;
        for (size_t t = 0; t < a.Stations.size(); ++t) {
            if (t == s || a.Stations[t].BaseX != st.BaseX || a.Stations[t].BaseY != st.BaseY)
                continue;
            if (a.Stations[t].Spot->KMType == kmtK_net)
                rival = true;
            else
                other = true;
        }
        pairOn[s] = rival && !other;
    }
    // Every station goes to its most likely dot; one that another choice nearly as likely
    // would change is marked, and its switch stays as it is.
    for (size_t s = 0; s < a.Stations.size(); ++s) {
        const int c = a.StationMatch[s];
        const TAssignment::TStation& st = a.Stations[s];
        const bool unsure = margin[s] < kConfident;
        TCost mark = markMargin[s];
        if (mark >= kMarkMargin &&
            (FreeDotBeside(int(s), lit) ||
             (c >= 0 && lit[size_t(c)] && besideKik[size_t(c)] && st.Spot->KMType == kmtK_net &&
              m_dots.Kind(a.Candidates[size_t(c)].X, a.Candidates[size_t(c)].Y) ==
                  TDotImage::Forced)))
            mark = kMarkMargin - 1;
        if (mark < kMarkMargin) {
            result.Ambiguous.push_back(st.Spot);
            result.AmbiguousMargins.push_back(mark);
        }
        if (c < 0) {
            if (!unsure)
                result.NotShown.push_back(st.Spot);
            else if (const TEdge* e = FreeSureDot(int(s), lit))
                result.Matches.push_back({st.Spot, a.Candidates[size_t(e->Candidate)].X - st.BaseX,
                                          a.Candidates[size_t(e->Candidate)].Y - st.BaseY, false});
            continue;
        }
        const TAssignment::TCandidate& cand = a.Candidates[size_t(c)];
        result.Matches.push_back(
            {st.Spot, cand.X - st.BaseX, cand.Y - st.BaseY, !unsure || pairOn[s] != 0});
    }
}

void TMatcher::AnchorsWithoutDot(TDotMatching& result) {
    const TDotImage& dots = m_dots;
    const int kyoshinSite = m_site;
    const size_t width = m_width;
    const std::vector<int>& candidateAt = m_candidateAt;
    const TAssignment& a = m_a;
    // Anchors whose dot no image shows: one on no dot at all, which the check of known
    // pixels may move, goes to the one nearest free sure dot; the others are marked when a
    // free dot lies within their reach.
    std::vector<uint8_t> claimed(candidateAt.size(), 0);
    for (PKDataRec spot : m_anchors) {
        const TImagePixel p = PixelOf(*spot, dots, kyoshinSite);
        if (!spot->Enabled || dots.Seen(p.X, p.Y) > 0)
            continue;
        const bool movable = IsCheckedAnchor(*spot, dots, kyoshinSite) && !dots.IsSet(p.X, p.Y);
        bool freeDot = false;
        int best = 1000, atBest = 0;
        size_t bestCell = 0;
        bool bestSure = false;
        for (int dy = -kOffsetLimit; dy <= kOffsetLimit; ++dy)
            for (int dx = -kOffsetLimit; dx <= kOffsetLimit; ++dx) {
                const int x = p.BaseX + dx, y = p.BaseY + dy;
                if (dots.Kind(x, y) < TDotImage::Possible)
                    continue;
                const size_t cell = size_t(y) * width + size_t(x);
                const int id = candidateAt[cell];
                if (claimed[cell] ||
                    !(id == kFree || (id >= 0 && a.CandidateMatch[size_t(id)] < 0)))
                    continue;
                freeDot = true;
                const int steps = PadSteps(x - p.X, y - p.Y);
                if (std::abs(x - p.X) > kOffsetLimit || std::abs(y - p.Y) > kOffsetLimit)
                    continue;
                if (steps < best) {
                    best = steps;
                    atBest = 0;
                    bestCell = cell;
                    bestSure = dots.Kind(x, y) == TDotImage::Forced;
                }
                atBest += steps == best;
            }
        if (movable && atBest == 1 && bestSure) {
            claimed[bestCell] = 1;
            result.CentredAnchors.push_back(
                {spot, int(bestCell % width) - p.BaseX, int(bestCell / width) - p.BaseY});
        } else if (freeDot) {
            result.AbsentAnchors.push_back(spot);
        }
    }
}

} // namespace

TDotMatching MatchDots(TKDataList& list, const TDotImage& dots, int kyoshinSite,
                       bool trustEnabled) {
    TMatcher matcher(dots, kyoshinSite, trustEnabled);
    matcher.Build(list);
    matcher.SettleKinds();
    TDotMatching result;
    result.Anchors = matcher.AnchorCount();
    matcher.Decide(result);
    matcher.AnchorsWithoutDot(result);
    return result;
}
