/*
 * Finds the least cost by trying one limit after another, from LowerBound upwards, with a full
 * search by Solve inside each. Solve takes the forced ways, then splits what remains into groups
 * or branches on one pixel, and both lead back to Solve with fewer pixels. All levels share m_open
 * and m_barred, so each must restore what it closed or barred before it returns. A cost of kNone
 * marks a failed search, whose candidate lists mean nothing.
 */
#include "monitor/PartSearch.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <utility>

namespace {
// Both lists must be sorted; the result is too, with a shared candidate once, as the binary
// searches of InEvery and InSome need.
void Merge(std::vector<int>& into, const std::vector<int>& more) {
    std::vector<int> both;
    std::set_union(into.begin(), into.end(), more.begin(), more.end(), std::back_inserter(both));
    into = std::move(both);
}
void Keep(std::vector<int>& into, const std::vector<int>& more) {
    std::vector<int> both;
    std::set_intersection(into.begin(), into.end(), more.begin(), more.end(),
                          std::back_inserter(both));
    into = std::move(both);
}
} // namespace

// The sizes come from the member m_candidateOf, because the parameter is already moved from. Every
// way number in `ways` must be below that size.
TPartSearch::TPartSearch(std::vector<std::vector<int>> ways, std::vector<int> candidateOf)
    : m_ways(std::move(ways)), m_candidateOf(std::move(candidateOf)),
      m_explains(m_candidateOf.size()), m_barred(m_candidateOf.size(), 0),
      m_mark(m_candidateOf.size(), 0), m_explained(m_candidateOf.size(), 0),
      m_parent(m_candidateOf.size(), 0) {
    for (size_t i = 0; i < m_ways.size(); ++i)
        for (int w : m_ways[i])
            m_explains[size_t(w)].push_back(int(i));
    m_open.assign(m_ways.size(), 1);
}

