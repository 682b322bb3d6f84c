/*
 * Improves a given assignment of stations to candidate dots by local moves, then measures how
 * firmly each station's choice stands. ForEachMove prices the moves of one station for both jobs:
 * Improve carries out the best of them, Margins only records the cheapest. They share the
 * assignment, changed in place, and m_cover, which counts the 3x3 blocks lying over each pixel.
 * Assign must make the changes, as it keeps both in step. Margins describes the assignment as it
 * stands, so it belongs after Improve.
 */
#include "monitor/MatchPolish.h"

#include <algorithm>
#include <cstdlib>

TMatchPolish::TMatchPolish(TAssignment& a, const TDotImage& dots, bool trustEnabled,
                           const std::vector<int>& outsideForced)
    : m_a(a), m_dots(dots), m_trustEnabled(trustEnabled), m_width(size_t(dots.Width())),
      m_cover(m_width * size_t(dots.Height()), 0) {
    // A forced candidate is counted here once, owned or not, which is why Assign and ForEachMove
    // leave its block alone.
    for (size_t c = 0; c < a.Candidates.size(); ++c)
        if (a.CandidateMatch[c] >= 0 ||
            dots.Kind(a.Candidates[c].X, a.Candidates[c].Y) == TDotImage::Forced)
            Block(a.Candidates[c].X, a.Candidates[c].Y, 1);
    for (int cell : outsideForced)
        Block(cell % dots.Width(), cell / dots.Width(), 1);
}

// There is no bounds check: the centre must lie at least one pixel inside the image border.
void TMatchPolish::Block(int x, int y, int by) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            m_cover[size_t(y + dy) * m_width + size_t(x + dx)] += by;
}

bool TMatchPolish::IsForced(int c) const {
    const TAssignment::TCandidate& cand = m_a.Candidates[size_t(c)];
    return m_dots.Kind(cand.X, cand.Y) == TDotImage::Forced;
}

// The cost of station s on candidate c, or of showing no dot when c is negative. Each step of
// Uniformity below 9 adds one kMixedPixel, so 7 adds two.
TCost TMatchPolish::StationCost(int s, int c) const {
    if (c < 0)
        return m_a.Stations[size_t(s)].NotShown;
    const TAssignment::TStation& st = m_a.Stations[size_t(s)];
    const TAssignment::TCandidate& cand = m_a.Candidates[size_t(c)];
    const int dx = cand.X - st.CurX, dy = cand.Y - st.CurY;
    // With trust enabled, an enabled station pays no offset for staying exactly where it is now.
    const TCost offset =
        (m_trustEnabled && st.Enabled && dx == 0 && dy == 0) ? 0 : OffsetCost(dx, dy);
    return offset + kMixedPixel * (9 - cand.Uniformity) + (cand.Hidden ? kHidden : 0);
}

// The change in unexplained pixels when c is taken (by 1) or left (by -1). Call it before the
// block is added or while it is still counted: a pixel at 0 is gained, one at 1 is lost. A new
// block with 3 pixels already covered thus gives -6 kUnexplained. A forced dot's pixels stay
// covered, so only its stray cost changes.
TCost TMatchPolish::ExplainDelta(int c, int by) const {
    if (c < 0)
        return 0;
    if (IsForced(c))
        return by > 0 ? -kStray : kStray;
    TCost d = 0;
    const TAssignment::TCandidate& cand = m_a.Candidates[size_t(c)];
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int n = m_cover[size_t(cand.Y + dy) * m_width + size_t(cand.X + dx)];
            if (by > 0 && n == 0)
                d -= kUnexplained;
            if (by < 0 && n == 1)
                d += kUnexplained;
        }
    return d;
}

// Does not look for a present owner of c: free that station first, or two stations would point at
// the same candidate.
void TMatchPolish::Assign(int s, int c) {
    const int old = m_a.StationMatch[size_t(s)];
    if (old >= 0) {
        m_a.CandidateMatch[size_t(old)] = TAssignment::kFree;
        if (!IsForced(old))
            Block(m_a.Candidates[size_t(old)].X, m_a.Candidates[size_t(old)].Y, -1);
    }
    m_a.StationMatch[size_t(s)] = c >= 0 ? c : TAssignment::kNone;
    if (c >= 0) {
        m_a.CandidateMatch[size_t(c)] = s;
        if (!IsForced(c))
            Block(m_a.Candidates[size_t(c)].X, m_a.Candidates[size_t(c)].Y, 1);
    }
}

// Calls visit with the new candidate (-1 for none), the change in total cost (negative is better),
// the other station affected or -1, and whether that one loses its dot. The visitor must not
// reassign anything, because m_cover lacks the current block during the calls.
template <typename Visit> void TMatchPolish::ForEachMove(int s, bool displace, Visit&& visit) {
    const int cur = m_a.StationMatch[size_t(s)];
    const int curC = cur >= 0 ? cur : -1;
    // Leave the station's candidate first, so that the new one is judged without it.
    const TCost leave = ExplainDelta(curC, -1);
    if (curC >= 0 && !IsForced(curC))
        Block(m_a.Candidates[size_t(curC)].X, m_a.Candidates[size_t(curC)].Y, -1);
    const TCost base = StationCost(s, curC);
    if (curC >= 0)
        visit(-1, m_a.Stations[size_t(s)].NotShown - base + leave, -1, false);
    for (const TEdge& e : m_a.Stations[size_t(s)].Edges) {
        const int c = e.Candidate;
        if (c == curC)
            continue;
        const int owner = m_a.CandidateMatch[size_t(c)];
        if (owner < 0) {
            // Both explain terms are needed when blocks overlap. Moving an unforced block by one
            // pixel with nothing else around costs 9 kUnexplained for leaving and wins 9 back, net
            // 0.
            visit(c, StationCost(s, c) - base + leave + ExplainDelta(c, 1), -1, false);
            continue;
        }
        // The candidate stays owned, so its own pixels do not change; the owner goes from its cost
        // there to its NotShown.
        if (displace)
            visit(c,
                  StationCost(s, c) + leave - base + m_a.Stations[size_t(owner)].NotShown -
                      StationCost(owner, c),
                  owner, true);
        if (curC < 0)
            continue;
        // A swap needs an edge from the owner back to this station's candidate. Both dots stay
        // owned, so the explain terms drop out.
        for (const TEdge& f : m_a.Stations[size_t(owner)].Edges)
            if (f.Candidate == curC) {
                visit(c,
                      StationCost(s, c) + StationCost(owner, curC) - base - StationCost(owner, c),
                      owner, false);
                break;
            }
    }
    if (curC >= 0 && !IsForced(curC))
        Block(m_a.Candidates[size_t(curC)].X, m_a.Candidates[size_t(curC)].Y, 1);
}

