// Prints how close the new-table road, and "自動補正" after it, bring the demo table to the
// true dots of image variants made from tests/data/dot-pixels.csv.
//   varnelo-fit-measure [--site 1|2|3 ...] [--limits] [--why [--pictures]] [--blobs N] [--oracle]
//                       [--case variants|import|reedit|images|stale|update|goals|tuning|heldout|
//                               fresh]
// (default: sites 1 and 3, every case)
// The goals cases also give the reading of the images against the true dots; --blobs N draws
// the first N dots it misreads, --oracle draws each one-image case's dots in colours of their
// own (how far the matching gets when the colours leave nothing to guess).
// --limits also counts the shown stations that no reading of the image alone can place:
// their dot is out of reach, or the image would look the same if another station owned it.
// import: a public table of the dots with 10 % of the stations left out, imported, then
// fitted. reedit: a saved fit re-opened, stations moved and switched by hand, fitted again.
// images: six images of one quiet period, from scratch. stale: an older public table (pixels
// 1-2 px off, stations with and without a pixel) imported and fitted, and the right one.
// fresh: image sets, an import and stale tables of seeds that no tuning has looked at.
// update: last month's table (5 % of today's stations missing, four since gone, six moved by
// 130 m; true pixels, edited by hand) brought to today's lists, then fitted.
// Every case gives the review queue's length and the wrong stations it leaves out (silent).

#include "FitImages.h"
#include "NullView.h"
#include "core/SpotFiles.h"
#include "core/TextFile.h"
#include "model/TVarneloModel.h"
#include "monitor/AutoFit.h"
#include "render/ReviewQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

#include <map>
#include <random>
#include <set>

