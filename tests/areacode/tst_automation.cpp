/*
 * Checks the layer through which script reaches Qt objects by name. A class map picks the wrapper
 * of an object's nearest registered class, a dispatch object turns names into ids with
 * GetIDsOfNames and acts on them with Invoke, and a bridge offers the same as JSON text with
 * numbered handles. The helpers Id, Get and Call take these two steps for one member. Tests that
 * add or remove classes use maps of their own, so the shared ClassMap() stays as the registrations
 * filled it.
 */
#include "areacode/Automation.h"
#include "areacode/AutomationObjects.h"
#include "areacode/TExternalBridge.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QtTest>

// Classes of an application, as script meets them.
class TTestForm : public QDialog {
    Q_OBJECT
};
// Has no registration of its own, so the lookup must climb to TCheckListBox.
class TMyCheckList : public TCheckListBox {
    Q_OBJECT
};
// An object whose own members share names with its wrapper's.
class TClashing : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ClassName READ Own)
    Q_PROPERTY(int Extra READ Extra WRITE SetExtra)
public:
    QString Own() const { return "object's own"; }
    int Extra() const { return m_extra; }
    void SetExtra(int v) { m_extra = v; }
    Q_INVOKABLE QString InheritsFrom(const QString&) const { return "object's method"; }
    Q_INVOKABLE int Twice(int v) const { return 2 * v; }

private:
    int m_extra = 5;
};

namespace {
PAutoDispatch Wrap(QObject* o) {
    return TAutoObjectDispatch::WrapObject(ObjectValue(o));
}
// Gives -1 for an unknown name. The id is good only for d, since each dispatch object numbers its
// own members.
int Id(TAutoObjectDispatch& d, const QString& name) {
    QList<int> ids;
    return d.GetIDsOfNames({name}, ids) ? ids[0] : -1;
}
QVariant Get(const PAutoDispatch& d, const QString& name) {
    const int id = Id(*d, name);
    // Stops an unknown name here, so that the failure names it and -1 does not reach Invoke.
    if (id < 0)
        throw EVarnelo("unknown " + name);
    return d->Invoke(id, TInvokeKind::PropertyGet, {});
}
QVariant Call(const PAutoDispatch& d, const QString& name, const QVariantList& args) {
    return d->Invoke(Id(*d, name), TInvokeKind::Method, args);
}
// Gives a null pointer when the value holds no object, as after a FindComponent without a match.
PAutoDispatch Obj(const QVariant& v) {
    return v.value<PAutoDispatch>();
}
// Looks up the class without wrapping the object; the result is empty when no registered class
// fits.
QString WrapperName(const QObject* o) {
    const TWrapperClass* w = ClassMap().FindObjectWrapper(AutoClassOf(o));
    return w ? w->Name : QString();
}
} // namespace

class TstAutomation : public QObject {
    Q_OBJECT
private slots:
    void addClassKeepsDescendantsFirst();
    void duplicateRegistrationFails();
    void removeClass();
    void processMapHasTheRegistrations();
    void nearestRegisteredAncestor_data();
    void nearestRegisteredAncestor();
    void unregisteredFamilyGetsObjectWrapper();
    void classNameAndInheritsFrom();
    void rectangleCorners();
    void resolutionOrder();
    void componentByName();
    void identifiersAreStable();
    void argumentsByName();
    void errorsCarrySource_data();
    void errorsCarrySource();
    void applicationWrapperOnlyForTheApplication();
    void freedObjectIsAnError();
    void bridgeReleasesHandles();
};

// Descendants must stand before their ancestors, so that the first record that fits a class is
// also the nearest. The map grows as A, then A C, then B A C, then D B A C; C is related to none
// of them and stays at the end.
void TstAutomation::addClassKeepsDescendantsFirst() {
    const TAutoClass a{"A", &AutoClasses::TObject}, b{"B", &a}, c{"C", &AutoClasses::TObject},
        d{"D", &b};
    TClassMap map;
    map.AddClass(&a, &Wrappers::TObjectWrapper);
    map.AddClass(&c, &Wrappers::TComponentWrapper);
    map.AddClass(&b, &Wrappers::TControlWrapper);
    map.AddClass(&d, &Wrappers::TMemoWrapper);
    QStringList order;
    for (int i = 0; i < map.Count(); ++i)
        order << map.Record(i).FClass->Name;
    QCOMPARE(order, (QStringList{"D", "B", "A", "C"}));
    QCOMPARE(map.FindObjectWrapper(&d), &Wrappers::TMemoWrapper);
    // E is not added to the map. Its nearest registered ancestor is B, whose wrapper wins over
    // A's, while TObject has no record in this map and gives null.
    const TAutoClass e{"E", &b};
    QCOMPARE(map.FindObjectWrapper(&e), &Wrappers::TControlWrapper);
    QCOMPARE(map.FindObjectWrapper(&AutoClasses::TObject), nullptr);
}

