#include "monitor/DotProgram.h"

#include "monitor/DotAssignment.h"
#include "monitor/SpotPixel.h"

#include <glpk.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace {

// Costs in nats; the results move little over a wide range of each (the dot's from 1 to 4,
// the unexplained pixel's from 5 to 10, the ownerless dot's on six images from 8 to 25).
constexpr double kDotCost = 2.5;
constexpr double kAbsent = 3.5065; // a dot missing from one image: -log 0.03
constexpr double kUnexplained = 10;
constexpr int kReach = kOffsetLimit;
constexpr int kOffsets = (2 * kReach + 1) * (2 * kReach + 1);
// A tangle that the branch and cut has not settled in this time keeps the matching's choices.
constexpr int kTimeLimitMs = 2000;
// A station the matching was not sure of is switched on where the program puts it on a sure dot
// and forcing it off costs this much.
constexpr double kSwitchMargin = 1.5;
// Dots that no station owns on images as the server shows them (a few per image at most).
constexpr double kUsualStrays = 10;

// A dot that no station owns: a stray, rarer the more images show it.
double OwnerlessCost(int images) {
    return 6.0 + 9.0 * double(std::clamp(images, 1, 6) - 1) / 5.0;
}

int OffsetIndex(int dx, int dy) {
    return (dy + kReach) * (2 * kReach + 1) + dx + kReach;
}

struct TCells {
    std::vector<uint8_t> Set, Full;
    std::vector<QRgb> Colour;
};

TCells ReadCells(const QImage& source, int width, int height) {
    const QImage image = source.format() == QImage::Format_ARGB32
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32);
    TCells c;
    const size_t n = size_t(width) * size_t(height);
    c.Set.assign(n, 0);
    c.Full.assign(n, 0);
    c.Colour.assign(n, 0);
    if (image.isNull())
        return c;
    const QRgb background = image.pixel(image.width() - 1, 0);
    for (int y = 0; y < std::min(height, image.height()); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < std::min(width, image.width()); ++x) {
            const size_t cell = size_t(y) * size_t(width) + size_t(x);
            c.Colour[cell] = row[x];
            c.Set[cell] = row[x] != background;
        }
    }
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x) {
            bool full = true;
            for (int dy = -1; dy <= 1 && full; ++dy)
                for (int dx = -1; dx <= 1 && full; ++dx)
                    full = c.Set[size_t(y + dy) * size_t(width) + size_t(x + dx)] != 0;
            c.Full[size_t(y) * size_t(width) + size_t(x)] = full;
        }
    return c;
}

struct TCandidate {
    int X, Y;
    uint32_t FullOn = 0; // images whose block is full here
    bool Taken = false;  // an anchor's dot
};

struct TStation {
    PKDataRec Spot;
    int BaseX, BaseY, CurX, CurY;
    bool Enabled;
    int Network;
    std::vector<int> Candidates;
};

struct TProblemDeleter {
    void operator()(glp_prob* p) const { glp_delete_prob(p); }
};
using TProblem = std::unique_ptr<glp_prob, TProblemDeleter>;

class TProgram {
public:
    TProgram(const std::vector<QImage>& images, const TDotImage& dots, TKDataList& list, int site,
             bool trust);
    // The offset law and the networks' rates of showing a dot, from each station's offset
    // ({99, 99} for none).
    void Learn(const TDotMatching& matching);
    // Each station's dot, as a candidate index, or -1 for none (-2 where its cluster failed),
    // and for each station on a dot that `wanted` asks for, what forcing it off costs in nats
    // (0 where the solver failed).
    using TWanted = std::function<bool(size_t station, int candidate)>;
    // Returns the number of dots that no station owns.
    int Solve(std::vector<int>& choice, const TWanted& wanted,
              std::vector<double>& offMargin) const;

    const std::vector<TStation>& Stations() const { return m_stations; }
    const TCandidate& Candidate(int c) const { return m_candidates[size_t(c)]; }

private:
    struct TCluster {
        std::vector<int> Candidates, Stations;
    };
    struct TBuilt {
        TProblem Lp;
        std::vector<std::vector<int>> X; // per station: its candidates' columns
        std::vector<int> None;           // per station: its "not shown" column
        std::vector<int> Ownerless;      // the free dots' "no owner" columns
        bool Relaxed = false;            // the relaxation's solution is the program's
    };

