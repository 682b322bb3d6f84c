#pragma once

#include "model/FormView.h"
#include "model/TVarneloModel.h"
#include "render/SpotPicking.h"
#include "render/TMapViewState.h"

#include <QPoint>
#include <Qt>

#include <functional>
#include <optional>

// The operator's work on the map: the zoom, dragging the zoomed view, picking spots with the
// mouse, switching them and moving their dots with the arrow pad, and the review queue that
// leads from one station that needs a look to the next. Plain logic over the window model;
// the main window forwards its map, pad, list and key events here.
class TMapEditor {
public:
    TMapEditor(TVarneloModel& model, IFormView& view);
    ~TMapEditor();
    TMapEditor(const TMapEditor&) = delete;
    TMapEditor& operator=(const TMapEditor&) = delete;

    TMapViewState View;
    // Chooses among several spots on one pixel; the program's spot picker dialog.
    ISpotPicker* Picker = nullptr;
    // Called whenever the view switched between standard and zoomed.
    std::function<void()> ZoomChanged;
    // A click or key that hits no station takes the nearest one within this many map pixels.
    static constexpr int PickRadius = 2;

    // Map view events. `buttons` holds every mouse button down, the pressed one included.
    void PaintBox1MouseDown(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x,
                            int y);
    void PaintBox1MouseMove(Qt::MouseButtons buttons, int x, int y);
    void PaintBox1MouseUp();
    // The mouse left the map: the zoom no longer opens on it.
    void PaintBox1MouseLeave() { m_hover.reset(); }

    // Operations on the spot at a map pixel.
    void SelectSpot(int x, int y);
    void StartDotEditing(int x, int y);
    // Switches the spot on or off; its Index, or -1 when no spot was picked.
    int CheckKNetPoint(int x, int y);

    // The arrow pad and "終".
    void BtnDotEditUpClick() { MoveDot(0, -1); }
    void BtnDotEditDownClick() { MoveDot(0, 1); }
    void BtnDotEditLeftClick() { MoveDot(-1, 0); }
    void BtnDotEditRightClick() { MoveDot(1, 0); }
    void Button8Click();
    // Whether an arrow of the pad can still move the edited dot (false at its limit).
    bool CanMoveDot(int dx, int dy) const;

    // The zoom button; false when the view stayed as it was. The zoomed view opens centred on
    // the selected station, else on the mouse, else on the part with the most stations.
    bool Button5Click();
    // Double-click in the spot list: marks the selected spot on the map once and centres the
    // zoomed view on it. Enter on a row does the same.
    void ListView1DblClick();

    // The review queue ("次へ", "前へ"): selects the next or previous station that needs a look,
    // centres the zoomed view on it and starts editing its dot. After editing ended on a
    // station of the queue (Esc, "終"), the next step forward goes back to it.
    void StepReview(bool forward);
    // Enter on a row of the list: zooms in on its station and starts editing its dot; a
    // station of the queue is visited as a step of the queue would.
    void EditSelectedRow();
    // Keys while a dot is edited: Enter accepts the station as it now is (it leaves the queue,
    // and a station reached through the queue goes on to the next), Space switches it on or
    // off, Esc ends the editing like "終".
    void AcceptEditing();
    void SwitchEditing();
    // What is left in the queue.
    int ReviewCount() const { return int(m_model.ReviewItems().size()); }

private:
    // True, having said why, while the table waits for its detection (no image yet).
    bool EditsWait();
    // The spot at a map pixel, or the nearest within PickRadius; says on the status line when
    // there is none.
    const TKDataRec* Pick(int x, int y);
    void MoveDot(int dx, int dy);
    // Starts editing `rec`; the start counts as a change unless it only goes back to a
    // station after an undo.
    void BeginEditing(const TKDataRec* rec, bool change = true);
    void EndEditing();
    // After an undo or redo that changed the acceptance of the spot at `spot`: back to that
    // station when it is in the queue again.
    void ShowHistoryStep(const QString& line, int spot);
    // The status line while `rec` is edited: its place in the queue, or what is left of it;
    // after `before` when given.
    void ShowEditingLine(const TKDataRec& rec, const QString& before = QString());
    QPoint ImagePixel(const TKDataRec& rec) const;
    void SetLarge(bool large);
    // The station's name as the status line gives it, told apart from others of that name.
    QString SpotName(const TKDataRec& rec) const;
    // Zooms in on `rec` and starts editing its dot, ending the editing of another; `change` as
    // for BeginEditing.
    void EditInZoom(const TKDataRec* rec, bool change = true);
    // Goes to place `place` of `queue` and says where the queue stands, after `before` when
    // given (the undo that led there).
    void VisitQueued(const std::vector<TReviewItem>& queue, int place,
                     const QString& before = QString());

    TVarneloModel& m_model;
    IFormView& m_view;
    // The map pixel under the mouse, while it is over the map.
    std::optional<QPoint> m_hover;
    // The station the queue last went to, and its place in the queue then.
    int m_reviewCurrent = -1;
    int m_reviewRank = 0;
    // The editing of that station was ended before it was settled.
    bool m_reviewPaused = false;
};