void TstAutomation::duplicateRegistrationFails() {
    const TAutoClass a{"TFoo", &AutoClasses::TObject};
    TClassMap map;
    map.AddClass(&a, &Wrappers::TObjectWrapper);
    try {
        // Another wrapper does not make the class a new entry. The failed call must leave the
        // count and the first wrapper as they were.
        map.AddClass(&a, &Wrappers::TComponentWrapper);
        QFAIL("no error");
    } catch (const EVarnelo& e) {
        QCOMPARE(e.Message(), QString("Class 'TFoo', already in class map"));
    }
    QCOMPARE(map.Count(), 1);
    QCOMPARE(map.FindObjectWrapper(&a), &Wrappers::TObjectWrapper);
}

void TstAutomation::removeClass() {
    const TAutoClass a{"A", &AutoClasses::TObject}, b{"B", &a};
    TClassMap map;
    map.AddClass(&a, &Wrappers::TObjectWrapper);
    map.AddClass(&b, &Wrappers::TControlWrapper);
    map.RemoveClass(&b, &Wrappers::TObjectWrapper); // other wrapper: stays
    QCOMPARE(map.Count(), 2);
    map.RemoveClass(&b, &Wrappers::TControlWrapper);
    QCOMPARE(map.Count(), 1);
    // Without a record of its own B falls back to the wrapper of its ancestor A.
    QCOMPARE(map.FindObjectWrapper(&b), &Wrappers::TObjectWrapper);
}

void TstAutomation::processMapHasTheRegistrations() {
    const TClassMap& map = ClassMap();
    // A new registration means changing this number and the one for the set below. The set keeps
    // each class once, so equal sizes rule out duplicates.
    QCOMPARE(map.Count(), 32);
    QSet<const TAutoClass*> classes;
    for (int i = 0; i < map.Count(); ++i) {
        classes.insert(map.Record(i).FClass);
        // Every class stands before all of its registered ancestors.
        for (int j = 0; j < i; ++j)
            QVERIFY2(!map.Record(i).FClass->DerivesFrom(map.Record(j).FClass),
                     qPrintable(map.Record(i).FClass->Name));
    }
    QCOMPARE(classes.size(), 32);
    // TObject is an ancestor of all the others, so anywhere but last it would come before one of
    // its descendants.
    QCOMPARE(map.Record(map.Count() - 1).FClass, &AutoClasses::TObject);
}

void TstAutomation::nearestRegisteredAncestor_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("wrapper");
    QTest::newRow("check list box descendant") << "mychecklist"
                                               << "TCheckListBoxWrapper";
    QTest::newRow("list box") << "listbox"
                              << "TCustomListboxWrapper";
    QTest::newRow("string grid") << "grid"
                                 << "TStringGridWrapper";
    // A form and an edit box share the wrapper of TWinControl, their nearest registered class. A
    // label is a QWidget too, but counts as a plain TControl.
    QTest::newRow("form") << "form"
                          << "TWinControlWrapper";
    QTest::newRow("edit box") << "edit"
                              << "TWinControlWrapper";
    QTest::newRow("label") << "label"
                           << "TControlWrapper";
    QTest::newRow("memo") << "memo"
                          << "TMemoWrapper";
    QTest::newRow("application") << "app"
                                 << "TApplicationWrapper";
    // A bare QObject counts as a component, so it gets a nearer wrapper than TObject's.
    QTest::newRow("plain object") << "object"
                                  << "TComponentWrapper";
    QTest::newRow("rectangle") << "rect"
                               << "TRectPointWrapper";
    QTest::newRow("report list view") << "listview"
                                      << "TCustomListViewWrapper";
}

