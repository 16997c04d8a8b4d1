import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quorvel.Ui
import Quorvel.Guest

// The guest home below the fold: the safety promises, sign-up and the footer. The page loads it by its file
// once its first frame is on screen: it opens at its top, where none of this shows.
ColumnLayout {
    id: part

    required property GuestHomeViewModel vm
    readonly property alias safetySection: safetySection
    readonly property alias signUpButton: signUpButton

    spacing: 28

    ColumnLayout {
        id: safetySection

        objectName: "safetySection"
        Layout.fillWidth: true
        spacing: 14

        GuestSectionHeader {
            Layout.fillWidth: true
            eyebrow: "安心学习"
            title: "适合所有年龄，按自己的节奏来"
        }
        Grid {
            objectName: "safetyGrid"
            Layout.fillWidth: true
            columns: part.vm.gridColumns
            columnSpacing: 12
            rowSpacing: 12
            verticalItemAlignment: Grid.AlignVCenter

            Repeater {
                model: part.vm.safety

                GuestFeatureCard {
                    required property var modelData

                    objectName: "safetyCard" + modelData.index
                    width: part.vm.cardWidth
                    compact: true
                    image: modelData.image
                    title: modelData.title
                    detail: modelData.detail
                    onClicked: part.vm.tapCard(GuestHomeViewModel.Safety, modelData.index)
                }
            }
        }
    }

    BrandPrimaryButton {
        id: signUpButton

        objectName: "signUpButton"
        text: "登录 / 注册，开始学习"
        styleEnabled: true
        onClicked: part.vm.openLogin()
    }

    // Footer
    ColumnLayout {
        Layout.fillWidth: true
        Layout.bottomMargin: 24
        spacing: 8

        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 14

            Repeater {
                model: part.vm.footerLinks

                T.AbstractButton {
                    id: footerLink

                    required property var modelData

                    objectName: "footerLink"
                    implicitWidth: linkText.implicitWidth
                    implicitHeight: linkText.implicitHeight
                    text: modelData.title
                    onClicked: part.vm.openLink(modelData.url)

                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                    contentItem: Text {
                        id: linkText
                        text: footerLink.text
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        font.underline: footerLink.hovered
                        color: Theme.brandTeal
                        opacity: footerLink.down ? 0.6 : 1
                    }
                    background: Item {}

                    FocusRing {}
                }
            }
        }

        // Selectable, so the hotline number can be copied where nothing dials it.
        TextEdit {
            objectName: "footerHotline"
            Layout.fillWidth: true
            text: "心理援助热线 12356 · 一个 AI 伙伴，陪你学遍所有"
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignHCenter
            font.pixelSize: 12
            color: Theme.brandMuted
            selectionColor: Theme.brandMint
            selectedTextColor: Theme.brandNavyDeep
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
