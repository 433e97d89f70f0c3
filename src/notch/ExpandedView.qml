// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// The open panel: the top strip level with the notch, and the chosen tab below it.
Item {
    id: view
    required property NotchState notchState
    required property ExpandedViewModel model
    required property MusicViewModel musicModel
    required property ClipboardViewModel clipboardModel
    required property NotesViewModel notesModel
    required property FilesViewModel filesModel
    required property MonitorViewModel monitorModel
    required property CalendarViewModel calendarModel

    Item {
        id: strip
        width: parent.width
        height: view.notchState.notchSize.height
        z: 1

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Repeater {
                model: view.model.tabs
                delegate: TabButton {
                    required property var modelData
                    tab: modelData
                    onChosen: view.model.selectTab(modelData.id)
                }
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            // A dot for a microphone or a camera in use; resting on it names who.
            Repeater {
                model: [
                    { on: view.model.microphoneInUse, color: view.model.microphoneColor,
                      text: view.model.microphoneText },
                    { on: view.model.cameraInUse, color: view.model.cameraColor,
                      text: view.model.cameraText }
                ]
                delegate: Item {
                    required property var modelData
                    anchors.verticalCenter: parent.verticalCenter
                    visible: modelData.on
                    width: 12
                    height: 16
                    Rectangle {
                        anchors.centerIn: parent
                        width: 8
                        height: 8
                        radius: 4
                        color: modelData.color
                    }
                    MouseArea {
                        id: dotArea
                        anchors.fill: parent
                        anchors.margins: -3
                        hoverEnabled: true
                    }
                    ToolTipBubble {
                        target: dotArea
                        text: modelData.text
                        maximumWidth: 300
                        anchors.top: parent.bottom
                        anchors.topMargin: 4
                        anchors.right: parent.right
                    }
                }
            }
            Row {
                spacing: 4
                Symbol {
                    visible: view.model.statusSymbol !== ""
                    name: view.model.statusSymbol
                    size: 12
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
                PlainText {
                    visible: !view.model.statusIsCountdown
                    text: view.model.statusText
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
                TabularDigits {
                    visible: view.model.statusIsCountdown
                    text: visible ? view.model.statusText : ""
                    pixelSize: 12
                    weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
            }
            Row {
                visible: view.model.batteryText !== ""
                spacing: 3
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: view.model.batterySymbol
                    size: 14
                    color: view.model.batteryColor
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.model.batteryText
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: view.model.batteryColor
                }
            }
        }
    }

    TintBackground {
        anchors.fill: content
        visible: view.model.showsTint
        color: view.model.tint
    }

    // The tab's content, inset from the body's edges.
    Item {
        id: content
        anchors.top: strip.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 14
        anchors.bottomMargin: 14

        MusicView {
            anchors.fill: parent
            visible: view.model.activeTabId === "music"
            model: view.musicModel
        }
        ClipboardView {
            anchors.fill: parent
            visible: view.model.activeTabId === "clipboard"
            model: view.clipboardModel
        }
        Loader {
            anchors.fill: parent
            active: view.model.activeTabId === "notes" && view.notesModel !== null
            sourceComponent: NotesView {
                model: view.notesModel
            }
        }
        FilesView {
            anchors.fill: parent
            visible: view.model.activeTabId === "files"
            model: view.filesModel
        }
        Loader {
            anchors.fill: parent
            active: view.model.activeTabId === "monitor" && view.monitorModel !== null
            sourceComponent: MonitorView {
                model: view.monitorModel
            }
        }
        Loader {
            anchors.fill: parent
            active: view.model.activeTabId === "calendar" && view.calendarModel !== null
            sourceComponent: CalendarView {
                model: view.calendarModel
            }
        }
        // Tabs still to come show their symbol and title.
        EmptyHint {
            anchors.fill: parent
            visible: view.model.activeTabId !== "music" && view.model.activeTabId !== "clipboard"
                     && view.model.activeTabId !== "notes"
                     && view.model.activeTabId !== "files"
                     && (view.model.activeTabId !== "monitor" || view.monitorModel === null)
                     && (view.model.activeTabId !== "calendar" || view.calendarModel === null)
            icon: view.model.activeTabSymbol
            text: view.model.activeTabTitle
        }
    }
}
