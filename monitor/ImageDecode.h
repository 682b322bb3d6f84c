#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Decode a whole downloaded monitor image with the one named decoder. On failure `bmp` is left
// null, `error` (when given) is the function's name and the reader's error text, and false is
// returned; the caller decides whom to tell. On success `error` is emptied.
bool CnvPng2Bmp(const QByteArray& stream, QImage& bmp, QString* error = nullptr);
bool CnvGif2Bmp(const QByteArray& stream, QImage& bmp, QString* error = nullptr);

// Makes `bmp` 32-bit ARGB (not premultiplied), pure black pixels fully transparent and every
// other pixel's alpha `alpha`. Errors are swallowed, as the monitor viewer's own preparation
// swallows them; a picture left as it was shows up in the detection that reads it.
void SetAlphaChannel(QImage& bmp, int alpha);

// Fills `base` (made MapWidth x MapHeight ARGB32 if it is not) with opaque white and lays
// `decoded` over it from the top-left corner, its black background left white.
void LayMonitorImage(QImage& base, QImage decoded);
