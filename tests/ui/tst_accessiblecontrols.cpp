// What the accessibility factory answers for the kit's controls, read through Qt's interfaces as the bridge
// reads them, and what a walk of a long list costs.
#include "AccessibleControls.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>

namespace {

// One parent holding `count` buttons, each named, as a long list of rows is.
std::unique_ptr<QQuickItem> buttons(QQmlEngine &engine, int count) {
    QQmlComponent component(&engine);
    component.setData(
        QStringLiteral("import QtQuick\nimport QtQuick.Templates as T\n"
                       "Item { Accessible.role: Accessible.List\n"
                       "  Repeater { model: %1\n"
                       "    T.AbstractButton { text: \"第 \" + index + \" 行\"; Accessible.name: text } } }")
            .arg(count)
            .toUtf8(),
        QUrl());
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root)
        qWarning() << component.errors();
    return root;
}

// What an assistive technology reads of a parent's children: how many, then each one, its name and where it
// stands among them.
int walk(QAccessibleInterface *parent) {
    int named = 0;
    for (int index = 0; index < parent->childCount(); ++index) {
        QAccessibleInterface *child = parent->child(index);
        if (child && !child->text(QAccessible::Name).isEmpty() && parent->indexOfChild(child) == index)
            ++named;
    }
    return named;
}

} // namespace

class TestAccessibleControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        AccessibleControls::install();
        QAccessible::setActive(true);
    }

    // A button is asked for as it is made, before its own `Accessible` is (a reader is told of each item as
    // it comes, and asks for its parent): what it declares afterwards is what it reads, not Qt's own button.
    void declaredAfterAsked_data() {
        QTest::addColumn<QVariantMap>("declared");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("presses");
        QTest::newRow("a ticked circle")
            << QVariantMap{{"checkable", true}, {"checked", true}} << int(QAccessible::CheckBox) << true << 1;
        QTest::newRow("a tile not chosen")
            << QVariantMap{{"role", int(QAccessible::RadioButton)}, {"checkable", true}, {"checked", false}}
            << int(QAccessible::RadioButton) << false << 1;
        QTest::newRow("a text drawn as a button") << QVariantMap{{"role", int(QAccessible::StaticText)}}
                                                  << int(QAccessible::StaticText) << false << 0;
    }
    void declaredAfterAsked() {
        QFETCH(QVariantMap, declared);
        QFETCH(int, role);
        QFETCH(bool, checked);
        QFETCH(int, presses);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Templates as T\n"
                          "T.AbstractButton { property bool agreed; text: \"我已阅读并同意\"; Item { "
                          "Accessible.name: \"里面\" } }",
                          QUrl());
        std::unique_ptr<QObject> button(component.create());
        QVERIFY2(button, qPrintable(component.errorString()));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button.get());
        QVERIFY(iface);
        for (auto it = declared.cbegin(); it != declared.cend(); ++it)
            QVERIFY(
                QQmlProperty(button.get(), QStringLiteral("Accessible.") + it.key(), qmlContext(button.get()))
                    .write(it.value()));
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("我已阅读并同意"));
        QCOMPARE(bool(iface->state().checked), checked);
        QCOMPARE(iface->actionInterface() ? int(iface->actionInterface()->actionNames().count(
                                                QAccessibleActionInterface::pressAction()))
                                          : 0,
                 presses);
    }

    // A slider reads the value it shows between its bounds (Qt's own interface reads it between 0 and 0).
    void sliderValue() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport QtQuick.Templates as T\n"
            "T.Slider { from: 10; to: 120; stepSize: 5; value: 30; Accessible.name: \"每周学习时长\" }",
            QUrl());
        std::unique_ptr<QObject> slider(component.create());
        QVERIFY2(slider, qPrintable(component.errorString()));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(slider.get());
        QVERIFY(iface && iface->valueInterface());
        QCOMPARE(iface->valueInterface()->minimumValue().toDouble(), 10.0);
        QCOMPARE(iface->valueInterface()->maximumValue().toDouble(), 120.0);
        QCOMPARE(iface->valueInterface()->currentValue().toDouble(), 30.0);
        QCOMPARE(iface->valueInterface()->minimumStepSize().toDouble(), 5.0);
    }

    // A walk of 1 000 buttons under one parent reads each once; a button added or taken away is read at once.
    void longList() {
        QQmlEngine engine;
        std::unique_ptr<QQuickItem> root = buttons(engine, 1000);
        QVERIFY(root);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(root.get());
        QVERIFY(list);
        QCOMPARE(walk(list), 1000);
        QBENCHMARK {
            // A change before each walk: the children are read again, once.
            root->childItems().constFirst()->setParentItem(nullptr);
            QCOMPARE(walk(list), list->childCount());
        }
    }
};

QTEST_MAIN(TestAccessibleControls)
#include "tst_accessiblecontrols.moc"
