#pragma once

#include <QByteArray>
#include <QImage>

class IFormView;

// Decode a whole downloaded monitor image with the one named decoder. On failure the reader's
// error text is shown after the function's name, `bmp` is left null and false is returned.
bool CnvPng2Bmp(const QByteArray& stream, QImage& bmp, IFormView* view);
bool CnvGif2Bmp(const QByteArray& stream, QImage& bmp, IFormView* view);

// Makes `bmp` 32-bit ARGB (not premultiplied), pure black pixels fully transparent and every
// other pixel's alpha `alpha`. Errors are swallowed, as the monitor viewer's own preparation
// swallows them; a picture left as it was shows up in the detection that reads it.
void SetAlphaChannel(QImage& bmp, int alpha);

// Fills `base` (made MapWidth x MapHeight ARGB32 if it is not) with opaque white and lays
// `decoded` over it from the top-left corner, its black background left white.
void LayMonitorImage(QImage& base, QImage decoded);
