#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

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

    // With `known` dots (the centres of dots known to be there), every explanation holds them.
    explicit TDotImage(const QImage& image, const std::vector<QPoint>& known = {});
    // Several images of the same dots at other moments, read as one: a candidate is one on
    // enough of them (on two when there are three or more, so that a stray of one moment
    // drops out); forced when some image needs it, an overlap when some image explains it
    // away (colours that differ from image to image separate dots that merge on one).
    explicit TDotImage(const std::vector<TDotImage>& images);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsSet(int x, int y) const { return Inside(x, y) && m_set[Cell(x, y)]; }
    TKind Kind(int x, int y) const { return Inside(x, y) ? TKind(m_kind[Cell(x, y)]) : None; }
    bool IsCandidate(int x, int y) const { return Kind(x, y) != None; }
    int CandidateCount() const { return m_candidates; }
    // Pixels of a candidate's block in the colour of its centre: a dot drawn last shows 9,
    // the overlap of dots of other colours fewer.
    int Uniformity(int x, int y) const { return Inside(x, y) ? m_uniform[Cell(x, y)] : 0; }
    // On how many of the images read the pixel is a candidate.
    int Seen(int x, int y) const { return Inside(x, y) ? m_seen[Cell(x, y)] : 0; }
    int ImageCount() const { return m_images; }

    // Why the image cannot be a monitor map (most of it set, or hardly a dot on it); empty
    // when it can be one.
    QString NoMapReason() const;

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    void ClassifyBlob(const std::vector<int>& pixels, const std::vector<int>& centres,
                      const std::vector<uint8_t>& candidate, const std::vector<QRgb>& colour,
                      const std::vector<uint8_t>& known);
    size_t Cell(int x, int y) const { return size_t(y) * size_t(m_width) + size_t(x); }

    int m_width = 0;
    int m_height = 0;
    int m_candidates = 0;
    int m_images = 1;
    int64_t m_setPixels = 0;
    // Blobs of a few dots at most, each holding a candidate.
    int m_dotBlobs = 0;
    std::vector<uint8_t> m_set;
    std::vector<uint8_t> m_kind;
    std::vector<uint8_t> m_uniform;
    std::vector<uint8_t> m_seen;
};