// Strict: stations equal in both respects are not favoured either way, so a tie cannot be handed
// back and forth.
bool TMatchPolish::Favoured(int owner, int rival) const {
    const TAssignment::TStation& o = m_a.Stations[size_t(owner)];
    const TAssignment::TStation& r = m_a.Stations[size_t(rival)];
    if (o.NotShown != r.NotShown)
        return o.NotShown > r.NotShown;
    return o.Spot->KMType == kmtKik_net && r.Spot->KMType != kmtKik_net;
}

// Gives a dot to an unmatched station at no change in total cost, as both costs and both NotShown
// values are equal. With NotShown equal, Favoured comes down to the kmtKik_net rule.
void TMatchPolish::BreakTies() {
    for (int s = 0; s < int(m_a.Stations.size()); ++s) {
        if (m_a.StationMatch[size_t(s)] >= 0)
            continue;
        for (const TEdge& e : m_a.Stations[size_t(s)].Edges) {
            const int owner = m_a.CandidateMatch[size_t(e.Candidate)];
            if (owner >= 0 && StationCost(s, e.Candidate) == StationCost(owner, e.Candidate) &&
                m_a.Stations[size_t(s)].NotShown == m_a.Stations[size_t(owner)].NotShown &&
                Favoured(s, owner)) {
                Assign(owner, -1);
                Assign(s, e.Candidate);
                break;
            }
        }
    }
}

// Unlike the passes before it, this compares no station costs and may raise the total. It acts
// only on a forced dot within one pixel of the station's base position, held by a kmtK_net station
// whose NotShown is no higher. Both stations go into m_decided.
void TMatchPolish::PreferKik() {
    for (int t = 0; t < int(m_a.Stations.size()); ++t) {
        const TAssignment::TStation& st = m_a.Stations[size_t(t)];
        if (st.Spot->KMType != kmtKik_net || m_a.StationMatch[size_t(t)] >= 0)
            continue;
        for (const TEdge& e : st.Edges) {
            const int owner = m_a.CandidateMatch[size_t(e.Candidate)];
            const TAssignment::TCandidate& cand = m_a.Candidates[size_t(e.Candidate)];
            if (owner < 0 || m_a.Stations[size_t(owner)].Spot->KMType != kmtK_net ||
                st.NotShown < m_a.Stations[size_t(owner)].NotShown || !IsForced(e.Candidate) ||
                std::abs(cand.X - st.BaseX) > 1 || std::abs(cand.Y - st.BaseY) > 1)
                continue;
            Assign(owner, -1);
            Assign(t, e.Candidate);
            m_decided.push_back(t);
            m_decided.push_back(owner);
            break;
        }
    }
}

// Each applied move strictly lowers the total cost, and the passes end when none is found or after
// 20.
void TMatchPolish::Improve() {
    for (int pass = 0; pass < 20; ++pass) {
        bool improved = false;
        for (int s = 0; s < int(m_a.Stations.size()); ++s) {
            const int curC = std::max(m_a.StationMatch[size_t(s)], -1);
            TCost best = 0;
            // -2 means no move found, since -1 already stands for giving up the dot.
            int bestC = -2, partner = -1;
            ForEachMove(s, false, [&](int c, TCost delta, int other, bool) {
                if (delta < best) {
                    best = delta;
                    bestC = c;
                    partner = other;
                }
            });
            if (bestC == -2)
                continue;
            if (partner >= 0) {
                // The partner must let go first: released after the second step, it would mark
                // bestC free although s had just taken it.
                Assign(partner, -1);
                Assign(s, bestC);
                Assign(partner, curC);
            } else {
                Assign(s, bestC);
            }
            improved = true;
        }
        if (!improved)
            break;
    }
    BreakTies();
    PreferKik();
}

// The smallest cost change among the moves that touch a station, as mover or as the other party. A
// swap at 30 caps both stations at 30; a station without any move keeps kInfinite.
std::vector<TCost> TMatchPolish::Margins(bool forMarks) {
    std::vector<TCost> margin(m_a.Stations.size(), kInfinite);
    for (int s = 0; s < int(m_a.Stations.size()); ++s)
        ForEachMove(s, true, [&](int c, TCost delta, int other, bool displaced) {
            // For marks, an equally placed rival that loses the tie by Favoured does not count;
            // with equal NotShown an unmatched one would otherwise pull the owner's margin to 0.
            if (forMarks && displaced && StationCost(s, c) == StationCost(other, c) &&
                Favoured(other, s))
                return;
            margin[size_t(s)] = std::min(margin[size_t(s)], delta);
            if (other >= 0)
                margin[size_t(other)] = std::min(margin[size_t(other)], delta);
        });
    return margin;
}
