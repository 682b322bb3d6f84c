#pragma once

#include <cstdint>
#include <vector>

// The pixels of one part of a blob and the ways of explaining them, in numbers of their own:
// a way is a candidate in one colour, and explains the pixels of its block in that colour (a
// dot has one colour; two ways of one candidate are two dots at one place). The fewest ways
// that explain every pixel, found by branch and bound on the least explained pixel; where a
// choice leaves pixels that share no way, each group is searched on its own. Records which
// candidates are in every such explanation and which in some. Gives up (false) when the part
// is too tangled to search in time.
class TPartSearch {
public:
    // `ways[pixel]`: the ways that explain the pixel; `candidateOf[way]`: its candidate.
    TPartSearch(std::vector<std::vector<int>> ways, std::vector<int> candidateOf);

    bool Run();
    int Cost() const { return m_result.Cost; }
    bool InEvery(int c) const;
    bool InSome(int c) const;

private:
    // Pixel visits; a few parts of the densest areas take the plain rule instead.
    static constexpr long kWorkLimit = 150000;
    static constexpr int kNone = 1 << 20;

    struct TResult {
        int Cost = 0;
        std::vector<int> All, Some; // candidates, sorted
    };

    int OpenWays(int pixel, int* last = nullptr) const;
    // Two bounds on the ways that `pixels` need. Pixels that share no open way need a way
    // each (those with the fewest ways first). And a way that explains n of the pixels
    // counts 1/n for each of them, so every pixel needs at least 1/n of the widest way over
    // it: the sum bounds every explanation (it is the whole count where each dot shows whole).
    int LowerBound(const std::vector<int>& pixels);
    // Leaves the pixels of `pixels` that `w` does not explain.
    void Explain(std::vector<int>& pixels, int w);
    void Reopen(const std::vector<int>& pixels);
    int Root(int w);

    // The fewest ways, at most `limit`, that explain `pixels` (kNone when there are none).
    TResult Solve(std::vector<int> pixels, int limit);
    // A pixel that one way alone can still explain takes it, into `r`; false when a pixel has
    // no way left or `limit` is passed.
    bool TakeOnlyWays(std::vector<int>& pixels, int limit, TResult& r);
    // Groups of `pixels` that share no open way.
    std::vector<std::vector<int>> Groups(const std::vector<int>& pixels);
    // Each group searched on its own, within what the others leave of `limit`, added to `r`.
    void SolveGroups(const std::vector<std::vector<int>>& groups, int limit, TResult& r);
    // The fewest ways, at most `limit`, that explain `pixels`, by the ways of the pixel that
    // has the fewest.
    TResult Branch(const std::vector<int>& pixels, int limit);

    std::vector<std::vector<int>> m_ways;
    std::vector<int> m_candidateOf;
    std::vector<std::vector<int>> m_explains;
    std::vector<uint8_t> m_barred, m_open;
    // Per way: the stamp of the bound that last counted it, and what it explains then.
    std::vector<int> m_mark, m_explained, m_parent;
    int m_stamp = 1;
    TResult m_result;
    long m_work = 0;
};
