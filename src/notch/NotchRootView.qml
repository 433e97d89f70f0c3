// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// The whole panel window: the black body hanging from the top edge, centred, with the open
// content or the collapsed indicator inside, and the drop target for files. Over a
// full-screen window the whole of it fades out.
Item {
    id: root
    opacity: root.model.hidden ? 0 : 1
    Behavior on opacity { NumberAnimation { duration: root.model.hideMilliseconds } }
    required property NotchState notchState
    required property AppSettings settings
    required property NotchRootModel model
    required property ExpandedViewModel expandedModel
    required property MusicViewModel musicModel
    required property CompactViewModel compactModel
    required property ClipboardViewModel clipboardModel
    required property NotesViewModel notesModel
    required property FilesViewModel filesModel
    required property MonitorViewModel monitorModel
    required property CalendarViewModel calendarModel

    NotchBody {
        id: body
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        targetSize: root.model.currentSize
        targetRadius: root.model.cornerRadius
        outlineOpacity: drop.containsDrag && drop.accepted ? 0.9 : 0
        clip: true

        CompactView {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            width: parent.width
            height: root.notchState.notchSize.height
            model: root.compactModel
            opacity: !root.model.expanded && root.model.activityName !== "none" ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: root.model.fadeMilliseconds } }
        }

        // Built when the panel opens and let go once it has faded out after closing. Named by
        // file rather than written inline, so that its types are read only when it is first
        // needed and can be let go with it.
        Loader {
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.notchState.fullWidth
            height: root.notchState.notchSize.height + root.notchState.bodyHeight
            opacity: root.model.expanded ? 1 : 0
            active: root.model.expanded || opacity > 0
            Behavior on opacity { NumberAnimation { duration: root.model.fadeMilliseconds } }
            onActiveChanged: showView()
            Component.onCompleted: showView()

            function showView() {
                if (!active) {
                    source = ""
                    return
                }
                setSource("ExpandedView.qml", {
                    notchState: root.notchState,
                    model: root.expandedModel,
                    musicModel: root.musicModel,
                    clipboardModel: root.clipboardModel,
                    notesModel: root.notesModel,
                    filesModel: root.filesModel,
                    monitorModel: root.monitorModel,
                    calendarModel: root.calendarModel
                })
            }
        }
    }

    // A right click on the notch shows the tray's menu: Fenlo stays within reach on desktops
    // whose tray cannot show its menu, or that have no tray at all. The closed body as drawn,
    // or the open panel's strip where the notch is, which holds nothing else.
    MouseArea {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.model.expanded ? root.notchState.notchSize.width : body.width
        height: root.notchState.notchSize.height
        acceptedButtons: Qt.RightButton
        onClicked: (mouse) => root.model.requestMenu(mapToGlobal(mouse.x, mouse.y))
    }

    DropArea {
        id: drop
        property bool accepted: false
        anchors.fill: body
        onEntered: (drag) => {
            accepted = root.model.acceptsDrop(drag.urls)
            drag.accepted = accepted
        }
        onExited: accepted = false
        onDropped: (dropEvent) => {
            accepted = false
            root.model.dropFiles(dropEvent.urls)
            dropEvent.acceptProposedAction()
        }
    }

    // A menu drawn inside the panel where the desktop floats no window of it. Built while it
    // is open and let go when it closes.
    Loader {
        anchors.fill: parent
        active: root.model.panelMenu !== null
        onActiveChanged: showMenu()
        Component.onCompleted: showMenu()

        function showMenu() {
            if (!active) {
                source = ""
                return
            }
            setSource("NotchMenu.qml", {
                menu: root.model.panelMenu,
                menuTop: root.notchState.notchSize.height
            })
        }
    }
}
