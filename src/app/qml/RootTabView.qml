import QtQuick
import QtQuick.Layouts
import Quorvel.Core
import Quorvel.Ui
import Quorvel.Home
import Quorvel.App

// The signed-in shell: five tabs, each the root page of its own router (its navigation stack), with the tab
// bar at the bottom. The shell and the home tab's page are the signed-in app's first frame, made of plain
// items: the controls module, which the routers are made of, loads right after that frame.
Item {
    id: shell

    required property AppSession session

    RootTabViewModel { id: tabs }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentPosition

            // Each tab is made on its first visit (the view-model remembers which were shown) and kept; all but the
            // first come from files of their own, so that their views load only then.
            // The home tab's page first stands alone; its router is made once the page is on screen and takes
            // it as its root page.
            Loader {
                active: tabs.visited[0]
                sourceComponent: Item {
                    id: homeTab

                    HomeLayoutView {
                        id: homePage

                        width: homeTab.width
                        height: homeTab.height
                        session: shell.session
                    }
                    Loader {
                        id: homeRouter

                        anchors.fill: parent
                    }
                    AfterFirstFrame {
                        onReachedChanged: homeRouter.setSource("AppRouter.qml", {
                            "objectName": "homeStack",
                            "session": shell.session,
                            "initialItem": homePage
                        })
                    }
                }
            }
            Loader {
                readonly property bool wanted: tabs.visited[1]
                onWantedChanged: if (wanted && !item) setSource("LearningTab.qml", { "session": shell.session })
                Component.onCompleted: if (wanted) setSource("LearningTab.qml", { "session": shell.session })
            }
            Loader {
                readonly property bool wanted: tabs.visited[2]
                onWantedChanged: if (wanted && !item) setSource("QATab.qml", { "session": shell.session })
                Component.onCompleted: if (wanted) setSource("QATab.qml", { "session": shell.session })
            }
            Loader {
                readonly property bool wanted: tabs.visited[3]
                onWantedChanged: if (wanted && !item) setSource("CompanionTab.qml", { "session": shell.session })
                Component.onCompleted: if (wanted) setSource("CompanionTab.qml", { "session": shell.session })
            }
            Loader {
                readonly property bool wanted: tabs.visited[4]
                onWantedChanged: if (wanted && !item) setSource("SettingsTab.qml", { "session": shell.session })
                Component.onCompleted: if (wanted) setSource("SettingsTab.qml", { "session": shell.session })
            }
        }

        Rectangle {
            id: bar

            objectName: "tabBar"
            Layout.fillWidth: true
            implicitHeight: 56
            color: Theme.secondaryGroupedBackground

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.separator
            }

            Row {
                id: tabRow

                anchors.fill: parent
                // Tabs overlap by a point, as they always have.
                spacing: -1

                Repeater {
                    model: tabs.tabs

                    PlainButton {
                        id: tabButton

                        required property var modelData
                        required property int index
                        // The tab on screen.
                        readonly property bool checked: index === tabs.currentPosition
                        readonly property color tint: checked ? Theme.accent : Theme.muted

                        objectName: "tabButton"
                        width: (tabRow.width - tabRow.spacing * (tabs.tabs.length - 1)) / tabs.tabs.length
                        height: tabRow.height
                        text: modelData.title
                        Accessible.role: Accessible.PageTab
                        Accessible.selected: checked
                        focusRing.outset: -2
                        focusRing.radius: 10
                        onClicked: tabs.selectPosition(index)

                        // Icon and title 2 points from the top; the tab on screen in the accent colour.
                        Column {
                            x: 4
                            y: 2
                            width: parent.width - 8
                            spacing: 2

                            SymbolIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                symbol: tabButton.modelData.symbol
                                size: 24
                                color: tabButton.tint
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: tabButton.text
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: tabButton.tint
                            }
                        }
                    }
                }
            }
        }
    }
}
