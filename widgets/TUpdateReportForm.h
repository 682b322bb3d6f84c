#pragma once

#include "core/TableUpdate.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// What the update to today's station lists changed, one row per line of Kansokuten.update.txt.
// A double click on a row of today's station asks for it (`Locate`, with its code).
class TUpdateReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TUpdateReportForm(QWidget* parent = nullptr);
    // Shows `update` under the line of its counts.
    void Show(const TTableUpdate& update, const QString& summary);

    std::function<void(const QString& code)> Locate;

    QLabel* Summary;
    QTableWidget* Rows;
    QPushButton* CloseButton;
};
