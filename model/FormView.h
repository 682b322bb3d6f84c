#pragma once

#include <QString>

// The buttons of the main window whose state the operations set.
enum class TFormButton { Start, AreaCode, Stop, Trace100, Check, SaveTemp, SaveData, AutoFit };

// All that the window model needs of the screen. The main window implements it with widgets,
// the command-line program with stdout/stderr, tests with a recorder that scripts answers.
class IFormView {
public:
    virtual ~IFormView() = default;
    // A plain notice.
    virtual void ShowMessage(const QString& text) = 0;
    // A message box that reports a failure; on screen it looks like any other message.
    virtual void ShowError(const QString& text) { ShowMessage(text); }
    // A warning with the buttons Yes and No; true for Yes.
    virtual bool AskYesNo(const QString& text) = 0;
    virtual void SetButtonEnabled(TFormButton button, bool enabled) = 0;
    // Clears the spot list view's rows and sets its row count.
    virtual void SetListRowCount(int count) = 0;
    virtual void SetStatusText(const QString& text) = 0;
    // The status line under the map: what the last action did or found.
    virtual void SetStatusLine(const QString& text) { (void)text; }
    // A note about the data that the status line also shows, among other things (a file that
    // was left unread); a view without a status line shows it on its own.
    virtual void ShowDataNote(const QString& text) { (void)text; }
    // Row selected in the spot list view, -1 for none.
    virtual int SelectedRow() { return -1; }
    // Repaints the map view now.
    virtual void RepaintMap() {}
    // Handles the window events that are waiting.
    virtual void ProcessEvents() {}
    // The spots are about to be freed: drop every row or pointer that refers to them.
    virtual void SpotListEmptied() {}
    // Spot values changed outside the list: repaint its rows (the row count stays).
    virtual void RefreshList() {}
    // The calibration texts changed outside their edit boxes (an undo step): show them again.
    virtual void RefreshCalibration() {}
    // Selects row `row` of the spot list and scrolls it into view; -1 clears the selection.
    virtual void SelectRow(int row) { (void)row; }
    // Shows or hides the arrow pad of dot editing over the map.
    virtual void ShowDotEditPad(bool shown) { (void)shown; }
    // An area-code run started or ended: controls that keep out of it show so.
    virtual void AreaCodeRunChanged() {}
};
