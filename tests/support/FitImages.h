#pragma once

#include "DotPixels.h"
#include "core/KData.h"

#include <QImage>
#include <QString>

#include <vector>

using TDotTruth = TDotPixel;

// A harder image made from the demo's dots: some stations dropped, stray dots beside real ones,
// the whole image moved. Deterministic for a given seed.
struct TImageVariant {
    QString Name;
    double Drop = 0;
    int Strays = 0;
    int ShiftX = 0;
    int ShiftY = 0;
    unsigned Seed = 1;
};
const std::vector<TImageVariant>& StandardVariants();

// Draws the kept dots (3x3, each in the colour of the demo image at its centre, in the file's
// order) and the strays on a transparent image; `truth` becomes the dots that were drawn,
// at their new places.
QImage MakeVariantImage(const QImage& demo, std::vector<TDotTruth>& truth,
                        const TImageVariant& variant);

// Several images of one quiet period: the same dots, each station's colour wandering from
// image to image over the monitor's scale, `missingEach` of the stations missing on each
// image, `missingAll` on none, `strays` stray dots on each. `truth` becomes the dots drawn on
// at least one image.
struct TSequence {
    int Images = 6;
    double MissingEach = 0.03;
    double MissingAll = 0.08;
    int Strays = 4;
    unsigned Seed = 11;
};
// `perImage`, when given, gets the dots drawn on each image.
std::vector<QImage> MakeSequenceImages(const QImage& demo, std::vector<TDotTruth>& truth,
                                       const TSequence& sequence,
                                       std::vector<std::vector<TDotTruth>>* perImage = nullptr);

// An image of a quake: the colours follow the shaking, which fades smoothly with distance
// from an epicentre picked by the seed, so that neighbouring dots mostly share one colour;
// `drop` of the dots missing, as in MakeVariantImage.
QImage MakeQuakeImage(const QImage& demo, std::vector<TDotTruth>& truth, double drop,
                      unsigned seed);

// A public station table (intensity-points.json) of the dots, with a share of the stations
// left out at random (as newer than the table), no offsets; pixels as the table of the site
// holds them (without the row shift of the third site).
QByteArray PublicTableOf(const std::vector<TDotTruth>& dots, double leaveOut, unsigned seed,
                         int kyoshinSite);

// An older version of the public table of `dots`, as tables go stale: a share of the pixels
// 1 or 2 px off (a quarter of those by 2), `removed` shown stations without a pixel (a null
// point) and the `added` first stations of `notShown`, which show no dot, with one at their
// dot's place as given. `moved`, when given, gets the stations whose pixel is off.
struct TStaleTable {
    double Moved = 0.04;
    int Removed = 2;
    int Added = 2;
    unsigned Seed = 31;
};
QByteArray StalePublicTableOf(const std::vector<TDotTruth>& dots,
                              const std::vector<TDotTruth>& notShown, const TStaleTable& stale,
                              int kyoshinSite, std::vector<TDotTruth>* moved = nullptr);

// How close a table comes to the truth. A station is shown when a dot of the truth belongs
// to it; it is exact when its image pixel (with offsets and row shift) is that dot's centre.
struct TFitFigures {
    int Shown = 0;
    int Exact = 0;
    int ShownOn = 0; // shown and switched on
    int On = 0;      // active and switched on
    int Doubt = 0;   // marked "!" by the fit as not sure
    int Wrong = 0;   // shown but not exact or off, or switched on but not shown
    int WrongMarked = 0;
    double ExactRate() const { return Shown ? 100.0 * Exact / Shown : 0; }
    double Recall() const { return Shown ? 100.0 * ShownOn / Shown : 0; }
    double Precision() const { return On ? 100.0 * ShownOn / On : 0; }
};
// `wrong`, when given, gets the list indexes of the wrong stations.
TFitFigures MeasureFit(const TKDataList& list, const std::vector<TDotTruth>& truth, int kyoshinSite,
                       std::vector<int>* wrong = nullptr);

// Fills `dir` as a program directory for a new table from the demo's station lists, with
// every site serving the PNG at `imagePath`.
void MakeFitDir(const QString& dir, const QString& imagePath);
// An image of random opaque colours, the same for the same seed: no monitor map.
QImage NoiseImage(quint32 seed);
// The demo's server folder and its true dot pixels, both in the repository.
QString DemoServerDir();
QString DotPixelsPath();
