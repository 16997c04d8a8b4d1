import QtQuick
import QtQuick.Layouts
import Quorvel.Core
import Quorvel.Ui
import Quorvel.Guest

// The signed-out landing page: hero with the brand bar and the calls to action, the core features, the
// learning-path teaser, the safety promises, sign-in and the footer. Every way out is one of three
// presentations over the page (sign-in, a feature's detail sheet, the course catalogue) or a link. All state
// and the adaptive layout come from GuestHomeViewModel. What the first frame shows is made of plain Qt Quick
// items (PlainButton for the buttons): the controls module, and what is made with it (the menu, the sheets,
// the part below the fold), is loaded only after that frame or when first called for.
Item {
    id: root

    required property AppSession session
    readonly property alias viewModel: vm

    GuestHomeViewModel {
        id: vm
        windowWidth: root.width
    }

    // What lies below the fold is made only once the page has been on screen.
    AfterFirstFrame {
        id: firstFrame
    }

    Connections {
        target: vm
        function onScrollRequested(anchor) {
            const section = anchor === "features" ? featuresSection
                                                  : lowerPart.item ? lowerPart.item.safetySection : null;
            if (!section)
                return;
            scrollAnimation.to = Math.min(section.mapToItem(page.contentItem, 0, 0).y,
                                          Math.max(0, page.contentHeight - page.height));
            scrollAnimation.restart();
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.brandMist
    }

    Flickable {
        id: page

        objectName: "guestPage"
        anchors.fill: parent
        contentWidth: width
        contentHeight: pageColumn.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // While a link's notice shows, the page ends above it: scrolled to its end, nothing of the page (the
        // sign-up button, the footer) lies under the notice.
        bottomMargin: linkNotice.item ? linkNotice.height + linkNotice.restMargin + 12 : 0
        onBottomMarginChanged: returnToBounds()

        NumberAnimation {
            id: scrollAnimation

            target: page
            property: "contentY"
            duration: 350
            easing.type: Easing.InOutQuad
        }

        Column {
            id: pageColumn

            width: page.width

            // Hero
            Item {
                width: parent.width
                height: 430
                clip: true

                RoundedPicture {
                    readonly property color deep: Theme.brandNavyDeep

                    anchors.fill: parent
                    source: vm.heroArt
                    fill: true
                    // The darkening behind the hero's text is drawn with the art, and the page's first frame
                    // copies both as an earlier start drew them at this size.
                    shade: [
                        { "position": 0, "color": Qt.rgba(deep.r, deep.g, deep.b, 0.3) },
                        { "position": 0.18, "color": Qt.rgba(deep.r, deep.g, deep.b, 0.1) },
                        { "position": 0.42, "color": Qt.rgba(deep.r, deep.g, deep.b, 0.88) },
                        { "position": 0.6, "color": Qt.rgba(deep.r, deep.g, deep.b, 0.97) },
                        { "position": 1, "color": deep }
                    ]
                    drawingCache: "guest-hero"
                }

                // The hero column keeps to the leading edge, also on wide windows.
                ColumnLayout {
                    x: 20
                    width: vm.heroColumnWidth - 40
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 24
                    spacing: 12

                    // Brand bar
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10

                        BrandLogo {
                            Layout.preferredWidth: 44
                            Layout.preferredHeight: 44
                            radius: 12
                            drawingCache: "guest-brand"
                        }
                        Text {
                            text: "岚帆伴"
                            font.pixelSize: 24
                            font.weight: Font.Black
                            color: "white"
                            Accessible.name: text
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        PlainButton {
                            id: loginChip

                            implicitWidth: loginLabel.implicitWidth + 32
                            implicitHeight: loginLabel.implicitHeight + 16
                            objectName: "heroLoginButton"
                            text: "登录"
                            onClicked: vm.openLogin()

                            Rectangle {
                                anchors.fill: parent
                                radius: height / 2
                                // A dark glass, so that the white label reads on any part of the picture.
                                color: Qt.rgba(Theme.brandNavyDeep.r, Theme.brandNavyDeep.g, Theme.brandNavyDeep.b,
                                               loginChip.down ? 0.6 : 0.45)
                                border.color: Qt.rgba(1, 1, 1, 0.25)
                            }
                            Text {
                                id: loginLabel

                                x: 16
                                y: 8
                                text: loginChip.text
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                color: "white"
                            }
                        }
                        PlainButton {
                            id: menuButton

                            objectName: "menuButton"
                            implicitWidth: 38
                            implicitHeight: 38
                            text: "菜单"
                            onClicked: pageMenu.item && pageMenu.item.opened ? pageMenu.item.close() : pageMenu.open()

                            Rectangle {
                                anchors.fill: parent
                                radius: width / 2
                                color: Qt.rgba(1, 1, 1, menuButton.down ? 0.3 : 0.18)
                                border.color: Qt.rgba(1, 1, 1, 0.25)
                            }
                            SymbolIcon {
                                anchors.fill: parent
                                symbol: "line.3.horizontal"
                                size: 17
                                font.bold: true
                                color: "white"
                            }

                            // The menu is loaded by its file on the first press of its button and kept.
                            Loader {
                                id: pageMenu

                                function open() {
                                    if (!item)
                                        setSource("qrc:/qt/qml/Quorvel/Guest/GuestMenu.qml",
                                                  { "objectName": "pageMenu", "entries": vm.menu })
                                    item.open()
                                }
                            }
                            Binding {
                                target: pageMenu.item
                                when: pageMenu.item !== null
                                property: "x"
                                value: menuButton.width - (pageMenu.item ? pageMenu.item.width : 0)
                            }
                            Binding {
                                target: pageMenu.item
                                when: pageMenu.item !== null
                                property: "y"
                                value: menuButton.height + 6
                            }
                            Binding {
                                target: pageMenu.item
                                when: pageMenu.item !== null
                                property: "entries"
                                value: vm.menu
                            }
                            Connections {
                                target: pageMenu.item
                                function onTriggered(index) { vm.triggerMenu(index) }
                            }
                        }
                    }

                    // Headline
                    GuestShadowText {
                        Layout.fillWidth: true
                        text: "一个 AI 伙伴，\n陪你学遍所有"
                        Accessible.role: Accessible.Heading
                        font.pixelSize: 32
                        font.weight: Font.Black
                        color: "white"
                        wrapMode: Text.Wrap
                        lineHeightMode: Text.FixedHeight
                        lineHeight: headlineMetrics.lineSpacing + 2
                        shadowColor: Qt.rgba(0, 0, 0, 0.35)
                        shadowRadius: 6
                        shadowOffsetY: 2

                        FontMetrics {
                            id: headlineMetrics
                            font.pixelSize: 32
                            font.weight: Font.Black
                        }
                    }

                    // Sub-line
                    GuestShadowText {
                        Layout.fillWidth: true
                        text: "不会的题先给思路，学过的知识点排成路径，每周一份自己的学习周报。"
                        font.pixelSize: 15
                        color: Qt.rgba(1, 1, 1, 0.92)
                        wrapMode: Text.Wrap
                        shadowColor: Qt.rgba(0, 0, 0, 0.3)
                        shadowRadius: 4
                        shadowOffsetY: 1
                    }

                    // Calls to action
                    RowLayout {
                        Layout.topMargin: 4
                        spacing: 12

                        PlainButton {
                            id: startButton

                            implicitWidth: startLabel.implicitWidth + 52
                            implicitHeight: startLabel.implicitHeight + 24
                            objectName: "startButton"
                            text: "免费开始学习"
                            onClicked: vm.openLogin()
                            scale: down ? 0.97 : 1

                            Rectangle {
                                anchors.fill: parent
                                radius: height / 2
                                color: "white"
                            }
                            Text {
                                id: startLabel

                                x: 26
                                y: 12
                                text: startButton.text
                                font.pixelSize: 16
                                font.bold: true
                                color: Theme.brandNavy
                            }
                        }
                        PlainButton {
                            id: browseButton

                            implicitWidth: browseLabel.implicitWidth + 40
                            implicitHeight: browseLabel.implicitHeight + 24
                            objectName: "browseButton"
                            text: "先看看课程"
                            onClicked: vm.openCatalog()
                            scale: down ? 0.97 : 1

                            Rectangle {
                                anchors.fill: parent
                                radius: height / 2
                                color: browseButton.down ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                                border.color: Qt.rgba(1, 1, 1, 0.7)
                                border.width: 1
                            }
                            Text {
                                id: browseLabel

                                x: 20
                                y: 12
                                text: browseButton.text
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                color: "white"
                            }
                        }
                    }
                }
            }

            // Content column: at most 960 wide with its padding, centred.
            Item {
                width: parent.width
                height: content.implicitHeight + 24

                ColumnLayout {
                    id: content

                    x: vm.columnOffset + 18
                    y: 24
                    width: vm.columnWidth
                    spacing: 28

                    ColumnLayout {
                        id: featuresSection

                        objectName: "featuresSection"
                        Layout.fillWidth: true
                        spacing: 14

                        GuestSectionHeader {
                            Layout.fillWidth: true
                            eyebrow: "核心功能"
                            title: "学习需要的，都在一个伙伴里"
                        }
                        Grid {
                            objectName: "featuresGrid"
                            Layout.fillWidth: true
                            columns: vm.gridColumns
                            columnSpacing: 12
                            rowSpacing: 12
                            verticalItemAlignment: Grid.AlignVCenter

                            Repeater {
                                model: vm.features

                                GuestFeatureCard {
                                    required property var modelData

                                    objectName: "featureCard" + modelData.index
                                    width: vm.cardWidth
                                    drawingCache: "guest-feature-" + modelData.index
                                    image: modelData.image
                                    title: modelData.title
                                    detail: modelData.detail
                                    onClicked: vm.tapCard(GuestHomeViewModel.Features, modelData.index)
                                }
                            }
                        }
                    }

                    GuestPathTeaser {
                        objectName: "pathTeaser"
                        Layout.fillWidth: true
                        image: vm.pathArt
                        onClicked: vm.openCatalog()
                    }

                    // Below the fold, loaded by its file once the page's first frame is on screen: the page opens
                    // at its top, where none of this shows. Made in slices between frames, so that the window
                    // answers input meanwhile, and not inside the swap of that first frame.
                    Loader {
                        id: lowerPart

                        Layout.fillWidth: true
                        asynchronous: true

                        readonly property bool wanted: firstFrame.reached
                        onWantedChanged: {
                            if (wanted && !item)
                                setSource("qrc:/qt/qml/Quorvel/Guest/GuestHomeLowerPart.qml", { "vm": vm })
                        }
                    }
                }
            }
        }
    }

    // A link that could not be opened from the page: its number or address, to copy. Made only while it
    // shows: hidden, its selectable field and its texts would still be laid out before the first frame.
    // The wheel goes on scrolling the page under it (nothing in it takes the wheel), and opened with the end
    // of the page in sight (a footer link), the page moves up so that its end stays in sight above it.
    // It never lies over the sign-up button: while the page holds the button where the notice rests, the
    // notice rides just above the button.
    Loader {
        id: linkNotice

        readonly property real restMargin: 24
        // The sign-up button's top in the window, followed as the page scrolls; null while it is not made.
        readonly property var signUpTop: {
            page.contentY
            page.contentHeight
            const signUp = lowerPart.item ? lowerPart.item.signUpButton : null
            return signUp ? signUp.mapToItem(root, 0, 0).y : null
        }
        readonly property bool overSignUp: item !== null && signUpTop !== null && signUpTop < root.height
                                           && signUpTop + lowerPart.item.signUpButton.height + 12
                                              > root.height - restMargin - height

        active: vm.linkFallbackVisible
        z: 5
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: overSignUp ? root.height - signUpTop + 12 : restMargin
        width: Math.min(parent.width - 36, 420)
        onLoaded: Qt.callLater(keepEndInSight)

        function keepEndInSight() {
            const signUp = lowerPart.item ? lowerPart.item.signUpButton : null
            if (!item || !signUp || page.contentY + page.height <= signUp.mapToItem(page.contentItem, 0, 0).y)
                return
            scrollAnimation.to = Math.max(0, page.contentHeight + page.bottomMargin - page.height)
            scrollAnimation.restart()
        }

        sourceComponent: Item {
            objectName: "linkFallbackCard"
            height: fallbackRow.implicitHeight + 32

            BrandShadow {
                anchors.fill: parent
                cornerRadius: 18
                color: Qt.rgba(0, 0, 0, 0.18)
                blur: 16
                offsetY: 6
            }
            Rectangle {
                anchors.fill: parent
                radius: 18
                color: "white"
            }
            RowLayout {
                id: fallbackRow

                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                LinkFallbackNote {
                    Layout.fillWidth: true
                    hint: vm.linkFallbackHint
                    value: vm.linkFallbackValue
                }
                PlainButton {
                    id: fallbackDone

                    implicitWidth: doneLabel.implicitWidth + 16
                    implicitHeight: doneLabel.implicitHeight + 16
                    Layout.alignment: Qt.AlignVCenter
                    text: "好"
                    onClicked: vm.dismissLinkFallback()

                    Text {
                        id: doneLabel

                        x: 8
                        y: 8
                        text: fallbackDone.text
                        font.pixelSize: 17
                        font.bold: true
                        color: Theme.brandTeal
                    }
                }
            }
        }
    }

    // Escape closes the notice, as "好" does. A sheet or the sign-in cover above takes Escape first (Qt
    // blocks a window's shortcuts outside the popup on top).
    Shortcut {
        sequence: "Escape"
        enabled: vm.linkFallbackVisible
        onActivated: vm.dismissLinkFallback()
    }

    // Presentations, lowest first: the catalogue sheet, the detail sheet, the sign-in cover. Each is a popup
    // made and opened when the model raises it and gone when the model drops it; the sheets tell the model
    // when they close themselves. The sign-in cover is a popup too: ordinary items sit under the popup layer, and the
    // cover must stay above a sheet still on its way out.
    // The two sheets are loaded by their files when they open: named here as types, the engine would load
    // them and all they use with the page, before its first frame.
    Loader {
        id: catalogueSheet

        objectName: "catalogueSheet"
        anchors.fill: parent

        readonly property bool wanted: vm.showCatalog
        function show() {
            if (wanted && !item)
                setSource("qrc:/qt/qml/Quorvel/Guest/GuestCatalogView.qml", { "z": 10, "session": root.session })
            else if (!wanted)
                source = ""
        }
        onWantedChanged: show()
        Component.onCompleted: show()
        onLoaded: item.open()
    }
    Connections {
        target: catalogueSheet.item
        function onLoginRequested() { vm.catalogLogin() }
        function onClosed() { vm.catalogDismissed() }
    }

    Loader {
        id: detailSheet

        objectName: "detailSheet"
        anchors.fill: parent

        readonly property bool wanted: vm.hasDetail
        function show() {
            if (wanted && !item)
                setSource("qrc:/qt/qml/Quorvel/Guest/FeatureDetailSheet.qml",
                          { "z": 11, "model": vm.detailSheet,
                            "detent": vm.detailLarge ? SheetDetent.Large : SheetDetent.Medium })
            else if (!wanted)
                source = ""
        }
        onWantedChanged: show()
        Component.onCompleted: show()
        onLoaded: item.open()
    }
    Binding {
        target: detailSheet.item
        when: detailSheet.item !== null
        property: "model"
        value: vm.detailSheet
    }
    // The page's model keeps the height while the sheet is up; the handle reports back to it.
    Binding {
        target: detailSheet.item
        when: detailSheet.item !== null
        property: "detent"
        value: vm.detailLarge ? SheetDetent.Large : SheetDetent.Medium
    }
    Connections {
        target: detailSheet.item
        function onDetentChanged() {
            if ((detailSheet.item.detent === SheetDetent.Large) !== vm.detailLarge)
                vm.toggleDetailHeight();
        }
    }

    // Loaded by its file when the model raises it, like the sheets.
    Loader {
        id: loginCover

        objectName: "loginCover"
        anchors.fill: parent

        readonly property bool wanted: vm.showLogin
        function show() {
            if (wanted && !item)
                setSource("qrc:/qt/qml/Quorvel/Guest/GuestLoginCover.qml", { "session": root.session })
            else if (!wanted)
                source = ""
        }
        onWantedChanged: show()
        Component.onCompleted: show()
        onLoaded: item.open()
    }
    Connections {
        target: loginCover.item
        function onCloseRequested() { vm.loginClosed() }
    }
}
