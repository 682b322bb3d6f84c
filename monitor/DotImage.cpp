#include "monitor/DotImage.h"

#include "monitor/PartSearch.h"

#include <algorithm>
#include <unordered_map>

TDotImage::TDotImage(const QImage& source, const std::vector<QPoint>& known) {
    const QImage image = source.format() == QImage::Format_ARGB32
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32);
    m_width = image.width();
    m_height = image.height();
    const size_t cells = size_t(m_width) * size_t(m_height);
    m_set.assign(cells, 0);
    m_kind.assign(cells, None);
    m_uniform.assign(cells, 0);
    m_seen.assign(cells, 0);
    if (cells == 0)
        return;
    const QRgb background = reinterpret_cast<const QRgb*>(image.constScanLine(0))[m_width - 1];
    std::vector<QRgb> colour(cells);
    for (int y = 0; y < m_height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < m_width; ++x) {
            m_set[Cell(x, y)] = row[x] != background;
            m_setPixels += m_set[Cell(x, y)];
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
            m_seen[c] = 1;
            const QRgb centre = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
            int same = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y + dy));
                for (int dx = -1; dx <= 1; ++dx)
                    same += row[x + dx] == centre;
            }
            m_uniform[c] = uint8_t(same);
        }
    std::vector<uint8_t> knownCell;
    if (!known.empty()) {
        knownCell.assign(cells, 0);
        for (const QPoint& p : known)
            if (Inside(p.x(), p.y()) && candidate[Cell(p.x(), p.y())])
                knownCell[Cell(p.x(), p.y())] = 1;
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
            // A dot is 9 pixels; a cluster of a few stations stays small.
            constexpr size_t kFewDots = size_t(6) * 9;
            m_dotBlobs += !centres.empty() && pixels.size() <= kFewDots;
            ClassifyBlob(pixels, centres, candidate, colour, knownCell);
        }
}

TDotImage::TDotImage(const std::vector<TDotImage>& images) {
    if (images.empty())
        return;
    m_width = images.front().m_width;
    m_height = images.front().m_height;
    m_images = 0;
    for (const TDotImage& i : images) {
        if (i.m_width != m_width || i.m_height != m_height)
            continue;
        m_images += i.m_images;
        m_setPixels = std::max(m_setPixels, i.m_setPixels);
        m_dotBlobs = std::max(m_dotBlobs, i.m_dotBlobs);
    }
    const size_t cells = size_t(m_width) * size_t(m_height);
    m_set.assign(cells, 0);
    m_kind.assign(cells, None);
    m_uniform.assign(cells, 0);
    m_seen.assign(cells, 0);
    const int enough = m_images >= 3 ? 2 : 1;
    for (size_t c = 0; c < cells; ++c) {
        int seen = 0, dotLike = 0;
        bool forced = false, overlap = false;
        uint8_t uniform = 0, set = 0;
        for (const TDotImage& i : images) {
            if (i.m_width != m_width || i.m_height != m_height)
                continue;
            set |= i.m_set[c];
            seen += i.m_seen[c];
            forced = forced || i.m_kind[c] == Forced;
            overlap = overlap || i.m_kind[c] == Overlap;
            dotLike += i.m_kind[c] >= Possible;
            uniform = std::max(uniform, i.m_uniform[c]);
        }
        // The dots are the same on every image, so an explanation holds on all of them: a
        // candidate that some image needs is a dot, one that some image explains without it
        // is an overlap. But a block that only one image of several reads as a dot is a stray
        // of that moment, drawn where the others' dots leave a whole block set.
        const uint8_t kind = dotLike < enough ? Overlap
                             : forced         ? Forced
                             : overlap        ? Overlap
                                              : Possible;
        m_set[c] = set;
        m_seen[c] = uint8_t(std::min(seen, 255));
        if (seen >= enough) {
            m_kind[c] = kind;
            m_uniform[c] = uniform;
            ++m_candidates;
        }
    }
}

QString TDotImage::NoMapReason() const {
    const int64_t cells = int64_t(m_width) * int64_t(m_height);
    if (cells == 0)
        return QStringLiteral("画像が空です");
    // The monitor draws its dots on a background of one colour: some 10 % of the map.
    if (2 * m_setPixels > cells)
        return QStringLiteral("画素の %1 % が背景と違うため、点を描いたモニタの地図ではありません")
            .arg(100 * m_setPixels / cells);
    constexpr int kFewestDots = 50;
    if (m_dotBlobs < kFewestDots)
        return QStringLiteral("点が %1 個しかなく、モニタの地図としては少なすぎます")
            .arg(m_dotBlobs);
    return QString();
}

