#pragma once

#include "core/TableUpdate.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// What the update to today's station lists changed, one row per line of Kansokuten.update.txt.
// A double click or Enter on a row of today's station asks for it (`Locate`, with its code).
class TUpdateReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TUpdateReportForm(QWidget* parent = nullptr);
    // Shows `update` under the line of its counts.
    void Show(const TTableUpdate& update, const QString& summary);

    std::function<void(const QString& code)> Locate;
    // Where a report of outer size `frame` goes beside the window at `window` (its frame) on a
    // screen whose free area is `available`: right of it, else left, else at the screen's edge.
    static QPoint PlaceBeside(const QRect& window, QSize frame, const QRect& available);

    QLabel* Summary;
    QTableWidget* Rows;
    QPushButton* CloseButton;
};
