#include "monitor/DotImage.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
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
        int seen = 0;
        bool forced = false, overlap = false;
        uint8_t uniform = 0, set = 0;
        for (const TDotImage& i : images) {
            if (i.m_width != m_width || i.m_height != m_height)
                continue;
            set |= i.m_set[c];
            seen += i.m_seen[c];
            forced = forced || i.m_kind[c] == Forced;
            overlap = overlap || i.m_kind[c] == Overlap;
            uniform = std::max(uniform, i.m_uniform[c]);
        }
        // The dots are the same on every image, so an explanation holds on all of them: a
        // candidate that some image needs is a dot, one that some image explains without it
        // is an overlap.
        const uint8_t kind = forced ? Forced : overlap ? Overlap : Possible;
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
        return QStringLiteral("the image is empty");
    // The monitor draws its dots on a background of one colour: some 10 % of the map.
    if (2 * m_setPixels > cells)
        return QStringLiteral("%1 % of its pixels differ from the background, so it is no monitor "
                              "map of dots")
            .arg(100 * m_setPixels / cells);
    constexpr int kFewestDots = 50;
    if (m_dotBlobs < kFewestDots)
        return QStringLiteral("it shows %1 dots, too few for a monitor map").arg(m_dotBlobs);
    return QString();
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

    // `known`: candidates that are dots for sure, in every explanation.
    bool Run(const std::vector<int>& known) {
        m_cover.assign(m_pixels.size(), 0);
        m_best = int(m_centres.size()) + 1;
        m_inAll.assign(m_centres.size(), 1);
        m_inSome.assign(m_centres.size(), 0);
        m_barredFlag.assign(m_centres.size(), 0);
        for (int c : known) {
            m_chosen.push_back(c);
            Add(c, 1);
        }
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
                             const std::vector<uint8_t>& candidate, const std::vector<QRgb>& colour,
                             const std::vector<uint8_t>& known) {
    if (centres.empty())
        return;
    std::vector<int> knownHere;
    for (size_t c = 0; c < centres.size(); ++c)
        if (!known.empty() && known[size_t(centres[c])])
            knownHere.push_back(int(c));
    // A blob larger than any cluster of stations (an image in one colour, say) is not
    // searched: its bound alone would cost more than the whole fit.
    constexpr size_t kSearchPixels = 4000;
    std::optional<TCoverSearch> search;
    if (pixels.size() <= kSearchPixels)
        search.emplace(m_width, pixels, centres, colour);
    if (search && search->Run(knownHere)) {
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