    size_t Cell(int x, int y) const { return size_t(y) * size_t(m_width) + size_t(x); }
    bool Inner(int x, int y) const {
        return x >= 1 && y >= 1 && x + 1 < m_width && y + 1 < m_height;
    }
    int Images() const { return int(m_cells.size()); }
    void FindClusters();
    TBuilt Build(const TCluster& cl) const;
    void AddPresence(const TCluster& cl, const std::vector<int>& dotColumn, glp_prob* lp,
                     std::vector<int>& ia, std::vector<int>& ja, std::vector<double>& ar) const;
    static bool Run(TBuilt& b);
    static double Objective(const TBuilt& b);

    int m_width, m_height;
    std::vector<TCells> m_cells;
    std::vector<TCandidate> m_candidates;
    std::vector<int> m_candidateAt;
    std::vector<TStation> m_stations;
    std::vector<TCluster> m_clusters;
    std::array<std::array<double, kOffsets>, 3> m_offsetCost{};
    std::array<double, 3> m_shown{};
};

TProgram::TProgram(const std::vector<QImage>& images, const TDotImage& dots, TKDataList& list,
                   int site, bool trust)
    : m_width(dots.Width()), m_height(dots.Height()) {
    for (const QImage& image : images)
        m_cells.push_back(ReadCells(image, m_width, m_height));
    // A block full on two images at least (on the one, when there is one), as the reading asks.
    const int need = Images() >= 2 ? 2 : 1;
    m_candidateAt.assign(size_t(m_width) * size_t(m_height), -1);
    for (int y = 1; y + 1 < m_height; ++y)
        for (int x = 1; x + 1 < m_width; ++x) {
            TCandidate c{x, y};
            int on = 0;
            for (int i = 0; i < Images(); ++i)
                if (m_cells[size_t(i)].Full[Cell(x, y)]) {
                    c.FullOn |= 1u << i;
                    ++on;
                }
            if (on < need)
                continue;
            m_candidateAt[Cell(x, y)] = int(m_candidates.size());
            m_candidates.push_back(c);
        }
    for (auto* spot : list) {
        if (!spot->Active || !IsAnchor(*spot, dots, site))
            continue;
        const TImagePixel p = PixelOf(*spot, dots, site);
        if (spot->Enabled && Inner(p.X, p.Y) && m_candidateAt[Cell(p.X, p.Y)] >= 0)
            m_candidates[size_t(m_candidateAt[Cell(p.X, p.Y)])].Taken = true;
    }
    for (auto* spot : list) {
        if (!spot->Active || IsAnchor(*spot, dots, site))
            continue;
        const TImagePixel p = PixelOf(*spot, dots, site);
        TStation st{spot,
                    p.BaseX,
                    p.BaseY,
                    p.X,
                    p.Y,
                    trust && spot->Enabled,
                    std::clamp(int(spot->KMType), 0, 2),
                    {}};
        for (int dy = -kReach; dy <= kReach; ++dy)
            for (int dx = -kReach; dx <= kReach; ++dx) {
                const int x = st.BaseX + dx, y = st.BaseY + dy;
                if (!Inner(x, y))
                    continue;
                const int c = m_candidateAt[Cell(x, y)];
                if (c >= 0 && !m_candidates[size_t(c)].Taken)
                    st.Candidates.push_back(c);
            }
        m_stations.push_back(std::move(st));
    }
    FindClusters();
}

void TProgram::FindClusters() {
    std::vector<int> parent(m_candidates.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int c) {
        while (parent[size_t(c)] != c)
            c = parent[size_t(c)] = parent[size_t(parent[size_t(c)])];
        return c;
    };
    // Dots whose blocks share a pixel explain each other's pixels; a station joins its dots.
    for (size_t c = 0; c < m_candidates.size(); ++c) {
        const TCandidate& k = m_candidates[c];
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (Inner(k.X + dx, k.Y + dy) && m_candidateAt[Cell(k.X + dx, k.Y + dy)] >= 0)
                    parent[size_t(root(int(c)))] = root(m_candidateAt[Cell(k.X + dx, k.Y + dy)]);
    }
    for (const TStation& st : m_stations)
        for (size_t i = 1; i < st.Candidates.size(); ++i)
            parent[size_t(root(st.Candidates[0]))] = root(st.Candidates[i]);
    std::unordered_map<int, size_t> clusterOf;
    for (size_t s = 0; s < m_stations.size(); ++s) {
        if (m_stations[s].Candidates.empty())
            continue;
        const auto [it, fresh] =
            clusterOf.emplace(root(m_stations[s].Candidates[0]), m_clusters.size());
        if (fresh)
            m_clusters.emplace_back();
        m_clusters[it->second].Stations.push_back(int(s));
    }
    for (size_t c = 0; c < m_candidates.size(); ++c) {
        const auto it = clusterOf.find(root(int(c)));
        if (it != clusterOf.end())
            m_clusters[it->second].Candidates.push_back(int(c));
    }
}

