import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Fenlo

// The settings window, in the Fusion style with the desktop's palette. Each control writes
// straight to the model, which saves at once; size, place and frame are set by its controller.
ApplicationWindow {
    id: window
    required property SettingsViewModel model

    title: model.windowTitle

    // The desktop's colours, light or dark, followed as they change: the style would keep its
    // own light ones.
    SystemPalette {
        id: system
    }
    palette.window: system.window
    palette.windowText: system.windowText
    palette.base: system.base
    palette.alternateBase: system.alternateBase
    palette.text: system.text
    palette.button: system.button
    palette.buttonText: system.buttonText
    palette.highlight: system.highlight
    palette.highlightedText: system.highlightedText
    palette.light: system.light
    palette.midlight: system.midlight
    palette.mid: system.mid
    palette.dark: system.dark
    palette.shadow: system.shadow

    // A titled frame around a column of controls.
    component Section: GroupBox {
        id: section
        default property alias controls: column.data
        Layout.fillWidth: true
        topPadding: padding + label.implicitHeight + spacing
        label: PlainText {
            x: section.leftPadding
            width: section.availableWidth
            text: section.title
            font: section.font
            color: section.palette.windowText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
        }
    }

    // A check box bound to one of the model's toggles; the toggle answers with what it saved.
    component Toggle: CheckBox {
        id: box
        required property SettingsToggle toggle
        Layout.fillWidth: true
        topPadding: 5
        bottomPadding: 5
        text: toggle.title
        checked: toggle.checked
        onToggled: toggle.checked = checked
        contentItem: PlainText {
            leftPadding: box.indicator.width + box.spacing
            text: box.text
            font: box.font
            color: box.palette.windowText
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
        }
    }

    // The window keeps its size; with a larger desktop font the form scrolls rather than being cut.
    ScrollView {
        id: scroller
        anchors.fill: parent
        padding: 10

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 8

            Section {
                title: window.model.tabsTitle
                Repeater {
                    model: window.model.tabs
                    delegate: Toggle {
                        required property SettingsToggle modelData
                        toggle: modelData
                    }
                }
            }

            Section {
                title: window.model.notchTitle
                RowLayout {
                    spacing: 6
                    Layout.bottomMargin: 2
                    PlainText {
                        text: window.model.delayTitle
                        font: window.font
                        color: window.palette.windowText
                    }
                    ComboBox {
                        Layout.fillWidth: true
                        model: window.model.delayChoices
                        currentIndex: window.model.delayIndex
                        onActivated: index => window.model.delayIndex = index
                    }
                }
                Toggle {
                    toggle: window.model.haptics
                }
            }

            Section {
                title: window.model.indicatorsTitle
                Repeater {
                    model: window.model.indicators
                    delegate: Toggle {
                        required property SettingsToggle modelData
                        toggle: modelData
                    }
                }
            }

            Section {
                title: window.model.generalTitle
                Toggle {
                    toggle: window.model.launchAtLogin
                }
            }
        }
    }
}