namespace {

// The fewest dots that explain every pixel of a blob which some candidate covers. A dot has
// one colour and shows it where no dot drawn later covers it, so each pixel is explained by
// a candidate over it in the pixel's own colour; the candidate's pixels of other colours are
// left to the dots drawn over it. A candidate that alone may explain a pixel is in every
// explanation; the pixels it leaves fall apart into parts that share no candidate, and each
// part is searched on its own, so that even the blobs of the densest areas are read whole.
class TCoverSearch {
public:
    TCoverSearch(int width, const std::vector<int>& pixels, const std::vector<int>& centres,
                 const std::vector<QRgb>& colour)
        : m_centres(centres) {
        std::unordered_map<int, int> index;
        for (size_t c = 0; c < centres.size(); ++c)
            index[centres[c]] = int(c);
        // The ways of each candidate, by colour.
        std::vector<std::vector<std::pair<QRgb, int>>> waysOf(centres.size());
        auto way = [&](int c, QRgb rgb) {
            for (const auto& [known, w] : waysOf[size_t(c)])
                if (known == rgb)
                    return w;
            const int w = int(m_candidateOf.size());
            m_candidateOf.push_back(c);
            waysOf[size_t(c)].push_back({rgb, w});
            return w;
        };
        for (int p : pixels) {
            std::vector<int> by;
            const int x = p % width, y = p / width;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const auto it = index.find((y + dy) * width + x + dx);
                    if (it != index.end())
                        by.push_back(way(it->second, colour[size_t(p)]));
                }
            if (by.empty())
                continue;
            m_ways.push_back(std::move(by));
        }
    }

    // The kind of each candidate; `known` are dots for sure, in every explanation.
    std::vector<TDotImage::TKind> Run(const std::vector<int>& known) {
        const size_t n = m_centres.size();
        std::vector<TDotImage::TKind> kind(n, TDotImage::Overlap);
        // A known dot is there in one of its colours: a pixel of its own that some way of it
        // must explain.
        std::vector<std::vector<int>> elements = m_ways;
        for (int c : known) {
            kind[size_t(c)] = TDotImage::Forced;
            std::vector<int> own;
            for (size_t w = 0; w < m_candidateOf.size(); ++w)
                if (m_candidateOf[w] == c)
                    own.push_back(int(w));
            elements.push_back(std::move(own));
        }
        std::vector<uint8_t> sureWay(m_candidateOf.size(), 0);
        for (const std::vector<int>& by : elements)
            if (by.size() == 1) {
                sureWay[size_t(by.front())] = 1;
                kind[size_t(m_candidateOf[size_t(by.front())])] = TDotImage::Forced;
            }
        // The pixels no sure way explains, joined into parts by the candidates they share.
        std::vector<int> parent(n);
        for (size_t c = 0; c < n; ++c)
            parent[c] = int(c);
        auto root = [&](int c) {
            while (parent[size_t(c)] != c)
                c = parent[size_t(c)] = parent[size_t(parent[size_t(c)])];
            return c;
        };
        std::vector<size_t> open;
        for (size_t i = 0; i < elements.size(); ++i) {
            const std::vector<int>& by = elements[i];
            bool explained = false;
            for (int w : by)
                explained = explained || sureWay[size_t(w)];
            if (explained)
                continue;
            open.push_back(i);
            for (int w : by)
                parent[size_t(root(m_candidateOf[size_t(w)]))] =
                    root(m_candidateOf[size_t(by.front())]);
        }
        std::unordered_map<int, std::vector<size_t>> parts;
        for (size_t i : open)
            parts[root(m_candidateOf[size_t(elements[i].front())])].push_back(i);
        std::vector<int> localWay(m_candidateOf.size(), -1), localCandidate(n, -1);
        for (auto& [r, members] : parts) {
            std::vector<int> candidates, ways, candidateOf;
            std::vector<std::vector<int>> waysOf;
            for (size_t i : members) {
                std::vector<int> by;
                for (int w : elements[i]) {
                    if (localWay[size_t(w)] < 0) {
                        const int c = m_candidateOf[size_t(w)];
                        if (localCandidate[size_t(c)] < 0) {
                            localCandidate[size_t(c)] = int(candidates.size());
                            candidates.push_back(c);
                        }
                        localWay[size_t(w)] = int(ways.size());
                        ways.push_back(w);
                        candidateOf.push_back(localCandidate[size_t(c)]);
                    }
                    by.push_back(localWay[size_t(w)]);
                }
                waysOf.push_back(std::move(by));
            }
            TPartSearch search(std::move(waysOf), std::move(candidateOf));
            const bool done = search.Run();
            // Too tangled: every candidate of the part may be a dot.
            for (size_t c = 0; c < candidates.size(); ++c) {
                TDotImage::TKind& k = kind[size_t(candidates[c])];
                if (k != TDotImage::Forced)
                    k = !done                    ? TDotImage::Possible
                        : search.InEvery(int(c)) ? TDotImage::Forced
                        : search.InSome(int(c))  ? TDotImage::Possible
                                                 : TDotImage::Overlap;
            }
            for (int w : ways)
                localWay[size_t(w)] = -1;
            for (int c : candidates)
                localCandidate[size_t(c)] = -1;
        }
        CheckKnown(known, elements, kind);
        return kind;
    }

private:
    // The fewest ways that explain `members` of `elements` (-1 when the search gives up).
    int Fewest(const std::vector<std::vector<int>>& elements, const std::vector<size_t>& members) {
        std::unordered_map<int, int> local;
        std::vector<int> candidateOf;
        std::vector<std::vector<int>> ways;
        for (size_t i : members) {
            std::vector<int> by;
            for (int w : elements[i]) {
                const auto [it, fresh] = local.emplace(w, int(candidateOf.size()));
                if (fresh)
                    candidateOf.push_back(m_candidateOf[size_t(w)]);
                by.push_back(it->second);
            }
            ways.push_back(std::move(by));
        }
        TPartSearch search(std::move(ways), std::move(candidateOf));
        return search.Run() ? search.Cost() : -1;
    }