bool TPartSearch::Run() {
    std::vector<int> pixels(m_ways.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = int(i);
    // The bound is most often the count: searched within it first, wider only if need be.
    for (int limit = LowerBound(pixels); m_work <= kWorkLimit; ++limit) {
        // A round that fails within the work limit proves the cost is higher, so the first success
        // is the minimum. No explanation needs more than every way once, which ends the rounds.
        m_result = Solve(pixels, limit);
        if (m_result.Cost < kNone || limit >= int(m_candidateOf.size()))
            break;
    }
    // Past the work limit, a found cost may come from a search cut short, with ties missed, so it
    // does not count.
    return m_work <= kWorkLimit && m_result.Cost < kNone;
}

bool TPartSearch::InEvery(int c) const {
    return std::binary_search(m_result.All.begin(), m_result.All.end(), c);
}
bool TPartSearch::InSome(int c) const {
    return std::binary_search(m_result.Some.begin(), m_result.Some.end(), c);
}

int TPartSearch::OpenWays(int pixel, int* last) const {
    int open = 0;
    for (int w : m_ways[size_t(pixel)])
        if (!m_barred[size_t(w)]) {
            ++open;
            if (last)
                *last = w;
        }
    return open;
}

int TPartSearch::LowerBound(const std::vector<int>& pixels) {
    std::vector<std::pair<int, int>> order;
    order.reserve(pixels.size());
    for (int p : pixels)
        order.push_back({OpenWays(p), p});
    std::sort(order.begin(), order.end());
    int apart = 0;
    for (const auto& [open, p] : order) {
        bool alone = true;
        for (int w : m_ways[size_t(p)])
            alone = alone && (m_barred[size_t(w)] || m_mark[size_t(w)] != m_stamp);
        if (!alone)
            continue;
        ++apart;
        for (int w : m_ways[size_t(p)])
            m_mark[size_t(w)] = m_stamp;
    }
    ++m_stamp;
    double share = 0;
    for (int p : pixels) {
        int widest = 1;
        for (int w : m_ways[size_t(p)]) {
            if (m_barred[size_t(w)])
                continue;
            if (m_mark[size_t(w)] != m_stamp) {
                m_mark[size_t(w)] = m_stamp;
                // Counting open pixels of the whole part is exact for a single group too: its open
                // ways reach no open pixel of another group.
                int n = 0;
                for (int i : m_explains[size_t(w)])
                    n += m_open[size_t(i)];
                m_explained[size_t(w)] = n;
            }
            widest = std::max(widest, m_explained[size_t(w)]);
        }
        share += 1.0 / widest;
    }
    ++m_stamp;
    // Four pixels whose widest way explains three give 4/3, so two ways are needed. The 1e-9 keeps
    // a sum rounded slightly above a whole number from asking for one way too many.
    return std::max(apart, int(std::ceil(share - 1e-9)));
}

void TPartSearch::Explain(std::vector<int>& pixels, int w) {
    for (int i : m_explains[size_t(w)])
        m_open[size_t(i)] = 0;
    pixels.erase(
        std::remove_if(pixels.begin(), pixels.end(), [&](int p) { return !m_open[size_t(p)]; }),
        pixels.end());
}

void TPartSearch::Reopen(const std::vector<int>& pixels) {
    for (int p : pixels)
        m_open[size_t(p)] = 1;
}

int TPartSearch::Root(int w) {
    while (m_parent[size_t(w)] != w)
        w = m_parent[size_t(w)] = m_parent[size_t(m_parent[size_t(w)])];
    return w;
}

bool TPartSearch::TakeOnlyWays(std::vector<int>& pixels, int limit, TResult& r) {
    for (bool again = true; again && !pixels.empty();) {
        again = false;
        for (int p : pixels) {
            int only = -1;
            const int open = OpenWays(p, &only);
            if (open > 1)
                continue;
            if (open == 0 || ++r.Cost > limit)
                return false;
            r.All.push_back(m_candidateOf[size_t(only)]);
            Explain(pixels, only);
            again = true;
            // Explain has erased from `pixels`, so this loop over it cannot go on and the scan
            // starts anew.
            break;
        }
    }
    return true;
}

std::vector<std::vector<int>> TPartSearch::Groups(const std::vector<int>& pixels) {
    for (int p : pixels)
        for (int w : m_ways[size_t(p)])
            m_parent[size_t(w)] = w;
    for (int p : pixels) {
        int first = -1;
        for (int w : m_ways[size_t(p)])
            if (!m_barred[size_t(w)]) {
                if (first < 0)
                    first = Root(w);
                else
                    m_parent[size_t(Root(w))] = first;
            }
    }
    std::vector<std::vector<int>> groups;
    std::unordered_map<int, size_t> groupOf;
    for (int p : pixels) {
        // Any open way gives the same root, as the loop above joined them all. Each pixel must
        // have one, which TakeOnlyWays ensures by leaving only pixels with two or more.
        int first = -1;
        OpenWays(p, &first);
        const int root = Root(first);
        const auto [it, fresh] = groupOf.emplace(root, groups.size());
        if (fresh)
            groups.emplace_back();
        groups[it->second].push_back(p);
    }
    return groups;
}

void TPartSearch::SolveGroups(const std::vector<std::vector<int>>& groups, int limit, TResult& r) {
    std::vector<int> bounds;
    int rest = 0;
    for (const std::vector<int>& g : groups) {
        bounds.push_back(LowerBound(g));
        rest += bounds.back();
    }
    for (size_t k = 0; k < groups.size() && r.Cost < kNone; ++k) {
        rest -= bounds[k];
        // With limit 10, 2 already spent and bounds 3 and 4, the first group may cost 10 - 2 - 4 =
        // 4. If it does, the second may cost 10 - 6 - 0 = 4.
        const TResult g = Solve(groups[k], limit - r.Cost - rest);
        if (g.Cost >= kNone) {
            r.Cost = kNone;
            break;
        }
        r.Cost += g.Cost;
        Merge(r.All, g.All);
        Merge(r.Some, g.Some);
    }
}

TPartSearch::TResult TPartSearch::Branch(const std::vector<int>& pixels, int limit) {
    // Every explanation uses some way of the picked pixel, so trying its open ways covers them
    // all, and the fewest ways make the fewest branches.
    int pick = -1, fewest = kNone;
    for (int p : pixels) {
        const int open = OpenWays(p);
        if (open < fewest) {
            fewest = open;
            pick = p;
        }
    }
    // Each explanation once: the branch of a way bars the ways tried before it.
    TResult best;
    best.Cost = kNone;
    int bound = limit;
    std::vector<int> barred;
    for (int w : m_ways[size_t(pick)]) {
        if (m_barred[size_t(w)])
            continue;
        std::vector<int> rest = pixels;
        Explain(rest, w);
        TResult b = Solve(rest, bound - 1);
        Reopen(pixels);
        m_barred[size_t(w)] = 1;
        barred.push_back(w);
        if (b.Cost >= kNone)
            continue;
        b.Cost += 1;
        const int c = m_candidateOf[size_t(w)];
        Merge(b.All, {c});
        Merge(b.Some, {c});
        if (b.Cost < best.Cost) {
            best = std::move(b);
            // The next branch gets best.Cost - 1 plus its own way, so ties are still found. They
            // are needed: All keeps what tied explanations share, Some gathers what they use.
            bound = best.Cost;
        } else if (b.Cost == best.Cost) {
            Keep(best.All, b.All);
            Merge(best.Some, b.Some);
        }
    }
    for (int w : barred)
        m_barred[size_t(w)] = 0;
    return best;
}

TPartSearch::TResult TPartSearch::Solve(std::vector<int> pixels, int limit) {
    TResult r;
    m_work += long(pixels.size());
    if (m_work > kWorkLimit || limit < 0) {
        r.Cost = kNone;
        return r;
    }
    // The pixels as they came, all open. Each return below reopens them, since the caller goes on
    // using them.
    const std::vector<int> given = pixels;
    if (!TakeOnlyWays(pixels, limit, r)) {
        Reopen(given);
        r.Cost = kNone;
        return r;
    }
    // The forced candidates come in the order they were taken, and one can occur twice when two of
    // its ways were forced.
    std::sort(r.All.begin(), r.All.end());
    r.All.erase(std::unique(r.All.begin(), r.All.end()), r.All.end());
    r.Some = r.All;
    if (pixels.empty()) {
        Reopen(given);
        return r;
    }
    const std::vector<std::vector<int>> groups = Groups(pixels);
    if (groups.size() > 1) {
        SolveGroups(groups, limit, r);
        Reopen(given);
        return r;
    }
    if (r.Cost + LowerBound(pixels) > limit) {
        Reopen(given);
        r.Cost = kNone;
        return r;
    }
    const TResult best = Branch(pixels, limit - r.Cost);
    Reopen(given);
    if (best.Cost >= kNone) {
        r.Cost = kNone;
        return r;
    }
    r.Cost += best.Cost;
    Merge(r.All, best.All);
    Merge(r.Some, best.Some);
    return r;
}