namespace {

// Draws images with known dots from the demo, runs the model's import, update or fit on them in
// temporary directories, and prints how the resulting table compares with the truth. A case
// function hands its own copy of the true dots to the image maker and then measures against that
// same copy. main picks the cases per site and sets the g_ flags, which switch on extra
// diagnostics inside them. Truth pixels are display pixels, so a station's row gets
// DisplayRowShift added before the two are compared.
QString Figures(const TFitFigures& f) {
    return QStringLiteral(
               "exact %1 %  recall %2 %  precision %3 %  \"!\" %4 (of %5 wrong, %6 marked)")
        .arg(f.ExactRate(), 6, 'f', 2)
        .arg(f.Recall(), 6, 'f', 2)
        .arg(f.Precision(), 6, 'f', 2)
        .arg(f.Doubt)
        .arg(f.Wrong)
        .arg(f.WrongMarked);
}
// The review queue after a fit, the wrong stations it does not hold, and how many of those it
// holds come in its first half (the queue puts the likeliest wrong first).
QString QueueFigures(const TVarneloModel& model, const std::vector<TDotTruth>& truth) {
    std::vector<int> wrong;
    // The figures that MeasureFit returns are dropped here; the call is made for the table indices
    // of the wrong stations, which it puts into `wrong`.
    MeasureFit(model.Table().Spots(), truth, model.FKyoshinSite(), &wrong);
    const std::vector<TReviewItem> queue = model.ReviewItems();
    std::set<int> listed, firstHalf;
    for (size_t i = 0; i < queue.size(); ++i) {
        listed.insert(queue[i].Index);
        // An odd queue gives its middle entry to the first half: of 5 items, those at i = 0, 1 and
        // 2 count.
        if (2 * i < queue.size())
            firstHalf.insert(queue[i].Index);
    }
    int silent = 0, early = 0;
    for (int w : wrong) {
        // The comparisons add 0 or 1. A silent station cannot also be early, because firstHalf is
        // a subset of listed; that is why the last figure is given out of the wrong stations less
        // the silent ones.
        silent += !listed.count(w);
        early += firstHalf.count(w) != 0;
    }
    // The goal allows three entries per wrong station and 20 more: with 10 wrong stations the
    // queue may hold 50.
    return QStringLiteral("queue %1 (goal <= %2), silent %3; wrong in its first half %4 of %5")
        .arg(queue.size())
        .arg(3 * wrong.size() + 20)
        .arg(silent)
        .arg(early)
        .arg(wrong.size() - size_t(silent));
}

// A nearness order like the fit's prior: fewer steps first, a diagonal before two straight.
int Steps(int dx, int dy) {
    // One straight step costs 2, a diagonal 2 * 2 - 1 = 3, two straight steps 4 and the corner (2,
    // 2) costs 7. More than two pixels off on either axis costs 1000, which the callers treat as
    // out of reach.
    return std::abs(dx) > 2 || std::abs(dy) > 2 ? 1000
                                                : 2 * (std::abs(dx) + std::abs(dy)) - (dx && dy);
}

// Counts of shown stations by what stands in the way of placing them. A station can count both as
// NotShownRival and as Swap, yet adds one to Any. One that is out of reach skips the search for
// rivals, so it adds to OutOfReach and Any alone.
struct TLimits {
    int OutOfReach = 0;
    int NotShownRival = 0; // a not-shown station within reach is at least as near the dot
    int Swap = 0;          // two shown stations would be at least as near each other's dot
    int Any = 0;
};

// Counted on the table's own pixels (after the fit's calibration), against the truth.
TLimits MeasureLimits(const TKDataList& list, const std::vector<TDotTruth>& truth, int site) {
    // An active station at its computed pixel in display rows, with its true dot, or null when the
    // truth has none for it.
    struct TSt {
        int X, Y;
        const TDotTruth* Dot;
    };
    std::vector<TSt> st;
    std::set<const TDotTruth*> used;
    for (auto* spot : list) {
        if (!spot->Active)
            continue;
        const TDotTruth* dot = nullptr;
        // A truth entry is given to one station at most, through `used`. Two stations of the same
        // type with the same coordinate texts therefore take separate entries in table order, and
        // once the entries run out the next such station counts as not shown.
        for (const TDotTruth& d : truth)
            if (!used.count(&d) && d.Kind == spot->KMType && d.SKeido == spot->SKeido &&
                d.SIdo == spot->SIdo) {
                dot = &d;
                break;
            }
        if (dot)
            used.insert(dot);
        // The fitted offsets are left out on purpose of the measure: what counts is how far the
        // dots lie from the computed pixels, not where the fit put the stations.
        st.push_back({spot->XPos, spot->YPos + DisplayRowShift(*spot, site), dot});
    }
    TLimits l;
    for (size_t i = 0; i < st.size(); ++i) {
        const TDotTruth* d = st[i].Dot;
        if (!d)
            continue;
        // The cost of the right placement, from the station's computed pixel to its own dot. The
        // costs of its competitors below are held against this one.
        const int own = Steps(d->X - st[i].X, d->Y - st[i].Y);
        bool out = own >= 1000, rival = false, swap = false;
        for (size_t j = 0; j < st.size() && !out; ++j) {
            // A station takes part as a competitor when its computed pixel lies within two pixels
            // of this dot on both axes; others could not be placed on it.
            if (j == i || std::abs(st[j].X - d->X) > 2 || std::abs(st[j].Y - d->Y) > 2)
                continue;
            const int other = Steps(d->X - st[j].X, d->Y - st[j].Y);
            // A tie counts as a rival too, since equal costs do not tell which of the two stations
            // owns the dot.
            if (!st[j].Dot)
                rival = rival || other <= own;
            else {
                const TDotTruth* e = st[j].Dot;
                const int back = Steps(e->X - st[i].X, e->Y - st[i].Y);
                // Compares both stations on each other's dots with both on their own. Stations at
                // x = 10 and 11 with dots at 11 and 12 cost 2 + 2 = 4 when right and 4 + 0 = 4
                // when swapped, so this counts as a swap. The test on `back` is needed because the
                // right side can itself hold 1000, which would let an unreachable swap pass.
                swap = swap ||
                       (back < 1000 && other + back <= own + Steps(e->X - st[j].X, e->Y - st[j].Y));
            }
        }
        l.OutOfReach += out;
        l.NotShownRival += rival;
        l.Swap += swap;
        l.Any += out || rival || swap;
    }
    return l;
}
// The spots before a fit, how long the fit took and its figures.
struct TTimedFit {
    // Copies in table order: callers compare Before[i] with Table()[i] after the fit, so they
    // depend on the fit keeping the order and number of the records.
    std::vector<TKDataRec> Before;
    qint64 Ms = 0;
    TFitFigures Fit;
};

TTimedFit TimedFit(TVarneloModel& model, const std::vector<TDotTruth>& truth) {
    TTimedFit t;
    for (auto* r : model.Table())
        t.Before.push_back(*r);
    // The clock starts after the copying and is read before the measuring, so Ms covers AutoFit
    // alone.
    QElapsedTimer timer;
    timer.start();
    model.AutoFit();
    t.Ms = timer.elapsed();
    t.Fit = MeasureFit(model.Table().Spots(), truth, model.FKyoshinSite());
    return t;
}

// The fit changed the spot's place or state.
bool Changed(const TKDataRec& after, const TKDataRec& before) {
    // Computed pixel and offset are compared apart, not as a sum. A station that goes from XPos
    // 100, OffX 1 to XPos 101, OffX 0 still shows at 101 but counts as changed.
    return after.XPos != before.XPos || after.YPos != before.YPos || after.OffX != before.OffX ||
           after.OffY != before.OffY || after.Enabled != before.Enabled;
}

struct TOperatorCheck {
    // Stations whose pixel source was the operator before the fit.
    int Touched = 0;
    int MovedSilently = 0; // changed by the fit without a "!"
};

QString Header(int site, const QString& name, const TFitFigures& f) {
    return QStringLiteral("site %1, %2 (%3 shown)\n").arg(site).arg(name).arg(f.Shown);
}

// Set from --misses. ImportCase and FreshFit then add the listing of Misses to their output.
bool g_misses = false;
// Declared ahead of its definition because ImportCase calls it.
QString Misses(const TVarneloModel& model, const std::vector<TDotTruth>& truth,
               const std::vector<QImage>& images);

// Makes a new table, imports a public table that lacks 10 % of the dots, and fits the result. The
// figures are taken on both sides of the fit, so the output tells what the import brought from
// what the fit added.
void ImportCase(QTextStream& out, const QImage& demo, const std::vector<TDotTruth>& all, int site,
                const TImageVariant& variant = StandardVariants()[0], unsigned seed = 7) {
    QTemporaryDir dir;
    std::vector<TDotTruth> truth = all;
    const QImage img = MakeVariantImage(demo, truth, variant);
    img.save(dir.filePath("variant.png"), "PNG");
    MakeFitDir(dir.path(), dir.filePath("variant.png"));
    QFile json(dir.filePath("public.json"));
    json.open(QIODevice::WriteOnly);
    // The last argument is the site counted from 0: site 1, 2 or 3 of the command line becomes 0,
    // 1 or 2.
    json.write(PublicTableOf(truth, 0.10, seed, site == 3 ? 2 : site - 1));
    json.close();
    TSilentView view;
    TVarneloModel model(view, dir.path());
    model.Create();
    model.SetSiteButton(site - 1);
    model.CreateDat();
    model.ImportPublicTable(dir.filePath("public.json"));
    // The view keeps just its last message, so the text of the import is copied before a later
    // message takes its place.
    const QString imported = view.Last;
    const TFitFigures before = MeasureFit(model.Table().Spots(), truth, model.FKyoshinSite());
    // The bindings follow the order of TTimedFit's fields: the records before the fit, the
    // milliseconds, the figures.
    const auto [kept, ms, fit] = TimedFit(model, truth);
    int publicMoved = 0, publicCount = 0;
    for (int i = 0; i < model.Table().Count(); ++i) {
        const TKDataRec& r = *model.Table()[i];
        const TKDataRec& b = kept[size_t(i)];
        // The source is read from the copy made before the fit, so a station counts as imported
        // whatever the fit does to its record.
        if (b.PixelSource != psPublicTable)
            continue;
        ++publicCount;
        publicMoved += Changed(r, b);
    }
    out << Header(site, "import of 90 % + fit", fit) << "  " << imported << "\n"
        << "  import: " << Figures(before) << "\n"
        << "  fit:    " << Figures(fit) << "  " << ms << " ms\n"
        << "  " << view.Last << "\n"
        << "  imported stations moved by the fit: " << publicMoved << " of " << publicCount << "\n"
        << "  " << QueueFigures(model, truth) << " (goal silent <= 1)\n";
    // Misses starts its text with a newline to end a caller's open line. The line is already ended
    // here, so mid(1) drops that character.
    if (g_misses)
        out << Misses(model, truth, {img}).mid(1);
}

// A model on a new table of the demo's lists, with the image of `dir`.
std::unique_ptr<TVarneloModel> NewTable(IFormView& view, const QString& dir, int site) {
    // The site is chosen before CreateDat, so that the new table is made for that site and its
    // image. SetSiteButton counts from 0, hence the site less one.
    auto model = std::make_unique<TVarneloModel>(view, dir);
    model->Create();
    model->SetSiteButton(site - 1);
    model->CreateDat();
    return model;
}

// The stale public table imported and fitted, then the right one on the same image. The
// image and the table's seed are given: the held-out ones were never tuned on.
void StaleCase(QTextStream& out, const QImage& demo, const std::vector<TDotTruth>& all, int site,
               const TImageVariant& variant, const TStaleTable& stale, const char* set) {
    QTemporaryDir dir;
    std::vector<TDotTruth> truth = all;
    const QImage img = MakeVariantImage(demo, truth, variant);
    img.save(dir.filePath("variant.png"), "PNG");
    MakeFitDir(dir.path(), dir.filePath("variant.png"));
    // The site counted from 0, which DisplayRowShift and the makers of public tables take.
    const int kyoshinSite = site == 3 ? 2 : site - 1;
    TSilentView view;
    auto model = NewTable(view, dir.path(), site);
    // Stations with no dot, which the stale table gives one at their computed pixel.
    std::vector<TDotTruth> notShown;
    {
        std::vector<int> wrong;
        // A station is known by its type and its two coordinate texts. The comma keeps the texts
        // apart: without it "1" with "23" and "12" with "3" would give the same key.
        QSet<QString> shown;
        for (const TDotTruth& d : truth)
            shown.insert(QString::number(int(d.Kind)) + d.SKeido + u',' + d.SIdo);
        // The candidates are active records with a code that the truth does not hold. The row
        // shift is added because the rows of TDotTruth are display rows, while YPos is a row of
        // the table.
        for (auto* r : model->Table())
            if (r->Active && !r->Code.isEmpty() &&
                !shown.contains(QString::number(int(r->KMType)) + r->SKeido + u',' + r->SIdo))
                notShown.push_back({r->KMType, r->SKeido, r->SIdo, r->Code, r->XPos,
                                    r->YPos + DisplayRowShift(*r, kyoshinSite)});
    }
    // StalePublicTableOf fills this with the stations whose pixels it put off; the number printed
    // as pixels off is its size.
    std::vector<TDotTruth> off;
    QFile json(dir.filePath("stale.json"));
    json.open(QIODevice::WriteOnly);
    json.write(StalePublicTableOf(truth, notShown, stale, kyoshinSite, &off));
    json.close();
    model->ImportPublicTable(dir.filePath("stale.json"));
    const QString imported = view.Last;
    // Measured between import and fit, so that it shows what the stale pixels alone do to the
    // table.
    const TFitFigures before = MeasureFit(model->Table().Spots(), truth, model->FKyoshinSite());
    const auto [kept, ms, fit] = TimedFit(*model, truth);
    const std::vector<TReviewItem> queue = model->ReviewItems();
    std::set<int> listed;
    for (const TReviewItem& i : queue)
        listed.insert(i.Index);
    int centred = 0, centredListed = 0, offRight = 0;
    QSet<QString> offKeys;
    for (const TDotTruth& d : off)
        offKeys.insert(QString::number(int(d.Kind)) + d.SKeido + u',' + d.SIdo);
    for (int i = 0; i < model->Table().Count(); ++i) {
        const TKDataRec& r = *model->Table()[i];
        // ReviewMarks holds bits, so this tests for the one mark whatever others the station
        // carries. The two counters are printed side by side: they are equal when the queue holds
        // each centred station.
        if (r.ReviewMarks & rmCentred) {
            ++centred;
            centredListed += listed.count(i) > 0;
        }
        if (offKeys.contains(QString::number(int(r.KMType)) + r.SKeido + u',' + r.SIdo)) {
            // The entry in `off` serves just to name the station. The pixel it is checked against
            // comes from the truth.
            for (const TDotTruth& d : truth)
                if (d.Kind == r.KMType && d.SKeido == r.SKeido && d.SIdo == r.SIdo) {
                    // Right means exactly on the dot: computed pixel plus offset, with the display
                    // shift added to the row. One pixel beside it does not count.
                    const bool ok =
                        r.XPos + r.OffX == d.X &&
                        r.YPos + r.OffY + DisplayRowShift(r, model->FKyoshinSite()) == d.Y;
                    offRight += ok;
                }
        }
    }
    out << Header(site,
                  QStringLiteral("%1: stale table (%2 pixels off, seed %3) on %4")
                      .arg(set)
                      .arg(off.size())
                      .arg(stale.Seed)
                      .arg(variant.Name),
                  fit)
        << "  " << imported << "\n"
        << "  import: " << Figures(before) << "\n"
        << "  fit:    " << Figures(fit) << "  " << ms << " ms (goal >= 99.5 % exact)\n"
        << "  " << view.Last << "\n"
        << "  stale pixels put right: " << offRight << " of " << off.size() << "; centred "
        << centred << ", in the review list " << centredListed << " (goal: all)\n"
        << "  " << QueueFigures(*model, truth) << "\n";

    // The right table on the same image: nothing may change.
    TSilentView view2;
    // A second model on a new table, so that nothing of the stale import is left in its records.
    // It gets a view of its own, which keeps its messages apart from those of the first.
    auto right = NewTable(view2, dir.path(), site);
    QFile json2(dir.filePath("right.json"));
    json2.open(QIODevice::WriteOnly);
    // A share of 0 leaves no station out, so the table agrees with the image for the whole truth
    // and a change by the fit has no ground in it.
    json2.write(PublicTableOf(truth, 0, 1, kyoshinSite));
    json2.close();
    right->ImportPublicTable(dir.filePath("right.json"));
    const QString importedRight = view2.Last;
    const auto [keptRight, msRight, fitRight] = TimedFit(*right, truth);
    int changed = 0, publicCount = 0, marked = 0;
    for (int i = 0; i < right->Table().Count(); ++i) {
        const TKDataRec& r = *right->Table()[i];
        const TKDataRec& b = keptRight[size_t(i)];
        if (b.PixelSource != psPublicTable)
            continue;
        ++publicCount;
        changed += Changed(r, b);
        // The || makes 0 or 1 of the two, so a station with both a doubt and a review mark, or
        // with several mark bits, counts once.
        marked += r.FitDoubt || r.ReviewMarks;
    }
    out << "  right table: " << importedRight << "\n"
        << "    fit: " << Figures(fitRight) << "  " << msRight << " ms\n"
        << "    imported stations changed by the fit: " << changed << " of " << publicCount
        << " (goal 0), marked " << marked << "\n";
}

// Set from --why; FreshFit then adds the text of SilentKinds to its figures.
bool g_why = false;
// Set from --pictures. It is read in SilentKinds alone, so it has no effect without --why.
bool g_pictures = false;

// With --why: what kind of wrong station each silent one is, and what the images show there.
QString SilentKinds(const TVarneloModel& model, const std::vector<TDotTruth>& truth,
                    const std::vector<QImage>& images) {
    const int site = model.FKyoshinSite();
    std::vector<int> wrong;
    MeasureFit(model.Table().Spots(), truth, site, &wrong);
    const std::vector<TReviewItem> queue = model.ReviewItems();
    std::set<int> listed;
    for (const TReviewItem& i : queue)
        listed.insert(i.Index);
    // One reading of the images taken together, the same way that ReadingFigures judges them.
    const TDotImage dots = ReadDots(images);
    auto key = [](TKMType k, const QString& x, const QString& y) {
        return QString::number(int(k)) + x + u',' + y;
    };
    QHash<QString, const TDotTruth*> dotOf;
    // A pixel is packed into one number as Y * 10000 + X: X 123, Y 45 gives 450123. The keys stay
    // distinct as long as X lies between 0 and 9999. The pointers in both hashes lead into
    // `truth`, which must outlive them.
    QHash<qint64, const TDotTruth*> dotAt;
    for (const TDotTruth& d : truth) {
        dotOf.insert(key(d.Kind, d.SKeido, d.SIdo), &d);
        dotAt.insert(qint64(d.Y) * 10000 + d.X, &d);
    }
    // Switched-on stations by their pixel in the fit.
    QHash<qint64, int> onAt;
    for (int i = 0; i < model.Table().Count(); ++i) {
        const TKDataRec& r = *model.Table()[i];
        // Inserting replaces an earlier value, so of two switched-on stations on one pixel the one
        // later in the table is kept.
        if (r.Active && r.Enabled)
            onAt.insert(
                qint64(r.YPos + r.OffY + DisplayRowShift(r, site)) * 10000 + r.XPos + r.OffX, i);
    }
    // Indexed by the value that Kind returns, so the words must stay in the order of TDotImage's
    // kinds. "sure" is the word for Forced.
    const char* kinds[] = {"none", "overlap", "possible", "sure"};
    QMap<QString, int> hist;
    QString lines;
    for (int w : wrong) {
        const bool silent = !listed.count(w);
        const TKDataRec& r = *model.Table()[w];
        const int shift = DisplayRowShift(r, site);
        // px, py is where the fit put the station; cx, cy below is its computed pixel. Both are in
        // display rows, like the truth.
        const int px = r.XPos + r.OffX, py = r.YPos + r.OffY + shift;
        const int cx = r.XPos, cy = r.YPos + shift;
        const TDotTruth* d = dotOf.value(key(r.KMType, r.SKeido, r.SIdo));
        QString k;
        if (!d) {
            // With no true dot of its own, the station is described by what lies under it: the dot
            // of another station, or a pixel that is no true dot at all and is called a stray.
            const TDotTruth* there = dotAt.value(qint64(py) * 10000 + px);
            k = QStringLiteral("on, not shown, on %1 (%2)")
                    .arg(there ? "another's dot" : "a stray", kinds[dots.Kind(px, py)]);
        } else {
            const int ddx = d->X - px, ddy = d->Y - py;
            const bool atComputed = r.OffX == 0 && r.OffY == 0;
            // -1 says that no switched-on station sits on the dot. Index 0 is a valid owner, so
            // the text below tests for >= 0.
            const int owner = onAt.value(qint64(d->Y) * 10000 + d->X, -1);
            const bool reach = std::abs(d->X - cx) <= 2 && std::abs(d->Y - cy) <= 2;
            // Reach is tested first: a dot more than two pixels from the computed pixel is called
            // out of reach even when another station sits on it.
            const QString dotState =
                QStringLiteral("its dot %1, %2")
                    .arg(kinds[dots.Kind(d->X, d->Y)], !reach       ? QStringLiteral("out of reach")
                                                       : owner >= 0 ? QStringLiteral("taken")
                                                                    : QStringLiteral("free"));
            // The station stands on its own dot and is still counted as wrong, so the text gives
            // its switch as the reason.
            if (ddx == 0 && ddy == 0)
                k = QStringLiteral("off at its dot; ") + dotState;
            else {
                // The larger of the two axis distances: 2 to the right and 1 down is reported as 2
                // px off.
                const int far = std::max(std::abs(ddx), std::abs(ddy));
                k = QStringLiteral("%1 %2 %3 px off; %4")
                        .arg(r.Enabled ? "on" : "off", atComputed ? "at computed," : "moved,")
                        .arg(far)
                        .arg(dotState);
                if (r.Enabled)
                    k += QStringLiteral("; sits on %1 (%2)")
                             .arg(dotAt.value(qint64(py) * 10000 + px) ? "another's dot"
                                                                       : "no true dot",
                                  kinds[dots.Kind(px, py)]);
            }
        }
        // The histogram counts listed and silent stations alike. QMap sorts by key, so the
        // "listed:" rows are printed ahead of the "silent:" ones.
        hist[(silent ? QStringLiteral("silent: ") : QStringLiteral("listed: ")) + k] += 1;
        if (silent)
            lines += QStringLiteral("      %1 %2 risk %3 sure %4: %5\n")
                         .arg(r.Code)
                         .arg(w)
                         .arg(r.FitRisk)
                         .arg(r.FitSure)
                         .arg(k);
        if (silent && g_pictures) {
            // The neighbourhood: colours of the first image by letter, candidates by kind
            // (o overlap, p possible, S sure), true dots (T), this station's computed pixel (c)
            // and its fitted one (f), other switched-on stations (n).
            const QImage& im = images.front();
            // Made anew for each picture, so a letter stands for one colour within a picture and
            // may stand for another in the next.
            QHash<QRgb, QChar> letter;
            // The colour of the top right pixel is taken as the background.
            const QRgb bg = im.pixel(im.width() - 1, 0);
            for (int y = cy - 5; y <= cy + 5; ++y) {
                QString a, b;
                for (int x = cx - 6; x <= cx + 6; ++x) {
                    // Pixels outside the image read as background, so a station near the edge
                    // still gets its full picture of 13 by 11.
                    const bool in = x >= 0 && y >= 0 && x < im.width() && y < im.height();
                    const QRgb c = in ? im.pixel(x, y) : bg;
                    QChar ch = u'.';
                    if (c != bg) {
                        // The size is read before the insert, so the first colour gets A and the
                        // second B. From the 27th colour on the characters run past Z, as the code
                        // does not wrap around.
                        if (!letter.contains(c))
                            letter.insert(c, QChar(char16_t(u'A' + letter.size())));
                        ch = letter.value(c);
                    }
                    a += ch;
                    QChar m = u' ';
                    const char kc[] = " opS";
                    // The marks are laid over one another, and a later test wins: candidate,
                    // switched-on station, true dot, computed pixel, fitted pixel. A true dot
                    // under a switched-on station becomes N, and one on a candidate hides the
                    // candidate's letter. When the station stays at its computed pixel, f replaces
                    // c.
                    if (dots.Kind(x, y) != TDotImage::None)
                        m = QChar(kc[dots.Kind(x, y)]);
                    if (onAt.contains(qint64(y) * 10000 + x))
                        m = u'n';
                    if (dotAt.contains(qint64(y) * 10000 + x))
                        m = m == u' ' ? u'T' : m.toUpper() == u'N' ? u'N' : u'T';
                    if (x == cx && y == cy)
                        m = u'c';
                    if (x == px && y == py)
                        m = u'f';
                    b += m;
                }
                lines += QStringLiteral("        %1   %2\n").arg(a, b);
            }
        }
    }
    // The newline ends the caller's line; the histogram follows, and after it the lines of the
    // silent stations.
    QString out = QStringLiteral("\n");
    for (auto it = hist.begin(); it != hist.end(); ++it)
        out += QStringLiteral("    %1  %2\n").arg(it.value(), 3).arg(it.key());
    return out + lines;
}

// With --misses: every shown station left off and every station on that shows no dot, with
// what each image reads at the dot and which other stations reach it.
QString Misses(const TVarneloModel& model, const std::vector<TDotTruth>& truth,
               const std::vector<QImage>& images) {
    const int site = model.FKyoshinSite();
    const TKDataList& list = model.Table().Spots();
    const TDotImage dots = ReadDots(images);
    // Each image is also read alone, so that a pixel's kind in single images can be set beside the
    // combined reading in `dots`.
    std::vector<TDotImage> each;
    each.reserve(images.size());
    for (const QImage& im : images)
        each.push_back(ReadDots({im}));
    auto key = [](TKMType k, const QString& x, const QString& y) {
        return QString::number(int(k)) + x + u',' + y;
    };
    QHash<QString, const TDotTruth*> dotOf;
    for (const TDotTruth& d : truth)
        dotOf.insert(key(d.Kind, d.SKeido, d.SIdo), &d);
    const std::vector<TReviewItem> queue = model.ReviewItems();
    std::set<int> listed;
    for (const TReviewItem& i : queue)
        listed.insert(i.Index);
    // Describes one pixel: its kind in each image, its colour letter in each image, then the kind,
    // Seen and Uniformity of the combined reading. "[Sp |AA.]" means sure in the first image,
    // possible in the second and nothing in the third, with the same colour in the first two and
    // background in the third.
    auto perImage = [&](int x, int y) {
        QString k;
        for (const TDotImage& e : each)
            k += QChar(" opS"[e.Kind(x, y)]);
        QString c;
        // Shared by the images of one call, so that equal letters mean equal colours across
        // images.
        QHash<QRgb, QChar> letter;
        for (const QImage& im : images) {
            const QRgb bg = im.pixel(im.width() - 1, 0);
            const QRgb v = im.rect().contains(x, y) ? im.pixel(x, y) : bg;
            if (v != bg && !letter.contains(v))
                letter.insert(v, QChar(char16_t(u'A' + letter.size())));
            c += v == bg ? QChar(u'.') : letter.value(v);
        }
        return QStringLiteral("[%1|%2] %3 seen %4 u%5")
            .arg(k, c)
            .arg(QChar(" opS"[dots.Kind(x, y)]))
            .arg(dots.Seen(x, y))
            .arg(dots.Uniformity(x, y));
    };
    // Lists the other active stations whose computed pixel lies within two pixels of x, y, with
    // the offset each would need to sit there. OWNS marks the one whose true dot it is. "-here"
    // follows a station that is switched on at this pixel; "!" appears for a doubtful station that
    // is not.
    auto others = [&](int self, int x, int y) {
        QString o;
        for (int j = 0; j < list.Count(); ++j) {
            const TKDataRec& r = *list[j];
            if (j == self || !r.Active)
                continue;
            const int cx = r.XPos, cy = r.YPos + DisplayRowShift(r, site);
            if (std::abs(x - cx) > 2 || std::abs(y - cy) > 2)
                continue;
            const TDotTruth* d = dotOf.value(key(r.KMType, r.SKeido, r.SIdo));
            const bool onIt = r.Enabled && cx + r.OffX == x && cy + r.OffY == y;
            o += QStringLiteral(" {%1 k%2 %3,%4 %5%6%7}")
                     .arg(r.Code)
                     .arg(int(r.KMType))
                     .arg(x - cx)
                     .arg(y - cy)
                     .arg(!d ? QStringLiteral("notshown")
                          : d->X == x && d->Y == y
                              ? QStringLiteral("OWNS")
                              : QStringLiteral("shown@%1,%2").arg(d->X - cx).arg(d->Y - cy))
                     .arg(r.Enabled ? QStringLiteral(" on") : QStringLiteral(" off"))
                     .arg(onIt         ? QStringLiteral("-here")
                          : r.FitDoubt ? QStringLiteral("!")
                                       : QString());
        }
        return o;
    };
    QString out = QStringLiteral("\n");
    for (int i = 0; i < list.Count(); ++i) {
        const TKDataRec& r = *list[i];
        if (!r.Active)
            continue;
        const TDotTruth* d = dotOf.value(key(r.KMType, r.SKeido, r.SIdo));
        const int cx = r.XPos, cy = r.YPos + DisplayRowShift(r, site);
        const int px = cx + r.OffX, py = cy + r.OffY;
        QString kind;
        int x = 0, y = 0;
        // The branches choose both the label and the pixel to look at: OFF and AT look at the
        // station's true dot, ON and NS at the pixel where the station was put. NS can be reached
        // just by stations without a true dot, since the first branch takes the switched-off ones
        // that have one. Stations that agree with the truth, and switched-off ones with no
        // doubtful dot under them, are passed over.
        if (d && !r.Enabled) {
            kind = QStringLiteral("OFF");
            x = d->X;
            y = d->Y;
        } else if (!d && r.Enabled) {
            kind = QStringLiteral("ON ");
            x = px;
            y = py;
        } else if (d && (d->X != px || d->Y != py)) {
            kind = QStringLiteral("AT ");
            x = d->X;
            y = d->Y;
        } else if (!r.Enabled && r.FitDoubt && dots.Kind(px, py) >= TDotImage::Possible) {
            // Left off on a dot, and shows none.
            kind = QStringLiteral("NS ");
            x = px;
            y = py;
        } else {
            continue;
        }
        // After the type, "!" stands for a fit doubt and L for a place in the review queue. "dot"
        // is the offset from the computed pixel to the pixel looked at, "placed" the offset that
        // the fit chose; for an AT station the two differ by its error.
        out += QStringLiteral("    %1 %2 k%3 %4%5 risk %6 dot %7,%8 placed %9,%10 %11:%12\n")
                   .arg(kind, r.Code)
                   .arg(int(r.KMType))
                   .arg(r.FitDoubt ? QStringLiteral("!") : QStringLiteral("-"),
                        listed.count(i) ? QStringLiteral("L") : QStringLiteral("-"))
                   .arg(r.FitRisk)
                   .arg(x - cx)
                   .arg(y - cy)
                   .arg(r.OffX)
                   .arg(r.OffY)
                   .arg(perImage(x, y), others(i, x, y));
    }
    return out;
}

// Set from --dump; while it is empty, FreshFit writes no rows.
QString g_dump;
// The first column of the dump rows. GoalsCase sets it before it calls FreshFit.
QString g_caseName;

// With --dump FILE: one line per active station with what the fit and the images show around
// it, and whether it is wrong, for calibrating the marks.
void DumpStations(const TVarneloModel& model, const std::vector<TDotTruth>& truth,
                  const std::vector<QImage>& images) {
    const int site = model.FKyoshinSite();
    std::vector<int> wrongList;
    MeasureFit(model.Table().Spots(), truth, site, &wrongList);
    const std::set<int> wrong(wrongList.begin(), wrongList.end());
    const std::vector<TReviewItem> queue = model.ReviewItems();
    std::map<int, int> listed;
    // The reason is stored plus one, so that 0 is left free to mean "not in the queue" in the
    // printed column.
    for (const TReviewItem& i : queue)
        listed[i.Index] = int(i.Reason) + 1;
    const TDotImage dots = ReadDots(images);
    QHash<QString, const TDotTruth*> truthOf;
    for (const TDotTruth& d : truth)
        truthOf.insert(QString::number(int(d.Kind)) + d.SKeido + u',' + d.SIdo, &d);
    QHash<qint64, int> onAt;
    // Packs a pixel into one key. Like the other keys of this kind, it needs X between 0 and 9999
    // to be unique.
    auto cell = [](int x, int y) { return qint64(y) * 10000 + x; };
    const TKDataList& list = model.Table().Spots();
    for (int i = 0; i < list.Count(); ++i) {
        const TKDataRec& r = *list[i];
        if (r.Active && r.Enabled)
            onAt.insert(cell(r.XPos + r.OffX, r.YPos + r.OffY + DisplayRowShift(r, site)), i);
    }
    // Computed pixels of the active stations, for rivals.
    QMultiHash<qint64, int> computedAt;
    for (int i = 0; i < list.Count(); ++i) {
        const TKDataRec& r = *list[i];
        // A multi-hash, because several stations can have the same computed pixel and each of them
        // is a rival. onAt keeps just the last station put on a pixel.
        if (r.Active)
            computedAt.insert(cell(r.XPos, r.YPos + DisplayRowShift(r, site)), i);
    }
    QFile f(g_dump);
    // Appending keeps the rows of the cases before, since the file is opened again for each fit.
    // Rows of an earlier run stay in it as well.
    f.open(QIODevice::Append);
    QTextStream out(&f);
    for (int i = 0; i < list.Count(); ++i) {
        const TKDataRec& r = *list[i];
        if (!r.Active)
            continue;
        const int shift = DisplayRowShift(r, site);
        const int cx = r.XPos, cy = r.YPos + shift;
        const int px = cx + r.OffX, py = cy + r.OffY;
        // The cost of the offset that the fit chose; 0 means that the station stayed at its
        // computed pixel.
        const int ownSteps = Steps(r.OffX, r.OffY);
        // Free candidates in reach, best by kind.
        int freeSteps[4] = {99, 99, 99, 99}, freeCount[4] = {0, 0, 0, 0};
        int farForced = 99; // a free sure dot just beyond reach
        // The window is 9 by 9 pixels around the computed pixel. Its inner 5 by 5 fills freeSteps
        // and freeCount, indexed by kind; the ring outside it fills farForced. A value of 99 that
        // stays means that nothing was found.
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int x = cx + dx, y = cy + dy;
                const int k = dots.Kind(x, y);
                // Free means that a candidate is there and no switched-on station sits on it, this
                // one included.
                if (k == TDotImage::None || onAt.contains(cell(x, y)) ||
                    (r.Enabled && x == px && y == py))
                    continue;
                if (std::abs(dx) <= 2 && std::abs(dy) <= 2) {
                    freeSteps[k] = std::min(freeSteps[k], Steps(dx, dy));
                    ++freeCount[k];
                } else if (k == TDotImage::Forced) {
                    // Counted as plain pixel steps, because Steps gives 1000 for whatever lies
                    // beyond two pixels and could not rank these dots.
                    farForced = std::min(farForced, std::abs(dx) + std::abs(dy));
                }
            }
        // Rivals for its dot: other active stations that reach it, switched off, and how near.
        int rivalOff = 99, rivalOn = 99, rivals = 0;
        // A switched-on station is judged at the pixel it took, a switched-off one at its computed
        // pixel, where it would start from.
        const int tx = r.Enabled ? px : cx, ty = r.Enabled ? py : cy;
        // Visits the 25 pixels around the station's pixel for other stations computed there. Equal
        // keys stand next to each other in a QMultiHash, so the innermost loop walks on from the
        // first one until the key changes.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                for (auto it = computedAt.constFind(cell(tx + dx, ty + dy));
                     it != computedAt.constEnd() && it.key() == cell(tx + dx, ty + dy); ++it) {
                    // The station finds itself here when its offset is small enough, and must not
                    // count as its own rival.
                    if (it.value() == i)
                        continue;
                    ++rivals;
                    const TKDataRec& o = *list[it.value()];
                    const int st = Steps(dx, dy);
                    if (o.Enabled)
                        rivalOn = std::min(rivalOn, st);
                    else
                        rivalOff = std::min(rivalOff, st);
                }
        // One row without a heading, so its readers go by the order of the columns. In the two
        // columns that describe the pixel of a switched-on station, -1 stands for a station that
        // is off; in the nearness columns 99 stands for none found.
        out << g_caseName << ',' << i << ',' << r.Code << ',' << int(r.KMType) << ','
            << wrong.count(i) << ',' << (listed.count(i) ? listed[i] : 0) << ',' << r.FitDoubt
            << ',' << int(r.FitRisk) << ',' << r.FitSure << ',' << r.Enabled << ',' << ownSteps
            << ',' << (r.Enabled ? int(dots.Kind(px, py)) : -1) << ','
            << (r.Enabled ? dots.Uniformity(px, py) : -1) << ',' << int(dots.Kind(px, py)) << ','
            << (onAt.contains(cell(px, py)) && onAt.value(cell(px, py)) != i) << ',' <<
            [&] {
                // Gives 2 when the true dot lies on the station's pixel, 1 when it lies elsewhere
                // and 0 when the station has none.
                const TDotTruth* d =
                    truthOf.value(QString::number(int(r.KMType)) + r.SKeido + u',' + r.SIdo);
                return d == nullptr ? 0 : d->X == px && d->Y == py ? 2 : 1;
            }()
            << ',' << freeSteps[1] << ',' << freeSteps[2] << ',' << freeSteps[3] << ','
            << freeCount[1] << ',' << freeCount[2] << ',' << freeCount[3] << ',' << farForced << ','
            << rivals << ',' << rivalOff << ',' << rivalOn << ',' << int(dots.Kind(cx, cy)) << '\n';
    }
}

