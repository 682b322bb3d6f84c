#pragma once

#include "model/TDirectAreaCodeLookup.h"

#include <memory>

class IFormView;
class QWidget;
class TAreaCodeProgressForm;
class TVarneloModel;

// The build has the page's browser (Qt WebEngine); no Windows build has.
inline constexpr bool HaveWebEngine = VARNELO_HAVE_WEBENGINE != 0;

// How the batch looks area codes up: through the page in its browser, or, when the build has
// no browser or `direct` asks for it, by asking the geocoder itself; a `view` that is a window
// then shows the run in a dialog of its own.
void UseAreaCodeLookup(TVarneloModel& model, IFormView& view, bool direct);

// The direct lookup with its dialog: the batch's progress, every result, and "中止".
class TDirectLookupDialog : public TDirectAreaCodeLookup {
public:
    TDirectLookupDialog(QWidget* owner, const QString& appDir, const QString& geocoder,
                        IFormView& view);
    ~TDirectLookupDialog() override;

    void ShowLookup() override;
    bool DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
               int32_t& prefCode) override;
    void ShowStation(int n, int count, const QString& name, const QString& pref) override;
    void ShowPause(int seconds) override;
    void Stop() override;

    TAreaCodeProgressForm& Form() const { return *m_form; }

private:
    std::unique_ptr<TAreaCodeProgressForm> m_form;
};