// A new kind in the data needs a branch here, or o stays null.
void TstAutomation::nearestRegisteredAncestor() {
    QFETCH(QString, kind);
    QFETCH(QString, wrapper);
    std::unique_ptr<QObject> o;
    // Kept out of o, since the unique_ptr would delete the running application.
    QObject* app = QCoreApplication::instance();
    if (kind == "mychecklist")
        o.reset(new TMyCheckList);
    else if (kind == "listbox")
        o.reset(new QListWidget);
    else if (kind == "grid")
        o.reset(new QTableWidget);
    else if (kind == "form")
        o.reset(new TTestForm);
    else if (kind == "edit")
        o.reset(new QLineEdit);
    else if (kind == "label")
        o.reset(new QLabel);
    else if (kind == "memo")
        o.reset(new QPlainTextEdit);
    else if (kind == "object")
        o.reset(new QObject);
    else if (kind == "rect")
        o.reset(new TRectClass(1, 2, 3, 4));
    else if (kind == "listview")
        o.reset(new TListView);
    QCOMPARE(WrapperName(kind == "app" ? app : o.get()), wrapper);
}

void TstAutomation::unregisteredFamilyGetsObjectWrapper() {
    // TObject's is the nearest record that covers this class. As long as it is registered, its
    // descendants get at least that wrapper.
    const TAutoClass font{"TFont", &AutoClasses::TPersistent};
    QCOMPARE(ClassMap().FindObjectWrapper(&font), &Wrappers::TObjectWrapper);
}

void TstAutomation::classNameAndInheritsFrom() {
    TTestForm form;
    PAutoDispatch d = Wrap(&form);
    QCOMPARE(Get(d, "ClassName").toString(), QString("TTestForm"));
    // Script sees its own class tree, not the C++ one: the form derives from QDialog, but its
    // parent is reported as TForm.
    QCOMPARE(Get(d, "parentclass").toString(), QString("TForm"));
    // Class names match in any letter case, and a class counts as inheriting from itself.
    QCOMPARE(Call(d, "InheritsFrom", {"twincontrol"}).toBool(), true);
    QCOMPARE(Call(d, "INHERITSFROM", {"TTestForm"}).toBool(), true);
    QCOMPARE(Call(d, "InheritsFrom", {"TEdit"}).toBool(), false);
    // Root class: no parent.
    TRectClass r(0, 0, 0, 0);
    PAutoDispatch root = Wrap(&r);
    QCOMPARE(Get(root, "ParentClass").toString(), QString("TObject"));
}

void TstAutomation::rectangleCorners() {
    TRectClass r(10, 20, 30, 40);
    PAutoDispatch d = Wrap(&r);
    PAutoDispatch tl = Obj(Get(d, "TopLeft"));
    PAutoDispatch br = Obj(Get(d, "BottomRight"));
    QVERIFY(tl && br);
    QCOMPARE(Get(tl, "X").toInt(), 10);
    QCOMPARE(Get(tl, "Y").toInt(), 20);
    QCOMPARE(Get(br, "X").toInt(), 30);
    QCOMPARE(Get(br, "Y").toInt(), 40);
    QCOMPARE(Get(tl, "ClassName").toString(), QString("TPointClass"));
    // Edges are read and written on the object.
    d->Invoke(Id(*d, "left"), TInvokeKind::PropertyPut, {12});
    // The corner is fetched again, because the earlier point object was made before the edge
    // changed.
    QCOMPARE(Get(Obj(Get(d, "TopLeft")), "X").toInt(), 12);
    // A platform rectangle's Right and Bottom lie just outside it.
    TRectClass q(QRect(10, 20, 20, 20));
    QCOMPARE(Get(Wrap(&q), "Right").toInt(), 30);
}

void TstAutomation::resolutionOrder() {
    TClashing o;
    PAutoDispatch d = Wrap(&o);
    // The wrapper's property and method come before the object's of the same name.
    QCOMPARE(Get(d, "ClassName").toString(), QString("TClashing"));
    QCOMPARE(Call(d, "InheritsFrom", {"TComponent"}).toBool(), true);
    // Failing that, the object's own members.
    QCOMPARE(Call(d, "twice", {21}).toInt(), 42);
    QCOMPARE(Get(d, "extra").toInt(), 5);
    // The text is converted to the property's int before it is written.
    d->Invoke(Id(*d, "Extra"), TInvokeKind::PropertyPut, {"9"});
    QCOMPARE(o.Extra(), 9);
    QCOMPARE(Id(*d, "Nothing"), -1);
}