int g_blobs = 0; // with --blobs N: up to N misread dots per case, drawn as text

// The reading of the images against the true dots: true dots read as sure, possible or
// missed (no candidate, or one explained away), and candidates read as dots that are none.
QString ReadingFigures(const std::vector<QImage>& images, const std::vector<TDotTruth>& truth) {
    const TDotImage dots = ReadDots(images);
    // A set, so stations whose dots share a centre count as one true dot: the image cannot show
    // them apart.
    std::set<std::pair<int, int>> centres;
    for (const TDotTruth& d : truth)
        centres.insert({d.X, d.Y});
    int sure = 0, possible = 0, missed = 0, falseSure = 0, falsePossible = 0;
    // Misread dots, the worst first: missed, false sure, true ones read as possible.
    std::vector<QPoint> wrong, unsure;
    for (const auto& [x, y] : centres) {
        const TDotImage::TKind k = dots.Kind(x, y);
        sure += k == TDotImage::Forced;
        possible += k == TDotImage::Possible;
        // Depends on the order of the kinds: None and Overlap come before Possible, so both count
        // as missed. The three counts add up to the number of centres.
        missed += k < TDotImage::Possible;
        if (k < TDotImage::Possible)
            wrong.push_back(QPoint(x, y));
        else if (k == TDotImage::Possible)
            unsure.push_back(QPoint(x, y));
    }
    for (int y = 0; y < dots.Height(); ++y)
        for (int x = 0; x < dots.Width(); ++x) {
            const TDotImage::TKind k = dots.Kind(x, y);
            // Overlap candidates are passed over, as they are not a claim that a dot is there. A
            // candidate one pixel beside a true centre does count as false, for the centre must
            // match exactly.
            if (k < TDotImage::Possible || centres.count({x, y}))
                continue;
            falseSure += k == TDotImage::Forced;
            falsePossible += k == TDotImage::Possible;
            // False sure dots are kept for drawing behind the missed ones. False possible ones are
            // just counted.
            if (k == TDotImage::Forced)
                wrong.push_back(QPoint(x, y));
        }
    wrong.insert(wrong.end(), unsure.begin(), unsure.end());
    QString text = QStringLiteral("reading: of %1 true dots %2 sure, %3 possible, %4 missed; false "
                                  "sure %5, false possible %6")
                       .arg(centres.size())
                       .arg(sure)
                       .arg(possible)
                       .arg(missed)
                       .arg(falseSure)
                       .arg(falsePossible);
    // Each misread dot's neighbourhood: the truth (T) and the reading (p possible, o overlap;
    // t a true dot read as possible, x one missed, ! a false sure one), then per image the
    // colours by letter (. background).
    for (int n = 0; n < g_blobs && n < int(wrong.size()); ++n) {
        const QPoint c = wrong[size_t(n)];
        text += QStringLiteral("\n    around %1,%2:\n").arg(c.x()).arg(c.y());
        // One table of letters for all images around this dot, so a colour keeps its letter from
        // one image to the next.
        QHash<QRgb, QChar> letter;
        std::vector<QString> rows(11);
        for (const QImage& im : images) {
            const QRgb bg = im.pixel(im.width() - 1, 0);
            // The images stand side by side: for each of them a row of text grows by 13 letters
            // and the two spaces added below.
            for (size_t k = 0; k < rows.size(); ++k) {
                const int y = c.y() - 5 + int(k);
                QString& row = rows[k];
                for (int x = c.x() - 6; x <= c.x() + 6; ++x) {
                    const QRgb v = im.rect().contains(x, y) ? im.pixel(x, y) : bg;
                    if (v != bg && !letter.contains(v))
                        letter.insert(v, QChar(char16_t(u'A' + letter.size())));
                    row += v == bg ? QChar(u'.') : letter.value(v);
                }
                row += QStringLiteral("  ");
            }
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            const int y = c.y() - 5 + int(r);
            QString row;
            for (int x = c.x() - 6; x <= c.x() + 6; ++x) {
                const bool t = centres.count({x, y}) != 0;
                const TDotImage::TKind k = dots.Kind(x, y);
                QChar m = t ? QChar(u'T') : QChar(u' ');
                // A true dot read as sure keeps its T, and a pixel that is neither a true dot nor
                // a candidate stays blank.
                if (t && k == TDotImage::Possible)
                    m = u't';
                else if (t && k < TDotImage::Possible)
                    m = u'x';
                else if (!t && k == TDotImage::Forced)
                    m = u'!';
                else if (!t && k == TDotImage::Possible)
                    m = u'p';
                else if (!t && k == TDotImage::Overlap)
                    m = u'o';
                row += m;
            }
            text += QStringLiteral("      ") + row + QStringLiteral("  ") + rows[r] + u'\n';
        }
    }
    return text;
}

