/*
 * Gives stations their dots at the lowest total cost. Solve adds one station at a time: Augment
 * has ShortestPath find the cheapest way to the sink over the edges that Edges lists, then flips
 * the matches along it, so stations placed earlier may move. The potentials in m_pi carry over
 * between stations, while m_dist, m_parent and m_settled hold one search's result until the next.
 */
#include "monitor/DotAssignment.h"

#include <cstdlib>
#include <functional>
#include <queue>

// A diagonal is cheaper than its two steps: (0,0) costs 5, (1,0) 29, (1,1) 5 + 48 - 12 = 41 and
// (2,0) 53.
TCost OffsetCost(int dx, int dy) {
    const int d = std::abs(dx) + std::abs(dy);
    return 5 + 24 * d - (dx != 0 && dy != 0 ? 12 : 0);
}

// No bonus may exceed kBase: an enabled station on a uniform Forced dot at offset 0 already costs
// 60 - 60 = 0, and the first search needs costs of zero or more.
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

void TAssignment::Solve() {
    const size_t S = Stations.size(), C = Candidates.size();
    StationMatch.assign(S, kFree);
    CandidateMatch.assign(C, kFree);
    m_pi.assign(NodeCount(), 0);
    m_dist.assign(NodeCount(), kInfinite);
    m_parent.assign(NodeCount(), -1);
    for (size_t s = 0; s < S; ++s)
        Augment(int(s));
}

template <typename F> void TAssignment::Edges(int node, F&& f) {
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

TCost TAssignment::ShortestPath(int from, int to) {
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
        // A node improved after it was queued has an outdated entry left, which is skipped here.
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

// Say B holds a uniform Forced dot at offset (1,0) for 29, and A, enabled, fits it at offset 0 for
// 0. A's path takes the dot, gets B's 29 back and sends B to "not shown" for 83: 54 in all,
// against 83 for leaving A itself not shown.
void TAssignment::Augment(int s) {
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
        // A displaced station was reached from the place it held, which the next round gives to
        // its new owner; the starting station has parent -1, which ends the walk.
        node = prev >= 0 && prev < S ? m_parent[size_t(prev)] : -1;
    }
}