void TstAutomation::componentByName() {
    TTestForm form;
    auto* edit = new QLineEdit(&form);
    edit->setObjectName("AddressBox");
    edit->setText("東京都");
    PAutoDispatch d = Wrap(&form);
    // The name is the objectName of a child, found in any letter case and read like a property of
    // the form.
    PAutoDispatch box = Obj(Get(d, "addressbox"));
    QVERIFY(box);
    QCOMPARE(Get(box, "Text").toString(), QString("東京都"));
    QCOMPARE(Get(box, "ClassName").toString(), QString("TEdit"));
    // Owner leads back to the QObject parent, which also deletes the edit box.
    PAutoDispatch owner = Obj(Get(box, "Owner"));
    QCOMPARE(Get(owner, "ClassName").toString(), QString("TTestForm"));
    PAutoDispatch found = Obj(Call(d, "FindComponent", {"ADDRESSBOX"}));
    QCOMPARE(Get(found, "Text").toString(), QString("東京都"));
    // A component that is not found is an empty result, not an error.
    QVERIFY(!Obj(Call(d, "FindComponent", {"nothing"})));
}

// Ids start at 100, follow the order of first request and then stay fixed: ClassName 100, Visible
// 101, windowTitle 102. A caller may keep them, so asking again in any letter case must give the
// same number.
void TstAutomation::identifiersAreStable() {
    TTestForm form;
    PAutoDispatch d = Wrap(&form);
    QCOMPARE(Id(*d, "ClassName"), 100);
    QCOMPARE(Id(*d, "Visible"), 101);
    QCOMPARE(Id(*d, "CLASSNAME"), 100);
    QCOMPARE(Id(*d, "windowTitle"), 102);
    QCOMPARE(Id(*d, "Visible"), 101);
    // Another dispatch object numbers its own.
    PAutoDispatch other = Wrap(&form);
    QCOMPARE(Id(*other, "Visible"), 100);
}

void TstAutomation::argumentsByName() {
    QTableWidget grid(3, 3);
    // setItem takes the row first, GetCells the column. The table takes ownership of the item.
    grid.setItem(2, 1, new QTableWidgetItem("row 2, col 1"));
    PAutoDispatch d = Wrap(&grid);
    QList<int> ids;
    // The first name is the member and the rest are its parameters, whose ids are their positions:
    // ACol is 0 and ARow is 1.
    QVERIFY(d->GetIDsOfNames({"GetCells", "arow", "ACol"}, ids));
    QCOMPARE(ids.mid(1), (QList<int>{1, 0}));
    // Each named argument pairs a parameter id with a value, so {1, 2} is row 2 and {0, 1} is
    // column 1, in whichever order they stand.
    QCOMPARE(d->Invoke(ids[0], TInvokeKind::Method, {}, {{1, 2}, {0, 1}}).toString(),
             QString("row 2, col 1"));
    // By position, then by name.
    QCOMPARE(d->Invoke(ids[0], TInvokeKind::Method, {1}, {{1, 2}}).toString(),
             QString("row 2, col 1"));
    // One unknown name makes the call return false, but the list is still filled, with -1 in that
    // name's place.
    QVERIFY(!d->GetIDsOfNames({"GetCells", "Row"}, ids));
    QCOMPARE(ids[1], -1);
}

void TstAutomation::errorsCarrySource_data() {
    QTest::addColumn<QString>("name");
    // The kind travels as an int, a type Qt Test knows as a column, and is cast back before
    // Invoke.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("description");
    QTest::newRow("text for an integer")
        << "GetCells" << int(TInvokeKind::Method) << QVariantList{"abc", 1}
        << "'abc' is not a valid integer value";
    QTest::newRow("fraction for an integer")
        << "GetCells" << int(TInvokeKind::Method) << QVariantList{1.5, 1}
        << "Could not convert variant of type (Double) into type (Integer)";
    // 1e10 is a whole number but above 2147483647, the largest 32-bit int, so it must be refused
    // and not cut.
    QTest::newRow("integer out of range")
        << "GetCells" << int(TInvokeKind::Method) << QVariantList{1e10, 1}
        << "Could not convert variant of type (Double) into type (Integer)";
    QTest::newRow("too few") << "GetCells" << int(TInvokeKind::Method) << QVariantList{1}
                             << "Invalid number of parameters";
    QTest::newRow("read-only") << "ClassName" << int(TInvokeKind::PropertyPut) << QVariantList{"x"}
                               << "Property 'ClassName' is read-only";
    QTest::newRow("bad boolean")
        << "Visible" << int(TInvokeKind::PropertyPut) << QVariantList{"maybe"}
        << "Could not convert variant of type (UnicodeString) into type (Boolean)";
    QTest::newRow("control index") << "GetControls" << int(TInvokeKind::Method) << QVariantList{7}
                                   << "List index out of bounds (7)";
}