// A new table fitted to `images` (saved into `dir`), with its figures against `truth`.
QString FreshFit(const QString& dir, const std::vector<QImage>& images,
                 const std::vector<TDotTruth>& truth, int site) {
    for (size_t i = 0; i < images.size(); ++i)
        images[i].save(dir + QStringLiteral("/image%1.png").arg(i), "PNG");
    MakeFitDir(dir, dir + "/image0.png");
    // The fit has to start without a stored calibration. Removing a file that is not there just
    // returns false, so no test is needed.
    QFile::remove(dir + u'/' + TVarneloModel::CalibrationFileName);
    TSilentView view;
    auto model = NewTable(view, dir, site);
    // Starts at 1 because image 0 is already the site's image, through MakeFitDir. With a single
    // image nothing is added.
    for (size_t i = 1; i < images.size(); ++i)
        model->AddFitImage(dir + QStringLiteral("/image%1.png").arg(i));
    const auto [before, ms, fit] = TimedFit(*model, truth);
    QString why;
    if (g_why)
        why = SilentKinds(*model, truth, images);
    // The dump and the listings read the table as the fit left it, so they must come after
    // TimedFit.
    if (!g_dump.isEmpty())
        DumpStations(*model, truth, images);
    if (g_misses)
        why += Misses(*model, truth, images);
    return Figures(fit) + QStringLiteral("  %1 ms\n    ").arg(ms) + QueueFigures(*model, truth) +
           QStringLiteral("\n    ") + ReadingFigures(images, truth) + why;
}

