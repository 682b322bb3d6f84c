#pragma once

#include "core/Calibration.h"
#include "core/KData.h"

#include <QImage>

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

// The calibration boxes under which the most active stations land on candidates of the image,
// searched near `start` (X0, Y0, X1, Y1 to 4 decimals, OFF_Y whole). The other boxes are kept.
// When no setting does better than `start`, the result is `start` itself.
struct TCalibrationFit {
    TCalibrationTexts Texts;
    int StartScore = 0;
    int Score = 0;
};
TCalibrationFit FitCalibration(const TKDataList& list, const TDotImage& dots,
                               const TCalibrationTexts& start, int kyoshinSite);

// What the matching decided for one active station.
struct TDotMatch {
    PKDataRec Spot = nullptr;
    int OffX = 0;
    int OffY = 0;
};
struct TDotMatching {
    // Stations given a dot with confidence, with the offsets of that dot.
    std::vector<TDotMatch> Matches;
    // Stations that got a dot in the best explanation, but one that another explanation of
    // nearly the same likelihood gives to someone else or to no one.
    std::vector<PKDataRec> Ambiguous;
};

// Explains the image as the dots of the active stations (each within the +-2 of its offsets,
// measured from its image pixel without offsets), stray dots and stations not shown, and
// matches dots to stations globally: no dot goes to two stations. Deterministic. With
// `trustEnabled`, a station switched on keeps its pixel unless the image clearly says
// otherwise (a loaded table's state may be the operator's); without it, as on a table just
// made, where detection only saw a full block at the computed pixel, its state counts for
// nothing. The matches point into `list`, for the caller to change.
TDotMatching MatchDots(TKDataList& list, const TDotImage& dots, int kyoshinSite, bool trustEnabled);