void TstAutomation::errorsCarrySource() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QVariantList, args);
    QFETCH(QString, description);
    QTableWidget grid(3, 3);
    PAutoDispatch d = Wrap(&grid);
    // The rows fail in conversion, parameter count, write access and indexing, yet each must
    // arrive as an EDispatch with the dispatch object as its source. QFAIL leaves the test when
    // nothing is thrown.
    try {
        d->Invoke(Id(*d, name), TInvokeKind(kind), args);
        QFAIL("no error");
    } catch (const EDispatch& e) {
        QCOMPARE(e.Source, QString("TAutoObjectDispatch"));
        QCOMPARE(e.Message(), description);
    }
}

void TstAutomation::applicationWrapperOnlyForTheApplication() {
    QObject other;
    try {
        // Connects the wrapper directly, since the class map would choose another one for a plain
        // object.
        Wrappers::TApplicationWrapper.Connect(&other);
        QFAIL("no error");
    } catch (const EVarnelo& e) {
        QCOMPARE(e.Message(), QString("Automation wrapper for the Application can only be created "
                                      "with a TApplication"));
    }
    PAutoDispatch app = Wrap(QCoreApplication::instance());
    QCOMPARE(Get(app, "ExeName").toString(), QCoreApplication::applicationFilePath());
    TTestForm form;
    // Shown first, so that Screen has a form to count.
    form.show();
    PAutoDispatch screen = Obj(Get(app, "Screen"));
    QVERIFY(Get(screen, "FormCount").toInt() >= 1);
    QCOMPARE(Get(screen, "ClassName").toString(), QString("TScreen"));
}

void TstAutomation::freedObjectIsAnError() {
    auto* label = new QLabel("x");
    PAutoDispatch d = Wrap(label);
    // The id is taken while the label lives, so the exception below comes from Invoke on the
    // deleted object and not from the name lookup.
    const int text = Id(*d, "Text");
    delete label;
    QVERIFY_THROWS_EXCEPTION(EDispatch, d->Invoke(text, TInvokeKind::PropertyGet, {}));
}

// Handle 0 is the object from MakeExternal, and each new object in an answer gets the next number:
// 1 for the memo, 2 for its lines. In an answer k is v for a value, m for a method and u for an
// unknown name, and $h marks a handle.
void TstAutomation::bridgeReleasesHandles() {
    TTestForm form;
    auto* memo = new QPlainTextEdit(&form);
    memo->setObjectName("Memo1");
    memo->setPlainText("one\ntwo");
    TExternalBridge bridge;
    bridge.MakeExternal = [&] { return Wrap(&form); };
    QCOMPARE(bridge.Handle(R"({"op":"get","h":0,"n":"Memo1"})"),
             QString(R"({"k":"v","v":{"$h":1}})"));
    QCOMPARE(bridge.Handle(R"({"op":"get","h":1,"n":"Lines"})"),
             QString(R"({"k":"v","v":{"$h":2}})"));
    // Lines count from 0, so 1 is the second. Add returns the index of the new line, 2, and the
    // text reaches the memo itself.
    QCOMPARE(bridge.Handle(R"({"op":"call","h":2,"n":"GetStrings","a":[1]})"),
             QString(R"({"k":"v","v":"two"})"));
    QCOMPARE(bridge.Handle(R"({"op":"call","h":2,"n":"Add","a":["three"]})"),
             QString(R"({"k":"v","v":2})"));
    QCOMPARE(memo->toPlainText(), QString("one\ntwo\nthree"));
    QCOMPARE(bridge.Handle(R"({"op":"get","h":2,"n":"Add"})"), QString(R"({"k":"m"})"));
    QCOMPARE(bridge.Handle(R"({"op":"get","h":2,"n":"Nope"})"), QString(R"({"k":"u"})"));
    // The three are the form, the memo and its lines. Releasing 2 drops only that one, and using
    // it afterwards gives an error.
    QCOMPARE(bridge.HandleCount(), 3);
    bridge.Handle(R"({"op":"release","h":2})");
    QCOMPARE(bridge.HandleCount(), 2);
    QVERIFY(bridge.Handle(R"({"op":"get","h":2,"n":"Count"})").contains("Unknown object handle 2"));
    QVERIFY(bridge.Handle("not json").startsWith("{\"e\":{\"d\":\"Bad request"));
    // With a token set, a request that does not carry it is answered with an error; the requests
    // above ran before one was set.
    bridge.Token = "secret";
    QVERIFY(
        bridge.Handle(R"({"op":"get","h":0,"n":"Memo1"})").contains("does not come from the page"));
}

// Widgets need a QApplication, so the variant without a GUI would not do here.
QTEST_MAIN(TstAutomation)
#include "tst_automation.moc"