// Set from --oracle. GoalsCase applies it to its one-image sets; its sequences of six keep their
// own images.
bool g_oracle = false;

// With --oracle: the true dots of a one-image case drawn again, each in a colour of its own
// and without strays, so that the reading is all but perfect: how far the matching gets then.
QImage OracleImage(QSize size, const std::vector<TDotTruth>& truth) {
    QImage img(size, QImage::Format_ARGB32);
    // Transparent black as background cannot be mistaken for a dot, since each dot colour below
    // has full alpha.
    img.fill(0);
    unsigned n = 0;
    for (const TDotTruth& d : truth) {
        // The running number is multiplied to scatter the colours of successive dots. The low 24
        // bits are kept, alpha is set to full and the lowest bit is set, so black cannot come out.
        // The first dot gets 0xFF3779B1.
        const QRgb colour = 0xFF000000u | ((++n * 2654435761u) & 0xFFFFFFu) | 1u;
        // A dot is 3 by 3 pixels and is cut off at the edge of the image. Where two dots overlap,
        // the later one in the truth paints over the earlier.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (img.rect().contains(d.X + dx, d.Y + dy))
                    img.setPixel(d.X + dx, d.Y + dy, colour);
    }
    return img;
}

// The fit from the images alone: one image of each kind, and six of one quiet period. The
// tuning set is the one the fit was tuned on; the held-out sets were never looked at while
// tuning (the fresh sets were made after the last tuning, for the last measurement).
enum TImageSet { isTuning, isHeldOut, isFresh };
void GoalsCase(QTextStream& out, const QImage& demo, const std::vector<TDotTruth>& all, int site,
               TImageSet which) {
    const bool heldOut = which != isTuning;
    const char* set = which == isFresh ? "fresh" : heldOut ? "held out" : "tuning";
    // One image to make. A QuakeSeed other than 0 selects MakeQuakeImage, and Variant is then not
    // used.
    struct TOne {
        QString Kind;
        TImageVariant Variant;
        unsigned QuakeSeed = 0; // 0: not a quake
    };
    std::vector<TOne> ones(3);
    ones[0].Kind = "quiet";
    ones[1].Kind = "shifted";
    ones[2].Kind = "quake";
    // The numbers of a variant are the share of dots dropped, the count of strays, the shift in x
    // and y, and a last one that differs between the sets.
    if (which == isFresh) {
        ones[0].Variant = {"quiet", 0.03, 5, 0, 0, 61};
        ones[1].Variant = {"shifted +1,-1", 0.03, 5, 1, -1, 62};
        ones[2].QuakeSeed = 63;
    } else if (heldOut) {
        ones[0].Variant = {"quiet", 0.03, 5, 0, 0, 51};
        ones[1].Variant = {"shifted -1,+1", 0.03, 5, -1, 1, 52};
        ones[2].QuakeSeed = 53;
    } else {
        ones[0].Variant = StandardVariants()[0];
        ones[1].Variant = StandardVariants()[3];
        ones[2].QuakeSeed = 7;
    }
    for (const TOne& one : ones) {
        QTemporaryDir dir;
        std::vector<TDotTruth> truth = all;
        QImage img = one.QuakeSeed ? MakeQuakeImage(demo, truth, 0.03, one.QuakeSeed)
                                   : MakeVariantImage(demo, truth, one.Variant);
        // Comes after the image maker has had `truth`, so the oracle draws the same dots that the
        // fit is measured against.
        if (g_oracle)
            img = OracleImage(img.size(), truth);
        // Must be set before FreshFit runs, as the dump rows take it from here.
        g_caseName = QStringLiteral("%1 %2 %3").arg(site).arg(set).arg(one.Kind);
        out << "site " << site << ", " << set << ", one image, " << one.Kind << " ("
            << (one.QuakeSeed ? QStringLiteral("seed %1").arg(one.QuakeSeed) : one.Variant.Name)
            << ", " << truth.size()
            << " shown; goal exact >= 96, recall >= 97, precision >= 99)\n  "
            << FreshFit(dir.path(), {img}, truth, site) << "\n";
    }
    const std::vector<unsigned> sixes = which == isFresh ? std::vector<unsigned>{21u, 22u}
                                        : heldOut        ? std::vector<unsigned>{12u, 13u}
                                                         : std::vector<unsigned>{11u};
    for (unsigned seed : sixes) {
        QTemporaryDir dir;
        std::vector<TDotTruth> truth = all;
        // Apart from the seed the sequence keeps its default settings, so the sets differ just in
        // what the seed draws.
        TSequence q;
        q.Seed = seed;
        const std::vector<QImage> images = MakeSequenceImages(demo, truth, q);
        g_caseName = QStringLiteral("%1 %2 six%3").arg(site).arg(set).arg(seed);
        out << "site " << site << ", " << set << ", six images (seed " << seed << ", "
            << truth.size()
            << " shown; goal exact >= 97.5, recall >= 98, precision >= 99.2, silent <= 10)\n  "
            << FreshFit(dir.path(), images, truth, site) << "\n";
    }
}

