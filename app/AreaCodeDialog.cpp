#include "app/AreaCodeDialog.h"

#include "areacode/TAddressToAreaCodeForm.h"
#include "core/Errors.h"
#include "core/TextFile.h"
#include "model/TVarneloModel.h"
#include "monitor/IniFile.h"

#include <QApplication>
#include <QUrlQuery>

void UseAreaCodeDialog(TVarneloModel& model, IFormView& view) {
    model.MakeAreaCodeLookup = [&model, &view]() -> std::unique_ptr<IAreaCodeLookup> {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw EVarnelo(QStringLiteral("The reverse-geocoding dialog needs a window system"));
        // The page's services are settings of Kyoshin.ini: [AreaCode] Geocoder=, Tiles=.
        QUrlQuery query;
        const QString ini = model.AppFile(QStringLiteral("Kyoshin.ini"));
        if (IsFile(ini)) {
            const TIniFile f = TIniFile::Load(ini);
            for (const char* key : {"Geocoder", "Tiles"}) {
                const QString v = f.Read(QStringLiteral("AreaCode"), QString::fromLatin1(key),
                                         QStringLiteral("\x01"));
                if (v != QStringLiteral("\x01"))
                    query.addQueryItem(QString::fromLatin1(key).toLower(), v);
            }
        }
        auto form = std::make_unique<TAddressToAreaCodeForm>(QApplication::activeWindow(),
                                                             model.AppDir(), &view, query);
        TAddressToAreaCodeForm::SetCurrent(form.get());
        return form;
    };
}
