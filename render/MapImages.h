#pragma once

#include "core/KData.h"

#include <QImage>
#include <QRgb>

#include <vector>

// Which spots the map shows, by network and detection state.
struct TDrawOptions {
    bool CheckBox1 = true;  // Kik-net Enabled
    bool CheckBox2 = true;  // Kik-net OnColor
    bool CheckBox7 = false; // Kik-net neither
    bool CheckBox3 = false; // grey block under Enabled Kik-net spots
    bool CheckBox5 = true;  // K-net Enabled
    bool CheckBox4 = true;  // K-net OnColor
    bool CheckBox6 = false; // K-net neither
};

// The laid monitor image and the copy the spots are drawn on. The display image is written
// through raw row pointers, so it never shares its buffer: copy it with QImage::copy().
class TMapImages {
public:
    TMapImages();
    // A copy would share the display buffer that the row table points into.
    TMapImages(const TMapImages&) = delete;
    TMapImages& operator=(const TMapImages&) = delete;

    QImage BaseBitmap;
    QImage DisplayBitmap;
    QImage SelectedBmp;
    // Start of every row of DisplayBitmap; empty until the first MakeDisplayBitmapSL.
    std::vector<QRgb*> DisplayBitmapSL;
    // The display image's top-right pixel when the row table was made.
    QRgb Background = 0;

    // Copies every pixel of the base image into the display image.
    void CopyBaseToDisplay();
    // Rebuilds the row table and takes the background value; valid until the display image
    // is copied over or replaced.
    void MakeDisplayBitmapSL();
    // Width of the rows in DisplayBitmapSL.
    int RowWidth() const { return m_rowWidth; }

    // Draws the editing frame, the grey blocks, the spots and the selection marker into the
    // display image through the row table. Raises EVarnelo when `selectedRow` is neither -1
    // nor a list position, after the rest has been drawn.
    void DrawSpots(const TKDataList& list, const TDrawOptions& opt, int kyoshinSite,
                   bool dotEditing, const TKDataRec* editingRec, bool& spotSelected,
                   int selectedRow);

private:
    void Put(int64_t x, int64_t y, QRgb value);
    void DrawMarker(int64_t left, int64_t top);

    int m_rowWidth = 0;
};