// Three stages with figures after each: a first model fits and saves, a second one loads the saved
// table and gets edits by hand, and then it fits again. The point is whether the second fit leaves
// the operator's stations alone.
void ReeditCase(QTextStream& out, const QImage& demo, const std::vector<TDotTruth>& all, int site) {
    QTemporaryDir dir;
    std::vector<TDotTruth> truth = all;
    const QImage img = MakeVariantImage(demo, truth, StandardVariants()[0]);
    img.save(dir.filePath("variant.png"), "PNG");
    MakeFitDir(dir.path(), dir.filePath("variant.png"));
    {
        // This model ends with the block, so what the second model knows of the first fit comes
        // from the files in `dir`.
        TSilentView view;
        TVarneloModel model(view, dir.path());
        model.Create();
        model.SetSiteButton(site - 1);
        model.CreateDat();
        model.AutoFit();
        model.SaveData();
    }
    TSilentView view;
    TVarneloModel model(view, dir.path());
    model.Create();
    model.SetSiteButton(site - 1);
    // Loads the saved table, where the block above made a new one with CreateDat.
    model.EditData();
    const TFitFigures loaded = MeasureFit(model.Table().Spots(), truth, model.FKyoshinSite());
    // The operator puts the stations off their dots onto them, and switches off the switched-on
    // stations that have no dot, each for one station in three by its place in the list (so
    // that which ones does not hang on how many the fit got right).
    QHash<QString, const TDotTruth*> dotOf;
    for (const TDotTruth& d : truth)
        dotOf.insert(QString::number(int(d.Kind)) + d.SKeido + u',' + d.SIdo, &d);
    for (int i = 0; i < model.Table().Count(); ++i) {
        const TKDataRec* r = model.Table()[i];
        if (!r->Active || i % 3 != 0)
            continue;
        const TDotTruth* d =
            dotOf.value(QString::number(int(r->KMType)) + r->SKeido + u',' + r->SIdo);
        const int shift = DisplayRowShift(*r, model.FKyoshinSite());
        // A station is moved when it is off its dot and the dot lies within two pixels of its
        // computed pixel. With the dot further away, neither branch applies and the station stays
        // as it is.
        if (d && (r->XPos + r->OffX != d->X || r->YPos + r->OffY + shift != d->Y) &&
            std::abs(d->X - r->XPos) <= 2 && std::abs(d->Y - r->YPos - shift) <= 2) {
            model.BeginDotEdit(r);
            // Each argument is the difference of two comparisons and so -1, 0 or 1, worked out
            // again from the record before each step: from 50 to a dot at 52 it gives 1, 1, 0, 0.
            // Four steps cover the longest way, from offset -2 to +2.
            for (int k = 0; k < 4; ++k)
                model.MoveEditingDot((d->X > r->XPos + r->OffX) - (d->X < r->XPos + r->OffX),
                                     (d->Y > r->YPos + r->OffY + shift) -
                                         (d->Y < r->YPos + r->OffY + shift));
            model.EndDotEdit();
            // SwitchSpot turns a station on or off depending on its state, so it is called just
            // for a station that is still off. The move alone does not count on the station being
            // on.
            if (!r->Enabled)
                model.SwitchSpot(r);
        } else if (!d && r->Enabled) {
            model.SwitchSpot(r);
        }
    }
    const TFitFigures moved = MeasureFit(model.Table().Spots(), truth, model.FKyoshinSite());
    const auto [before, ms, fit] = TimedFit(model, truth);
    TOperatorCheck check;
    for (int i = 0; i < model.Table().Count(); ++i) {
        const TKDataRec& r = *model.Table()[i];
        const TKDataRec& b = before[size_t(i)];
        // Taken from the copy made before the fit, so that the choice of stations does not depend
        // on what the fit did to them.
        if (b.PixelSource != psOperator)
            continue;
        ++check.Touched;
        // A station that the fit changed and marked with a doubt is not silent: the operator can
        // see that it needs a look.
        check.MovedSilently += !r.FitDoubt && Changed(r, b);
    }
    out << Header(site, "re-edit after manual moves", fit) << "  loaded:       " << Figures(loaded)
        << "\n"
        << "  by hand:      " << Figures(moved) << "\n"
        << "  fit:          " << Figures(fit) << "  " << ms << " ms\n"
        << "  " << view.Last << "\n"
        << "  operator's stations: " << check.Touched
        << ", changed by the fit without \"!\": " << check.MovedSilently << "\n";
}

