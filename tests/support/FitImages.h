#pragma once

#include "DotPixels.h"
#include "core/FormView.h"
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

// How close a table comes to the truth. A station is shown when a dot of the truth belongs
// to it; it is exact when its image pixel (with offsets and row shift) is that dot's centre.
struct TFitFigures {
    int Shown = 0;
    int Exact = 0;
    int ShownOn = 0; // shown and switched on
    int On = 0;      // active and switched on
    double ExactRate() const { return Shown ? 100.0 * Exact / Shown : 0; }
    double Recall() const { return Shown ? 100.0 * ShownOn / Shown : 0; }
    double Precision() const { return On ? 100.0 * ShownOn / On : 0; }
};
TFitFigures MeasureFit(const TKDataList& list, const std::vector<TDotTruth>& truth,
                       int kyoshinSite);

// Fills `dir` as a program directory for a new table from the demo's station lists, with
// every site serving the PNG at `imagePath`.
void MakeFitDir(const QString& dir, const QString& imagePath);
// The demo's server folder and its true dot pixels, both in the repository.
QString DemoServerDir();
QString DotPixelsPath();

// A screen that answers Yes and keeps only the last message, for runs without a window.
class TSilentView : public IFormView {
public:
    void ShowMessage(const QString& text) override { Last = text; }
    bool AskYesNo(const QString&) override { return true; }
    void SetButtonEnabled(TFormButton, bool) override {}
    void SetListRowCount(int) override {}
    void SetStatusText(const QString&) override {}
    QString Last;
};