void TProgram::Learn(const TDotMatching& matching) {
    std::unordered_map<PKDataRec, std::pair<int, int>> offsetOf;
    for (const TDotMatch& m : matching.Matches)
        offsetOf[m.Spot] = {m.OffX, m.OffY};
    std::array<std::array<double, kOffsets>, 3> counts{};
    for (auto& c : counts)
        c.fill(1.0); // a station at every offset to begin with
    std::array<double, 3> shown{}, all{};
    for (const TStation& st : m_stations) {
        const size_t n = size_t(st.Network);
        all[n] += 1;
        const auto it = offsetOf.find(st.Spot);
        if (it == offsetOf.end() || std::abs(it->second.first) > kReach ||
            std::abs(it->second.second) > kReach)
            continue;
        shown[n] += 1;
        counts[n][size_t(OffsetIndex(it->second.first, it->second.second))] += 1;
    }
    for (size_t n = 0; n < 3; ++n) {
        const double total = std::accumulate(counts[n].begin(), counts[n].end(), 0.0);
        for (size_t i = 0; i < size_t(kOffsets); ++i)
            m_offsetCost[n][i] = -std::log(counts[n][i] / total);
        m_shown[n] = std::clamp((shown[n] + 0.5) / (all[n] + 1.0), 0.02, 0.995);
    }
}

// Presence of each dot on each image where its block is full, in one of its block's colours
// (its centre may lie under a later dot), and the rows that ask every set pixel to be explained.
void TProgram::AddPresence(const TCluster& cl, const std::vector<int>& dotColumn, glp_prob* lp,
                           std::vector<int>& ia, std::vector<int>& ja,
                           std::vector<double>& ar) const {
    auto put = [&](int i, int j, double v) {
        ia.push_back(i);
        ja.push_back(j);
        ar.push_back(v);
    };
    // Per pixel of an image: the presence columns that explain it.
    std::unordered_map<int64_t, std::vector<int>> cover;
    const int64_t plane = int64_t(m_width) * int64_t(m_height);
    for (size_t k = 0; k < cl.Candidates.size(); ++k) {
        const TCandidate& c = m_candidates[size_t(cl.Candidates[k])];
        for (int i = 0; i < Images(); ++i) {
            if (((c.FullOn >> i) & 1u) == 0)
                continue;
            const TCells& cells = m_cells[size_t(i)];
            std::array<QRgb, 9> colours{};
            size_t distinct = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QRgb v = cells.Colour[Cell(c.X + dx, c.Y + dy)];
                    if (std::find(colours.begin(), colours.begin() + long(distinct), v) ==
                        colours.begin() + long(distinct))
                        colours[distinct++] = v;
                }
            const int once = glp_add_rows(lp, 1);
            glp_set_row_bnds(lp, once, GLP_UP, 0, 0);
            put(once, dotColumn[k], -1);
            for (size_t n = 0; n < distinct; ++n) {
                const int p = glp_add_cols(lp, 1);
                glp_set_col_kind(lp, p, GLP_BV);
                glp_set_obj_coef(lp, p, -kAbsent);
                put(once, p, 1);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const size_t q = Cell(c.X + dx, c.Y + dy);
                        if (cells.Colour[q] == colours[n])
                            cover[int64_t(i) * plane + int64_t(q)].push_back(p);
                    }
            }
        }
    }
    // Pixels that the same dots explain are one row, each unexplained one counted.
    std::map<std::vector<int>, int> alike;
    for (auto& [key, by] : cover) {
        std::sort(by.begin(), by.end());
        ++alike[by];
    }
    for (const auto& [by, count] : alike) {
        const int r = glp_add_rows(lp, 1);
        glp_set_row_bnds(lp, r, GLP_LO, 1, 0);
        for (int p : by)
            put(r, p, 1);
        const int u = glp_add_cols(lp, 1);
        glp_set_col_bnds(lp, u, GLP_DB, 0, 1);
        glp_set_obj_coef(lp, u, kUnexplained * count);
        put(r, u, 1);
    }
}