void ImagesCase(QTextStream& out, const QImage& demo, const std::vector<TDotTruth>& all, int site) {
    QTemporaryDir dir;
    std::vector<TDotTruth> truth = all;
    // perImage[0] holds the dots of the first image alone, `truth` those of the whole sequence.
    // The run on one image is measured against the former, so that it is not charged with dots its
    // image does not show.
    std::vector<std::vector<TDotTruth>> perImage;
    const std::vector<QImage> images = MakeSequenceImages(demo, truth, TSequence(), &perImage);
    for (size_t i = 0; i < images.size(); ++i)
        images[i].save(dir.filePath(QStringLiteral("image%1.png").arg(i)), "PNG");
    MakeFitDir(dir.path(), dir.filePath("image0.png"));
    TLimits limits;
    // Returns the figures and hands out the time and the message through its last two parameters.
    // `limits` is overwritten by each run, so the one printed belongs to the second run, on all
    // images.
    auto run = [&](int count, const std::vector<TDotTruth>& t, qint64& ms, QString& message) {
        TSilentView view;
        TVarneloModel model(view, dir.path());
        model.Create();
        model.SetSiteButton(site - 1);
        model.CreateDat();
        // The first image comes with the directory; a count of 1 therefore adds nothing.
        for (int i = 1; i < count; ++i)
            model.AddFitImage(dir.filePath(QStringLiteral("image%1.png").arg(i)));
        QElapsedTimer timer;
        timer.start();
        model.AutoFit();
        ms = timer.elapsed();
        message = view.Last;
        limits = MeasureLimits(model.Table().Spots(), t, model.FKyoshinSite());
        return MeasureFit(model.Table().Spots(), t, model.FKyoshinSite());
    };
    qint64 ms1 = 0, ms6 = 0;
    QString m1, m6;
    const TFitFigures one = run(1, perImage[0], ms1, m1);
    // The stored calibration of the first run must not help the second.
    QFile::remove(dir.filePath(TVarneloModel::CalibrationFileName));
    const TFitFigures six = run(int(images.size()), truth, ms6, m6);
    // The ceiling printed last is the share of shown stations that limits.Any does not count: of
    // 600 shown, 12 that cannot be placed leave 98.00 %.
    out << Header(site, QStringLiteral("%1 images of one quiet period").arg(images.size()), six)
        << "  one image: " << Figures(one) << "  " << ms1 << " ms (" << one.Shown << " shown)\n"
        << "  all:       " << Figures(six) << "  " << ms6 << " ms\n"
        << "  " << m6 << "\n"
        << "  limits: " << limits.Any
        << " shown stations that the images alone cannot place (out of reach " << limits.OutOfReach
        << ", a not-shown station as near " << limits.NotShownRival << ", a swap as near "
        << limits.Swap << "): at most "
        << QString::number(100.0 * (six.Shown - limits.Any) / six.Shown, 'f', 2) << " %\n";
}

// Last month's station lists: today's less 5 % (new this month), six of them 0.0012 degrees
// (130 m) further south, four more that are gone today. The codes of each group.
struct TLastMonth {
    // New and Moved hold the codes of the stations, Gone the names given to the added rows.
    // UpdateCase compares each set with the matching field of the report.
    QSet<QString> New, Moved, Gone;
};
TLastMonth WriteLastMonthLists(const QString& dir, unsigned seed) {
    TLastMonth l;
    // The C++ standard fixes the output of mt19937 for a seed, and the picks use a plain remainder
    // instead of a library distribution. The same seed and lists therefore give the same plan on
    // each platform.
    std::mt19937 rnd(seed);
    // The counters run on across both lists, so the limits of six moved and four gone hold for the
    // two together.
    int moved = 0, gone = 0, row = 0;
    for (const QString& list : {QStringLiteral("kik"), QStringLiteral("knet")}) {
        const QString name = QStringLiteral("sitepub_%1_sj.csv").arg(list);
        const QStringList lines = SplitLines(DecodeText(ReadFileBytes(
            DemoServerDir() + QStringLiteral("/kyoshin/pubdata/%1/sitedb/%2").arg(list, name))));
        QStringList out;
        for (const QString& line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            QStringList f = line.split(u',');
            const QString code = f.value(0);
            const unsigned pick = rnd() % 1000;
            // `pick` lies between 0 and 999. Below 50, which is 5 %, the row is left out and its
            // station will be new this month; from 990 on the station is moved, until six are;
            // other rows are copied as they are.
            if (pick < 50) {
                l.New.insert(code);
                continue;
            }
            if (pick >= 990 && moved < 6) {
                // Written back with four decimals, which is enough to hold the step: 35.1234
                // becomes 35.1222.
                f[3] = QString::number(f[3].toDouble() - 0.0012, 'f', 4);
                l.Moved.insert(code);
                ++moved;
            }
            out << f.join(u',');
            // After each 400th row written, a copy of it follows as a station that today's lists
            // do not have. It gets a code and a name of its own, and its fifth field is raised by
            // 0.3 so that it does not lie on the station it was copied from.
            if (++row % 400 == 0 && gone < 4) {
                f[0] = QStringLiteral("GONE%1").arg(++gone);
                f[1] = QStringLiteral("廃止%1").arg(gone);
                f[4] = QString::number(f[4].toDouble() + 0.3, 'f', 4);
                l.Gone.insert(f[1]);
                out << f.join(u',');
            }
        }
        WriteTextFile(dir + u'/' + name, out);
    }
    return l;
}

// Last month's table made from the lists in `listsDir`: every shown station on its true dot
// and switched on, the rest off; then the operator switched five off and changed five area
// codes. Written to `file`.
struct TLastMonthTable {
    // Each record by its code, as it is written to the file. UpdateCase holds the updated and
    // fitted table against these.
    QHash<QString, TKDataRec> ByCode;
    QSet<QString> SwitchedOff, Recoded;
};

TLastMonthTable WriteLastMonthTable(const QString& listsDir, const QString& file,
                                    const std::vector<TDotTruth>& truth, int kyoshinSite) {
    QHash<QString, const TDotTruth*> dotOf;
    for (const TDotTruth& d : truth)
        dotOf.insert(d.Code, &d);
    TLastMonthTable last;
    TSilentView view;
    TVarneloModel model(view, listsDir);
    model.Create();
    model.AddDataToList();
    model.ImportTrace100();
    int n = 0;
    model.RunUndoable(QStringLiteral("last month"), [&](TSpotTable& table) {
        for (auto* r : table.Records()) {
            const TDotTruth* d = dotOf.value(r->Code);
            r->Enabled = d != nullptr;
            if (d) {
                // The truth gives display rows, so the shift is taken off to get the row as the
                // table stores it.
                const int dotY = d->Y - DisplayRowShift(*r, kyoshinSite);
                // The offset is held within -2 and 2, and what is left over goes into the computed
                // pixel, so the sum is the dot's pixel in any case. For a dot at 105 and XPos 100
                // this gives OffX 2 and XPos 103.
                r->OffX = std::clamp(d->X - r->XPos, -2, 2);
                r->OffY = std::clamp(dotY - r->YPos, -2, 2);
                r->XPos = d->X - r->OffX;
                r->YPos = dotY - r->OffY;
            }
            ++n;
            // Picks by position in the table, so the choice is the same in each run. The else
            // keeps the two edits apart: a station that is switched off here does not also get a
            // new area code.
            if (r->Enabled && n % 97 == 0 && last.SwitchedOff.size() < 5) {
                r->Enabled = false;
                last.SwitchedOff.insert(r->Code);
            } else if (n % 89 == 0 && last.Recoded.size() < 5) {
                r->AreaCode = 9000 + int(last.Recoded.size());
                last.Recoded.insert(r->Code);
            }
            // Copied after the edits, so that the map holds the record in the state in which it is
            // saved.
            last.ByCode.insert(r->Code, *r);
        }
    });
    WriteFileAtomic(file, MakeDataFile(model.Table().Spots()));
    return last;
}

