// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// The notes tab: the note on the left, the countdown's column on the right.
Item {
    id: view
    required property NotesViewModel model

    Item {
        id: note
        anchors.left: parent.left
        anchors.right: column.left
        anchors.rightMargin: 16
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.08)
        }
        PlainText {
            anchors.fill: parent
            anchors.leftMargin: 13
            anchors.rightMargin: 13
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            visible: view.model.showsPlaceholder
            text: view.model.placeholder
            font.pixelSize: 13
            color: Qt.rgba(1, 1, 1, 0.35)
            elide: Text.ElideRight
        }
        Flickable {
            id: scroller
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: footer.visible ? footer.top : parent.bottom
            anchors.margins: 8
            clip: true
            contentWidth: width
            contentHeight: editor.height
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            TextEdit {
                id: editor
                objectName: "noteEditor"
                width: scroller.width
                // The whole note takes clicks, not only its lines.
                height: Math.max(implicitHeight, scroller.height)
                // Level with the placeholder, which sits 13 and 10 points in.
                leftPadding: 5
                rightPadding: 5
                topPadding: 2
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                persistentSelection: false
                readOnly: !view.model.editable
                font.pixelSize: 13
                color: "white"
                selectionColor: view.model.accent
                selectedTextColor: "white"
                // Typing edits the page, which comes back here unchanged unless it was cut.
                text: view.model.pageText
                onTextChanged: view.model.setPageText(text)
                // Handlers see the press before the editor does, and leave it to the editor.
                TapHandler {
                    onPressedChanged: {
                        if (pressed)
                            view.model.editorClicked()
                    }
                }
                onCursorRectangleChanged: {
                    // Keep the caret in view while typing past the bottom.
                    if (cursorRectangle.y < scroller.contentY)
                        scroller.contentY = cursorRectangle.y
                    else if (cursorRectangle.y + cursorRectangle.height > scroller.contentY + scroller.height)
                        scroller.contentY = cursorRectangle.y + cursorRectangle.height - scroller.height
                }
                // A paste or a drop goes through the model, which cuts it to the room left.
                Keys.onPressed: (event) => {
                    if (event.matches(StandardKey.Paste)) {
                        event.accepted = true
                        view.model.paste(editor)
                    }
                }
                Keys.onEscapePressed: {
                    editor.focus = false
                    view.model.editorDismissed()
                }
                DropArea {
                    anchors.fill: parent
                    onEntered: (drag) => { drag.accepted = drag.hasText && view.model.editable }
                    onDropped: (drop) => {
                        view.model.dropText(editor, editor.positionAt(drop.x, drop.y), drop.text)
                        drop.acceptProposedAction()
                    }
                }
            }
        }
        Connections {
            target: view.model
            function onPageChanged() { scroller.contentY = 0 }
        }

        Column {
            id: footer
            objectName: "noteFooter"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 13
            anchors.rightMargin: 13
            anchors.bottomMargin: 6
            spacing: 4
            visible: notice.text !== "" || pager.visible

            PlainText {
                id: notice
                width: parent.width
                visible: text !== ""
                text: view.model.notice
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font.pixelSize: 11
                color: Qt.rgba(1, 1, 1, 0.6)
            }
            Row {
                id: pager
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                visible: view.model.pageLabel !== ""

                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.left"
                    size: 14
                    color: "white"
                    opacity: view.model.hasPreviousPage ? (previousArea.pressed ? 0.45 : 0.75) : 0.25
                    MouseArea {
                        id: previousArea
                        anchors.fill: parent
                        anchors.margins: -4
                        enabled: view.model.hasPreviousPage
                        onClicked: view.model.previousPage()
                    }
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.model.pageLabel
                    font.pixelSize: 11
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.right"
                    size: 14
                    color: "white"
                    opacity: view.model.hasNextPage ? (nextArea.pressed ? 0.45 : 0.75) : 0.25
                    MouseArea {
                        id: nextArea
                        anchors.fill: parent
                        anchors.margins: -4
                        enabled: view.model.hasNextPage
                        onClicked: view.model.nextPage()
                    }
                }
            }
        }
    }

    Column {
        id: column
        width: 180
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        TabularDigits {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.model.label
            pixelSize: 34
            weight: Font.DemiBold
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            Repeater {
                model: view.model.presets
                delegate: Rectangle {
                    required property var modelData
                    width: presetLabel.implicitWidth + 16
                    height: presetLabel.implicitHeight + 8
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, presetArea.pressed ? 0.2 : 0.12)
                    PlainText {
                        id: presetLabel
                        anchors.centerIn: parent
                        text: parent.modelData.label
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: "white"
                    }
                    MouseArea {
                        id: presetArea
                        anchors.fill: parent
                        onClicked: view.model.choosePreset(parent.modelData.minutes)
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: startRow.implicitHeight + 12
            radius: height / 2
            color: view.model.accent
            opacity: startArea.pressed ? 0.8 : 1

            Row {
                id: startRow
                anchors.centerIn: parent
                spacing: 5
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: view.model.startPauseSymbol
                    size: 14
                    color: "white"
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.model.startPauseText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: "white"
                }
            }
            MouseArea {
                id: startArea
                anchors.fill: parent
                onClicked: view.model.startOrPause()
            }
        }
    }
}
