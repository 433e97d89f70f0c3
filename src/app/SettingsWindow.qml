// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Fenlo

// The settings window, in the Fusion style with the desktop's palette. Each control writes
// straight to the model, which saves at once; size, place and frame are set by its controller.
ApplicationWindow {
    id: window
    required property SettingsViewModel model
    // The height the whole form asks for with its padding; the controller sizes the window to
    // it as far as the screen allows.
    readonly property real formHeight: form.implicitHeight + scroller.topPadding
                                       + scroller.bottomPadding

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
            // Greyed where the desktop offers nothing to switch.
            color: box.enabled ? box.palette.windowText : box.palette.placeholderText
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
        }
    }

    // Where the screen is too low for the whole form, it scrolls rather than being cut, with
    // its scroll bar shown beside it throughout.
    ScrollView {
        id: scroller
        anchors.fill: parent
        padding: 10
        rightPadding: padding + (ScrollBar.vertical.policy === ScrollBar.AlwaysOn
                                 ? ScrollBar.vertical.width : 0)
        ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn
                                                                   : ScrollBar.AlwaysOff
        // As wide as the window; its lines wrap instead.
        contentWidth: availableWidth

        ColumnLayout {
            id: form
            objectName: "form"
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
                        id: delay
                        Layout.fillWidth: true
                        // Fusion's box stays 24 high whatever the font; here it grows with
                        // its text, which a larger font would otherwise cut.
                        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                                 delay.contentItem.contentHeight
                                                 + delay.contentItem.topPadding
                                                 + delay.contentItem.bottomPadding
                                                 + topPadding + bottomPadding)
                        model: window.model.delayChoices
                        currentIndex: window.model.delayIndex
                        onActivated: index => window.model.delayIndex = index
                    }
                }
                Toggle {
                    visible: window.model.showsHaptics
                    toggle: window.model.haptics
                }
                Toggle {
                    visible: window.model.showsClockAside
                    toggle: window.model.clockAside
                }
                Toggle {
                    objectName: "hideOverFullScreen"
                    enabled: window.model.canHideOverFullScreen
                    toggle: window.model.hideOverFullScreen
                }
                PlainText {
                    objectName: "fullScreenNote"
                    visible: text !== ""
                    Layout.fillWidth: true
                    Layout.leftMargin: 4
                    Layout.bottomMargin: 4
                    text: window.model.fullScreenNote
                    font.pointSize: window.font.pointSize * 0.9
                    color: window.palette.placeholderText
                    wrapMode: Text.Wrap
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