void UpdateCase(QTextStream& out, const QImage& demo, const std::vector<TDotTruth>& all, int site) {
    // `lastDir` holds last month's station lists. `dir` holds today's lists and the image, and
    // receives last month's table as its Kansokuten.dat, the table that UpdateDat starts from.
    QTemporaryDir dir, lastDir;
    std::vector<TDotTruth> truth = all;
    const QImage img = MakeVariantImage(demo, truth, StandardVariants()[0]);
    img.save(dir.filePath("variant.png"), "PNG");
    MakeFitDir(dir.path(), dir.filePath("variant.png"));
    const TLastMonth plan = WriteLastMonthLists(lastDir.path(), 5);
    // Must be in place before WriteLastMonthTable, whose model imports Trace100 from this
    // directory.
    WriteFileAtomic(lastDir.filePath("Trace100.dat"),
                    ReadFileBytes(DemoServerDir() + QStringLiteral("/../Trace100.dat")));
    const int kyoshinSite = site == 3 ? 2 : site - 1;

    const TLastMonthTable last =
        WriteLastMonthTable(lastDir.path(), dir.filePath("Kansokuten.dat"), truth, kyoshinSite);
    const QHash<QString, TKDataRec>& lastMonth = last.ByCode;
    const QSet<QString>&switchedOff = last.SwitchedOff, &recoded = last.Recoded;

    TSilentView view;
    TVarneloModel model(view, dir.path());
    model.Create();
    model.SetSiteButton(site - 1);
    // Creating the model and choosing the site are not timed; the figure is for UpdateDat alone.
    QElapsedTimer timer;
    timer.start();
    model.UpdateDat();
    const qint64 updateMs = timer.elapsed();
    // Copied now, because the fit further down puts its own message into view.Last.
    const QString summary = view.Last;
    const TTableUpdate report = *model.UpdateReport();

    // The report against the plan.
    QSet<QString> reportedNew, reportedMoved, reportedGone;
    // New and moved stations are collected by code, gone ones by name, as WriteLastMonthLists
    // records them.
    for (const TUpdateChange& c : report.Changes) {
        if (c.Kind == TUpdateKind::New)
            reportedNew.insert(c.Code);
        else if (c.Kind == TUpdateKind::Coordinates)
            reportedMoved.insert(c.Code);
        else if (c.Kind == TUpdateKind::Gone)
            reportedGone.insert(c.Name);
    }
    // Carried work that changed: switch, dot, codes, Trace100 index.
    int filled = 0;
    // Called once after the update and once after the fit. It sets `filled` back to 0 each time,
    // so the number printed at the end is the one found after the fit.
    auto changedCarried = [&]() {
        int changed = 0, carried = 0;
        filled = 0;
        for (auto* r : model.Table()) {
            // A code that last month's table lacks is a new station, which carries no earlier work
            // to compare.
            if (!lastMonth.contains(r->Code))
                continue;
            // The dot is compared as computed pixel plus offset, so a station whose offset was
            // split differently but that shows at the same pixel is not counted as changed.
            const TKDataRec& l = lastMonth[r->Code];
            ++carried;
            // A code that last month lacked may come from today's code list.
            changed +=
                r->Enabled != l.Enabled || r->XPos + r->OffX != l.XPos + l.OffX ||
                r->YPos + r->OffY != l.YPos + l.OffY ||
                (l.AreaCode != 0 && (r->AreaCode != l.AreaCode || r->PrefCode != l.PrefCode)) ||
                r->T100Index != l.T100Index;
            // An area code of 0 stands for none. Such a station is counted here and not as
            // changed, because its code is filled in rather than overwritten.
            filled += l.AreaCode == 0 && r->AreaCode != 0;
        }
        return std::pair(changed, carried);
    };
    // Measures just the stations that the update marked as new. They are copied into a list of
    // their own, since MeasureFit judges the whole list it is given.
    auto newFigures = [&]() {
        TKDataList fresh;
        for (auto* r : model.Table())
            if (r->ReviewMarks & rmNewStation)
                fresh.Add(std::make_unique<TKDataRec>(*r));
        return MeasureFit(fresh, truth, model.FKyoshinSite());
    };
    // This and the next two figures have to be taken before TimedFit, which changes the table they
    // are read from.
    const auto [changedBefore, carried] = changedCarried();
    const TFitFigures before = MeasureFit(model.Table().Spots(), truth, model.FKyoshinSite());
    const TFitFigures newBefore = newFigures();
    const auto [kept, ms, fit] = TimedFit(model, truth);
    (void)kept;
    const auto [changedAfter, carriedAfter] = changedCarried();
    (void)carriedAfter;
    const TFitFigures newAfter = newFigures();
    auto same = [](const QSet<QString>& a, const QSet<QString>& b) {
        return a == b ? QStringLiteral("exact") : QStringLiteral("DIFFERENT");
    };
    out << Header(site, "update of last month's table + fit", fit) << "  " << summary << "\n"
        << "  plan: " << plan.New.size() << " new, " << plan.Gone.size() << " gone, "
        << plan.Moved.size() << " moved; report: new " << same(reportedNew, plan.New) << ", gone "
        << same(reportedGone, plan.Gone) << ", coordinates " << same(reportedMoved, plan.Moved)
        << "\n"
        << "  carried stations " << carried << " (" << switchedOff.size() << " switched off, "
        << recoded.size() << " area codes changed by hand): changed by the update " << changedBefore
        << ", after the fit " << changedAfter
        << " (area codes that last month lacked, from today's code list: " << filled << ")\n"
        << "  update: " << Figures(before) << "  " << updateMs << " ms\n"
        << "  fit:    " << Figures(fit) << "  " << ms << " ms\n"
        << "  new stations (" << newAfter.Shown << " shown): exact " << newBefore.Exact << " -> "
        << newAfter.Exact << " (" << QString::number(newAfter.ExactRate(), 'f', 2) << " %)\n"
        << "  " << view.Last << "\n";
}

} // namespace

// Reads the options, loads the demo image and the true dots once, and runs the wanted cases for
// each site. The cases share nothing through these two inputs, which they take as const and copy
// where they need to change them.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sites;
    const QStringList args = app.arguments().mid(1);
    const bool limits = args.contains(QStringLiteral("--limits"));
    g_why = args.contains(QStringLiteral("--why"));
    g_pictures = args.contains(QStringLiteral("--pictures"));
    g_oracle = args.contains(QStringLiteral("--oracle"));
    g_misses = args.contains(QStringLiteral("--misses"));
    QString only;
    // An option with a value takes the argument after it, so one that stands last is ignored.
    // --site adds a site each time it is given; of the other options the last one wins.
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--site")
            sites.append(args[i + 1].toInt());
        if (args[i] == "--case")
            only = args[i + 1];
        if (args[i] == "--dump")
            g_dump = args[i + 1];
        if (args[i] == "--blobs")
            g_blobs = args[i + 1].toInt();
    }
    // Without --case each name is wanted. "goals" stands for the tuning and the held-out sets
    // together, which can also be asked for one by one.
    auto want = [&](const char* c) { return only.isEmpty() || only == QLatin1String(c); };
    if (sites.isEmpty())
        sites = {1, 3};
    QTextStream out(stdout);
    const QImage demo(DemoServerDir() + QStringLiteral("/map/acmap_s.png"));
    const std::vector<TDotTruth> all = ReadDotPixels(DotPixelsPath());
    for (int site : sites) {
        if (want("import"))
            ImportCase(out, demo, all, site);
        if (want("reedit"))
            ReeditCase(out, demo, all, site);
        if (want("images"))
            ImagesCase(out, demo, all, site);
        if (want("goals") || want("tuning"))
            GoalsCase(out, demo, all, site, isTuning);
        if (want("goals") || want("heldout"))
            GoalsCase(out, demo, all, site, isHeldOut);
        if (want("fresh")) {
            GoalsCase(out, demo, all, site, isFresh);
            out << "fresh: ";
            // Passes a variant and a table seed of its own in place of the defaults that the
            // "import" case uses.
            ImportCase(out, demo, all, site, {"drop 3%, 5 strays", 0.03, 5, 0, 0, 64}, 65);
            const TImageVariant fresh{"drop 3%, 10 strays", 0.03, 10, 0, 0, 66};
            for (unsigned seed : {81u, 82u}) {
                TStaleTable stale;
                stale.Seed = seed;
                // The seed also sets how many entries are removed and added: 81 gives 81 % 3 + 1 =
                // 1 and 82 gives 2.
                stale.Removed = stale.Added = int(seed % 3) + 1;
                StaleCase(out, demo, all, site, seed == 81u ? StandardVariants()[0] : fresh, stale,
                          "fresh");
            }
        }
        if (want("update"))
            UpdateCase(out, demo, all, site);
        if (want("stale")) {
            // Tuned on: the first; never tuned on: the others.
            StaleCase(out, demo, all, site, StandardVariants()[0], TStaleTable(), "tuning");
            const TImageVariant heldOut{"drop 5%, 20 strays", 0.05, 20, 0, 0, 41};
            for (unsigned seed : {5u, 71u, 72u, 73u}) {
                TStaleTable stale;
                stale.Seed = seed;
                // Seeds 5 and 71 remove and add three entries, 72 one and 73 two.
                stale.Removed = stale.Added = int(seed % 3) + 1;
                StaleCase(out, demo, all, site, seed < 72u ? StandardVariants()[0] : heldOut, stale,
                          "held out");
            }
        }
        // The variants are the last case of the loop, so `continue` skips nothing but them.
        if (!want("variants"))
            continue;
        for (const TImageVariant& v : StandardVariants()) {
            // A new directory for each variant, so that no saved file of one fit is there for the
            // next.
            QTemporaryDir dir;
            std::vector<TDotTruth> truth = all;
            const QImage img = MakeVariantImage(demo, truth, v);
            img.save(dir.filePath("variant.png"), "PNG");
            MakeFitDir(dir.path(), dir.filePath("variant.png"));
            TSilentView view;
            TVarneloModel model(view, dir.path());
            model.Create();
            model.SetSiteButton(site - 1);
            model.CreateDat();
            // The figures of the new table before the fit, printed as "road" beside those after
            // it.
            const TFitFigures road = MeasureFit(model.Table().Spots(), truth, model.FKyoshinSite());
            QElapsedTimer timer;
            timer.start();
            model.AutoFit();
            const qint64 ms = timer.elapsed();
            const TFitFigures fit = MeasureFit(model.Table().Spots(), truth, model.FKyoshinSite());
            // Read after the fit, so the calibration boxes printed are the ones it left in the
            // table.
            const TCalibrationTexts& boxes = model.Table().CalibrationTexts();
            out << "site " << site << ", " << v.Name << " (" << fit.Shown << " shown)\n"
                << "  road: " << Figures(road) << "\n"
                << "  fit:  " << Figures(fit) << "  " << ms << " ms\n"
                << "  " << view.Last << "  boxes " << boxes.X0 << " " << boxes.Y0 << " " << boxes.X1
                << " " << boxes.Y1 << " " << boxes.OffY << "\n";
            if (limits) {
                // Measured after the fit, because the computed pixels depend on the calibration
                // that the fit has set.
                const TLimits l = MeasureLimits(model.Table().Spots(), truth, model.FKyoshinSite());
                out << "  limits: " << l.Any
                    << " shown stations that the image alone cannot place (out of reach "
                    << l.OutOfReach << ", a not-shown station as near " << l.NotShownRival
                    << ", a swap as near " << l.Swap << "): the image alone places at most "
                    << QString::number(100.0 * (fit.Shown - l.Any) / fit.Shown, 'f', 2) << " %\n";
            }
        }
    }
    return 0;
}