    // A known dot is borne out (stays Forced) unless the other dots, known or not, explain
    // the image as well without it: then it is an overlap, and its pixel most likely wrong.
    void CheckKnown(const std::vector<int>& known, const std::vector<std::vector<int>>& elements,
                    std::vector<TDotImage::TKind>& kind) {
        if (known.empty())
            return;
        const size_t pixels = m_ways.size();
        std::vector<std::vector<size_t>> elementsOf(m_candidateOf.size());
        std::vector<int> alone(m_candidateOf.size(), 0), aloneOnPixel(m_candidateOf.size(), 0);
        for (size_t i = 0; i < elements.size(); ++i) {
            for (int w : elements[i])
                elementsOf[size_t(w)].push_back(i);
            if (elements[i].size() == 1) {
                ++alone[size_t(elements[i].front())];
                aloneOnPixel[size_t(elements[i].front())] += i < pixels;
            }
        }
        std::vector<uint8_t> seen(elements.size(), 0);
        for (size_t k = 0; k < known.size(); ++k) {
            const size_t own = pixels + k;
            const std::vector<int>& ways = elements[own];
            bool needed = false;
            for (int w : ways)
                needed = needed || aloneOnPixel[size_t(w)] > 0;
            if (needed)
                continue;
            // The pixels that this dot's ways reach and no sure way of the others explains,
            // with all that the search would join to them.
            auto sure = [&](int w) {
                return alone[size_t(w)] - (ways.size() == 1 && ways.front() == w) > 0;
            };
            auto open = [&](size_t i) {
                for (int w : elements[i])
                    if (sure(w))
                        return false;
                return true;
            };
            std::vector<size_t> region;
            seen[own] = 1;
            for (int w : ways)
                for (size_t i : elementsOf[size_t(w)])
                    if (!seen[i] && open(i)) {
                        seen[i] = 1;
                        region.push_back(i);
                    }
            for (size_t r = 0; r < region.size(); ++r)
                for (int w : elements[region[r]])
                    for (size_t i : elementsOf[size_t(w)])
                        if (!seen[i] && open(i)) {
                            seen[i] = 1;
                            region.push_back(i);
                        }
            for (size_t i : region)
                seen[i] = 0;
            seen[own] = 0;
            if (region.empty()) {
                kind[size_t(known[k])] = TDotImage::Overlap;
                continue;
            }
            const int without = Fewest(elements, region);
            region.push_back(own);
            const int with = Fewest(elements, region);
            if (without >= 0 && with >= 0 && without < with)
                kind[size_t(known[k])] = TDotImage::Overlap;
        }
    }

    std::vector<int> m_centres, m_candidateOf;
    std::vector<std::vector<int>> m_ways;
};

} // namespace

void TDotImage::ClassifyBlob(const std::vector<int>& pixels, const std::vector<int>& centres,
                             const std::vector<uint8_t>& candidate, const std::vector<QRgb>& colour,
                             const std::vector<uint8_t>& known) {
    if (centres.empty())
        return;
    std::vector<int> knownHere;
    for (size_t c = 0; c < centres.size(); ++c)
        if (!known.empty() && known[size_t(centres[c])])
            knownHere.push_back(int(c));
    // A blob larger than any cluster of stations (an image in one colour, say) is not
    // searched: its parts alone would cost more than the whole fit.
    constexpr size_t kSearchPixels = 20000;
    if (pixels.size() <= kSearchPixels) {
        const std::vector<TKind> kind =
            TCoverSearch(m_width, pixels, centres, colour).Run(knownHere);
        for (size_t c = 0; c < centres.size(); ++c)
            m_kind[size_t(centres[c])] = kind[c];
        return;
    }
    // Too large: a candidate that alone covers some pixel is a dot; one whose block lies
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
    for (int c : knownHere)
        forced[size_t(c)] = 1;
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
