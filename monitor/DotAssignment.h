#pragma once

#include "core/KData.h"
#include "monitor/DotImage.h"

#include <cstdint>
#include <limits>
#include <vector>

// The reach of the arrow pad: a dot lies at most this far from its station's pixel.
constexpr int kOffsetLimit = 2;

using TCost = int64_t;
constexpr TCost kInfinite = std::numeric_limits<TCost>::max() / 4;

// Costs in tenths of a nat of the model: a station is shown with its dot at an offset that is
// mostly 0 and rarely 2; a stray dot that belongs to no station is rare. Every option of a
// station carries kBase, so that no cost is negative.
constexpr TCost kBase = 60;
constexpr TCost kNotShown = 23;
constexpr TCost kConfident = 12;
// A station is marked when another choice costs the explanation less than this more: a wider
// margin than the one of the decisions, calibrated on the test images so that the review
// list holds most wrong stations and stays near three times as long as there are wrong ones.
constexpr TCost kMarkMargin = 20;
// A block pixel in another colour than the centre: the mark of an overlap rather than a dot.
constexpr TCost kMixedPixel = 4;
// A dot every pixel of which lies under the known dots of anchors: then the image says nothing
// for it, and a shown dot drawn wholly beneath others is rare (a few in a thousand).
constexpr TCost kHidden = 40;

TCost OffsetCost(int dx, int dy);

// What a dot that must be there saves when a station explains it, instead of a stray.
TCost KindBonus(TDotImage::TKind kind);

struct TEdge {
    int Candidate;
    int Dx, Dy; // from the current pixel
};

// Min-cost assignment of stations to candidates or to "not shown", by successive shortest
// paths with potentials. Nodes: stations, candidates, one "not shown" per station, the sink.
class TAssignment {
public:
    struct TStation {
        PKDataRec Spot;
        int BaseX, BaseY; // image pixel without offsets
        int CurX, CurY;   // image pixel now
        bool Enabled;
        TCost NotShown = kNotShown; // what "not shown" costs, by the station's network
        std::vector<TEdge> Edges;
    };
    struct TCandidate {
        int X, Y;
        TDotImage::TKind Kind;
        int Uniformity;
        bool Hidden = false; // every pixel under an anchor's dot
    };

    std::vector<TStation> Stations;
    std::vector<TCandidate> Candidates;
    // Assigned candidate of each station, kNone for "not shown", kFree before the solve.
    static constexpr int kFree = -1;
    static constexpr int kNone = -2;
    std::vector<int> StationMatch;
    std::vector<int> CandidateMatch;

    TCost Cost(int s, const TEdge& e) const {
        const TStation& st = Stations[size_t(s)];
        const TCost offset = (st.Enabled && e.Dx == 0 && e.Dy == 0) ? 0 : OffsetCost(e.Dx, e.Dy);
        const TCandidate& c = Candidates[size_t(e.Candidate)];
        return kBase + offset - KindBonus(c.Kind) + kMixedPixel * (9 - c.Uniformity) +
               (c.Hidden ? kHidden : 0);
    }
    TCost NoneCost(int s) const { return kBase + Stations[size_t(s)].NotShown; }

    void Solve();

private:
    int StationNode(int s) const { return s; }
    int CandNode(int c) const { return int(Stations.size()) + c; }
    int NoneNode(int s) const { return int(Stations.size() + Candidates.size()) + s; }
    int Sink() const { return int(2 * Stations.size() + Candidates.size()); }
    size_t NodeCount() const { return 2 * Stations.size() + Candidates.size() + 1; }

    // Calls f(next node, reduced cost) for every residual edge out of `node`.
    template <typename F> void Edges(int node, F&& f);
    // Dijkstra on reduced costs from `from` until `to` is settled. Returns the reduced
    // distance of `to` (kInfinite when not reached); m_touched lists the nodes whose distance
    // was set.
    TCost ShortestPath(int from, int to);
    void Augment(int s);

    std::vector<TCost> m_pi, m_dist;
    std::vector<int> m_parent, m_touched, m_settled;
};
