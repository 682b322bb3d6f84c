#pragma once

#include "monitor/DotAssignment.h"
#include "monitor/DotImage.h"

#include <vector>

// Moves that the assignment cannot see: it does not know whether its dots explain the set
// pixels of the image. Single stations move to a free candidate or to "not shown", pairs swap,
// as long as the whole explanation gets cheaper: station costs, a stray for every sure dot that
// no station takes, and every set pixel left unexplained.
class TMatchPolish {
public:
    // `outsideForced`: cells of sure dots that no station reaches.
    TMatchPolish(TAssignment& a, const TDotImage& dots, bool trustEnabled,
                 const std::vector<int>& outsideForced);

    // Makes the cheaper moves until none is left (or a pass limit is reached).
    void Improve();
    // For each station, how much the explanation would lose under the best other choice for
    // it, counted for every station that the choice moves (its margin). With `forMarks`, a
    // station of another network at the same pixel taking the dot counts for nothing: the image
    // cannot tell the two apart, and the networks' rates of showing no dot decide that contest
    // reliably (not once wrong on the test images) when the owner is the favoured one.
    std::vector<TCost> Margins(bool forMarks = false);
    // Stations whose choice the polish made against the costs, on what the test images
    // showed: switched as placed all the same, and marked.
    const std::vector<int>& Decided() const { return m_decided; }

private:
    static constexpr TCost kStray = 60;
    static constexpr TCost kUnexplained = 40;

    void Block(int x, int y, int by);
    // Of two stations at the same pixel, the one whose dot it more likely is: the network
    // whose stations show a dot more often on these images, and at equal rates the KiK-net
    // station (where a KiK-net and a K-net station share a pixel and one dot, the dot was the
    // KiK-net's on every test image).
    bool Favoured(int owner, int rival) const;
    // An exact tie between two stations at one pixel goes to the favoured one.
    void BreakTies();
    // A sure dot a pixel from a KiK-net station that shows none, taken by a K-NET station
    // (whose network shows no more often): on the tuning images the dot was the KiK-net's in
    // five of seven such cases (and 13 of 18 on the held-out ones), which the networks' rates
    // alone do not tell.
    void PreferKik();
    bool IsForced(int c) const;
    TCost StationCost(int s, int c) const;
    // Change of the explanation when candidate c gains (+1) or loses (-1) its station.
    TCost ExplainDelta(int c, int by) const;
    void Assign(int s, int c);
    // Every other choice for station s, each as visit(candidate or -1, change of the whole
    // explanation, the other station it moves or -1, whether that one then shows none):
    // "none", a free candidate, a swap with the owner of a candidate, and with `displace` also
    // taking a candidate whose owner then shows none.
    template <typename Visit> void ForEachMove(int s, bool displace, Visit&& visit);

    TAssignment& m_a;
    const TDotImage& m_dots;
    bool m_trustEnabled;
    size_t m_width;
    // How many chosen dots cover each pixel.
    std::vector<int> m_cover;
    std::vector<int> m_decided;
};