TProgram::TBuilt TProgram::Build(const TCluster& cl) const {
    TBuilt b;
    b.Lp.reset(glp_create_prob());
    glp_prob* lp = b.Lp.get();
    glp_set_obj_dir(lp, GLP_MIN);
    std::vector<int> ia{0}, ja{0};
    std::vector<double> ar{0};
    auto column = [&](double cost, bool binary) {
        const int j = glp_add_cols(lp, 1);
        if (binary)
            glp_set_col_kind(lp, j, GLP_BV);
        else
            glp_set_col_bnds(lp, j, GLP_DB, 0, 1);
        glp_set_obj_coef(lp, j, cost);
        return j;
    };
    auto row = [&](int type, double lo, double hi) {
        const int i = glp_add_rows(lp, 1);
        glp_set_row_bnds(lp, i, type, lo, hi);
        return i;
    };
    auto put = [&](int i, int j, double v) {
        ia.push_back(i);
        ja.push_back(j);
        ar.push_back(v);
    };
    // Each dot: chosen or not; when chosen, owned by one station or by none.
    std::unordered_map<int, int> ownRow;
    std::vector<int> dotColumn(cl.Candidates.size());
    for (size_t k = 0; k < cl.Candidates.size(); ++k) {
        const TCandidate& c = m_candidates[size_t(cl.Candidates[k])];
        dotColumn[k] = column(kDotCost + kAbsent * Images(), true);
        const int ownerless = column(c.Taken ? 0 : OwnerlessCost(Images()), false);
        if (!c.Taken)
            b.Ownerless.push_back(ownerless);
        if (c.Taken) {
            glp_set_col_bnds(lp, dotColumn[k], GLP_FX, 1, 1);
            glp_set_col_bnds(lp, ownerless, GLP_FX, 1, 1);
        }
        const int r = row(GLP_FX, 0, 0);
        put(r, ownerless, 1);
        put(r, dotColumn[k], -1);
        ownRow[cl.Candidates[k]] = r;
    }
    AddPresence(cl, dotColumn, lp, ia, ja, ar);
    // Each station: one of its dots, or none.
    b.X.resize(cl.Stations.size());
    b.None.resize(cl.Stations.size());
    for (size_t j = 0; j < cl.Stations.size(); ++j) {
        const TStation& st = m_stations[size_t(cl.Stations[j])];
        const double shown = m_shown[size_t(st.Network)];
        const int r = row(GLP_FX, 1, 1);
        b.None[j] = column(-std::log(1 - shown), true);
        put(r, b.None[j], 1);
        for (int c : st.Candidates) {
            const TCandidate& k = m_candidates[size_t(c)];
            const bool kept = st.Enabled && k.X == st.CurX && k.Y == st.CurY;
            const double offset =
                kept ? 0
                     : m_offsetCost[size_t(st.Network)]
                                   [size_t(OffsetIndex(k.X - st.BaseX, k.Y - st.BaseY))];
            const int x = column(offset - std::log(shown), true);
            b.X[j].push_back(x);
            put(r, x, 1);
            put(ownRow.at(c), x, 1);
        }
    }
    glp_load_matrix(lp, int(ia.size()) - 1, ia.data(), ja.data(), ar.data());
    return b;
}

bool TProgram::Run(TBuilt& b) {
    glp_prob* lp = b.Lp.get();
    b.Relaxed = false;
    // Most clusters' relaxation is integral already: the branch and cut only for the rest.
    glp_smcp simplex;
    glp_init_smcp(&simplex);
    simplex.msg_lev = GLP_MSG_OFF;
    if (glp_simplex(lp, &simplex) == 0 && glp_get_status(lp) == GLP_OPT) {
        bool integral = true;
        const int n = glp_get_num_cols(lp);
        for (int j = 1; j <= n && integral; ++j) {
            const double v = glp_get_col_prim(lp, j);
            integral = glp_get_col_kind(lp, j) == GLP_CV || std::abs(v - std::round(v)) < 1e-7;
        }
        if (integral) {
            b.Relaxed = true;
            return true;
        }
    }
    glp_iocp parm;
    glp_init_iocp(&parm);
    parm.presolve = GLP_ON;
    parm.msg_lev = GLP_MSG_OFF;
    parm.tm_lim = kTimeLimitMs;
    const int ret = glp_intopt(lp, &parm);
    const int status = glp_mip_status(lp);
    return ret == 0 && (status == GLP_OPT || status == GLP_FEAS);
}

double TProgram::Objective(const TBuilt& b) {
    return b.Relaxed ? glp_get_obj_val(b.Lp.get()) : glp_mip_obj_val(b.Lp.get());
}

