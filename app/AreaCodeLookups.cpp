/*
 * Chooses how the batch gets its area codes, and implements the direct lookup that reports to a
 * progress dialog. The choice is stored in the model as a maker, which builds the lookup when it
 * is called. The dialog variant leaves the geocoding to its base class and uses its overrides to
 * keep the form in step with the run.
 */
#include "app/AreaCodeLookups.h"

#include "model/TVarneloModel.h"
#include "widgets/TAreaCodeProgressForm.h"

#if VARNELO_HAVE_WEBENGINE
#include "app/AreaCodeDialog.h"
#endif

#include <QApplication>

void UseAreaCodeLookup(TVarneloModel& model, IFormView& view, bool direct) {
#if VARNELO_HAVE_WEBENGINE
    if (!direct) {
        UseAreaCodeDialog(model, view);
        return;
    }
#else
    (void)direct;
#endif
    // A view that is no widget, such as TCliView, gives null here and gets the direct lookup
    // without a dialog.
    auto* window = dynamic_cast<QWidget*>(&view);
    if (!window) {
        UseDirectAreaCodeLookup(model, view);
        return;
    }
    model.SetAreaCodeLookupMaker([&model, &view, window]() -> std::unique_ptr<IAreaCodeLookup> {
        return std::make_unique<TDirectLookupDialog>(
            window, model.AppDir(), GeocoderOf(model.AppFile(QStringLiteral("Kyoshin.ini"))), view);
    });
}

TDirectLookupDialog::TDirectLookupDialog(QWidget* owner, const QString& appDir,
                                         const QString& geocoder, IFormView& view)
    : TDirectAreaCodeLookup(
          appDir, geocoder, [&view](const QString& text) { view.ShowError(text); },
          [&view] { view.ProcessEvents(); }),
      m_form(std::make_unique<TAreaCodeProgressForm>(
          owner, geocoder, [&view](const QString& text) { return view.AskYesNo(text); })) {
    // Set in the body because the base class is constructed before m_form. The handler captures
    // `this`, so it is tied to this object's address.
    Waiting = [this](int seconds) { m_form->ShowWaiting(seconds); };
}

TDirectLookupDialog::~TDirectLookupDialog() = default;

void TDirectLookupDialog::ShowLookup() {
    // The batch sets its stop before it shows the dialog; the dialog asks only during a run.
    if (StopRequested)
        m_form->StopRequested = [this] { StopRequested(); };
    else
        m_form->StopRequested = {};
    m_form->show();
}

bool TDirectLookupDialog::DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
                                int32_t& prefCode) {
    // After a false return no result is shown; the Last... values below are read only after a
    // lookup that returned true.
    if (!TDirectAreaCodeLookup::DoNow(lon, lat, areaCode, prefCode))
        return false;
    m_form->ShowResult(lon, lat, LastAreaCode(), LastPrefCode(), LastAddress(), LastOutcome());
    return true;
}

void TDirectLookupDialog::ShowStation(int n, int count, const QString& name, const QString& pref) {
    m_form->ShowStation(n, count, name, pref);
}

void TDirectLookupDialog::ShowPause(int seconds) {
    m_form->ShowPause(seconds);
}

void TDirectLookupDialog::Stop() {
    TDirectAreaCodeLookup::Stop();
    m_form->ShowStopping();
}
