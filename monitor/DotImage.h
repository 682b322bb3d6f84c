#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

// The monitor image read as a set of 3x3 dots. A pixel is set when it differs from the
// image's top-right pixel; a candidate is a pixel whose whole 3x3 block is set. Where dots
// overlap, a blob holds more candidates than dots, so each blob is explained by the fewest
// dots that cover its pixels: a candidate in every such explanation is surely a dot (forced),
// one in some may be one (possible), one in none is most likely the overlap of others.
class TDotImage {
public:
    enum TKind : uint8_t { None, Overlap, Possible, Forced };

    explicit TDotImage(const QImage& image);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsSet(int x, int y) const { return Inside(x, y) && m_set[Cell(x, y)]; }
    TKind Kind(int x, int y) const { return Inside(x, y) ? TKind(m_kind[Cell(x, y)]) : None; }
    bool IsCandidate(int x, int y) const { return Kind(x, y) != None; }
    int CandidateCount() const { return m_candidates; }
    // Pixels of a candidate's block in the colour of its centre: a dot drawn last shows 9,
    // the overlap of dots of other colours fewer.
    int Uniformity(int x, int y) const { return Inside(x, y) ? m_uniform[Cell(x, y)] : 0; }

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    void ClassifyBlob(const std::vector<int>& pixels, const std::vector<int>& centres,
                      const std::vector<uint8_t>& candidate, const std::vector<QRgb>& colour);
    size_t Cell(int x, int y) const { return size_t(y) * size_t(m_width) + size_t(x); }

    int m_width = 0;
    int m_height = 0;
    int m_candidates = 0;
    std::vector<uint8_t> m_set;
    std::vector<uint8_t> m_kind;
    std::vector<uint8_t> m_uniform;
};