int TProgram::Solve(std::vector<int>& choice, const TWanted& wanted,
                    std::vector<double>& offMargin) const {
    int strays = 0;
    choice.assign(m_stations.size(), -1);
    offMargin.assign(m_stations.size(), 0);
    for (const TCluster& cl : m_clusters) {
        TBuilt b = Build(cl);
        if (!Run(b)) {
            for (int s : cl.Stations)
                choice[size_t(s)] = -2;
            continue;
        }
        const double best = Objective(b);
        for (int col : b.Ownerless)
            strays += (b.Relaxed ? glp_get_col_prim(b.Lp.get(), col)
                                 : glp_mip_col_val(b.Lp.get(), col)) > 0.5;
        for (size_t j = 0; j < cl.Stations.size(); ++j) {
            const TStation& st = m_stations[size_t(cl.Stations[j])];
            for (size_t e = 0; e < b.X[j].size(); ++e) {
                const double v = b.Relaxed ? glp_get_col_prim(b.Lp.get(), b.X[j][e])
                                           : glp_mip_col_val(b.Lp.get(), b.X[j][e]);
                if (v > 0.5)
                    choice[size_t(cl.Stations[j])] = st.Candidates[e];
            }
        }
        // The cluster solved again with the station forced off, from the last basis.
        for (size_t j = 0; j < cl.Stations.size(); ++j) {
            const size_t s = size_t(cl.Stations[j]);
            if (choice[s] < 0 || !wanted(s, choice[s]))
                continue;
            glp_set_col_bnds(b.Lp.get(), b.None[j], GLP_FX, 1, 1);
            if (Run(b))
                offMargin[s] = std::max(0.0, Objective(b) - best);
            glp_set_col_bnds(b.Lp.get(), b.None[j], GLP_DB, 0, 1);
        }
    }
    return strays;
}

} // namespace

bool PlaceByProgram(TKDataList& list, const std::vector<QImage>& images, const TDotImage& dots,
                    int kyoshinSite, bool trustEnabled, TDotMatching& matching) {
    if (images.empty() || images.size() > 32)
        return false;
    glp_term_out(GLP_OFF);
    TProgram program(images, dots, list, kyoshinSite, trustEnabled);
    program.Learn(matching);
    std::unordered_map<PKDataRec, size_t> matchOf;
    for (size_t i = 0; i < matching.Matches.size(); ++i)
        matchOf[matching.Matches[i].Spot] = i;
    auto todayOf = [&](size_t s) -> TDotMatch* {
        const auto it = matchOf.find(program.Stations()[s].Spot);
        return it == matchOf.end() ? nullptr : &matching.Matches[it->second];
    };
    // Only where the matching was not sure may the program's margin switch a station on.
    auto wanted = [&](size_t s, int c) {
        const TDotMatch* today = todayOf(s);
        return today && !today->Sure &&
               dots.Kind(program.Candidate(c).X, program.Candidate(c).Y) == TDotImage::Forced;
    };
    std::vector<int> choice;
    std::vector<double> offMargin;
    const int strays = program.Solve(choice, wanted, offMargin);
    // The program prices a dot without an owner as a rare stray: where the images show many,
    // a lone dot says less, and the margin must be wider.
    const double switchAt =
        kSwitchMargin + 2.0 * std::max(0.0, std::log(double(strays) / kUsualStrays));
    std::unordered_set<PKDataRec> marked(matching.Ambiguous.begin(), matching.Ambiguous.end());
    std::unordered_set<PKDataRec> moved;
    for (size_t s = 0; s < program.Stations().size(); ++s) {
        const TStation& st = program.Stations()[s];
        TDotMatch* today = todayOf(s);
        // A cluster the solver failed on keeps the matching's choices.
        if (choice[s] == -2)
            continue;
        if (choice[s] < 0) {
            if (!today)
                continue;
            today->Sure = false;
        } else {
            const TCandidate& c = program.Candidate(choice[s]);
            const int offX = c.X - st.BaseX, offY = c.Y - st.BaseY;
            const bool sure = offMargin[s] >= switchAt;
            if (today && today->OffX == offX && today->OffY == offY) {
                today->Sure = today->Sure || sure;
                continue;
            }
            if (today) {
                today->OffX = offX;
                today->OffY = offY;
                today->Sure = today->Sure || sure;
            } else {
                matching.Matches.push_back({st.Spot, offX, offY, sure});
            }
        }
        moved.insert(st.Spot);
        if (!marked.count(st.Spot)) {
            matching.Ambiguous.push_back(st.Spot);
            matching.AmbiguousMargins.push_back(0);
        } else {
            const size_t at =
                size_t(std::find(matching.Ambiguous.begin(), matching.Ambiguous.end(), st.Spot) -
                       matching.Ambiguous.begin());
            matching.AmbiguousMargins[at] = 0;
        }
    }
    // A station the program places is no longer one that surely shows none.
    matching.NotShown.erase(std::remove_if(matching.NotShown.begin(), matching.NotShown.end(),
                                           [&](PKDataRec p) { return moved.count(p) != 0; }),
                            matching.NotShown.end());
    return true;
}
